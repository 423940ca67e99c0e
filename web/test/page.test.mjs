// The game's page in headless Chromium, played as a player would: it loads
// and draws the menu, Play leads into a run, a hold and release scores, the
// sound switch outlives a reload, frame 120 looks like the native game's,
// and nothing on the page goes wrong on the way.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium } from './lib/chromium.mjs';
import { openGame } from './lib/game-page.mjs';
import { compareImages, readPngFile, writePngFile } from './lib/images.mjs';
import { nativeScreenshot, scoringHoldFrames, storedValue } from './lib/native.mjs';
import { webBuild } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

const menuButtons = /^ui: buttons playbuttonclick\b/;
const runButtons = /^ui: buttons pausebutton$/;

// Distinct colours in a picture, sampled on a grid: a blank or flat canvas
// has a handful, the game's menu hundreds.
function colours(image) {
  const seen = new Set();
  for (let y = 0; y < image.height; y += 2) {
    for (let x = 0; x < image.width; x += 2) {
      const i = (y * image.width + x) * 4;
      seen.add((image.data[i] >> 3) << 10 | (image.data[i + 1] >> 3) << 5 | image.data[i + 2] >> 3);
    }
  }
  return seen.size;
}

// A rectangle of a picture, given in screen fractions from the bottom left.
function region(image, [x0, y0, x1, y1]) {
  const left = Math.round(x0 * image.width);
  const top = Math.round((1 - y1) * image.height);
  const width = Math.round((x1 - x0) * image.width);
  const height = Math.round((y1 - y0) * image.height);
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    image.data.copy(data, y * width * 4, ((top + y) * image.width + left) * 4, ((top + y) * image.width + left + width) * 4);
  }
  return { width, height, data };
}

const soundSwitch = [0.84, 0.84, 0.96, 0.9];
const pct = (share) => `${(share * 100).toFixed(1)} %`;

let server;
let chromium;
let artefacts;
before(async () => {
  server = await startServer(webBuild);
  chromium = await launchChromium();
  artefacts = mkdtempSync(path.join(os.tmpdir(), 'pillars-page-'));
});
after(async () => {
  await chromium?.close();
  const code = await server?.stop();
  assert.equal(code, 0, `web-serve ended with ${code}: ${server.log().slice(-2000)}`);
  rmSync(artefacts, { recursive: true, force: true });
});

describe('a session in the page', { timeout: 300_000 }, () => {
  let game;
  before(async () => {
    game = await openGame(chromium.browser, server.url, { seed: '2' });
  });
  after(async () => {
    await game?.close();
  });

  test('the page loads and draws the menu', async () => {
    await game.log.waitFor(menuButtons, { seconds: 120 });
    assert.equal(await game.page.title(), 'Pillars');
    const shown = await game.picture();
    assert.ok(colours(shown) > 300, `the menu is blank or flat: ${colours(shown)} colours`);
  });

  test('the sound switch is kept across a reload', async () => {
    const before = region(await game.picture(), soundSwitch);
    await game.click('soundbutton');
    await game.waitFrames(await game.frame(), 3);
    const switched = region(await game.picture(), soundSwitch);
    assert.ok(compareImages(before, switched).differingShare > 0.05, 'the switch did not change its look');
    // The page keeps it within moments: once IndexedDB holds a store in
    // which the native game reads the switch as off, the reload may come.
    const store = '/save/data/pillars/prefs.sqlite3';
    let stored = null;
    for (let tries = 0; tries < 200 && stored !== '0'; tries++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      stored = storedValue({ '': await game.savedFile(store), '-wal': await game.savedFile(`${store}-wal`) }, 'sound');
    }
    assert.equal(stored, '0', `IndexedDB never held the switch as off (the store there says ${stored})`);

    const from = game.log.lines().length;
    await game.reload();
    await game.log.waitFor(menuButtons, { seconds: 120, from });
    // The switch after the reload must look as it did switched, not as it
    // did at first.
    const reloaded = region(await game.picture(), soundSwitch);
    const fromSwitched = compareImages(switched, reloaded).differingShare;
    const fromFirst = compareImages(before, reloaded).differingShare;
    assert.ok(fromSwitched * 4 < fromFirst, `after the reload the switch looks as it did before it was pressed ` +
      `(${pct(fromFirst)} of its pixels differ from that, ${pct(fromSwitched)} from its switched look): it was not kept`);
    // Back as it was, for the rest of the session.
    await game.click('soundbutton');
  });

  test('Play leads through the tutorial into a run', async () => {
    let from = game.log.lines().length;
    await game.click('playbuttonclick');
    await game.log.waitFor(/^ui: buttons Home$/, { seconds: 60, from });
    // The tutorial's one stick, held well past the moment it stops growing
    // (4 s of game time), lands, and the way into the run opens.
    from = game.log.lines().length;
    await game.press();
    try {
      await game.waitFrames(await game.frame(), 240);
    } finally {
      await game.release();
    }
    await game.log.waitFor(/^ui: buttons LetsStart Home$/, { seconds: 60, from });
    from = game.log.lines().length;
    await game.click('LetsStart');
    await game.log.waitFor(runButtons, { seconds: 60, from });
  });

  test('a hold and release lands the stick and scores', async () => {
    const hold = scoringHoldFrames();
    const from = game.log.lines().length;
    await game.press();
    try {
      await game.waitFrames(await game.frame(), hold.frames);
    } finally {
      await game.release();
    }
    // Either the score goes up, or the hero falls and is offered a revive.
    const judged = await game.log.waitFor(/^ui: score [1-9]|^ui: buttons .*\bRevive/, { seconds: 60, from });
    assert.match(judged, /^ui: score [1-9]\d*$/, `held ${hold.frames} frames (the native game scores from ` +
      `${hold.shortest} to ${hold.longest}), and the hero fell`);
  });

  test('losing the focus in the middle of a hold pauses the run, and Resume goes on', async () => {
    let from = game.log.lines().length;
    await game.press();
    try {
      await game.waitFrames(await game.frame(), 20);
      await game.blur();
      await game.log.waitFor(/^window: focus lost, run paused$/, { seconds: 30, from });
      await game.log.waitFor(/^ui: buttons .*\bnobuttonclick\b/, { seconds: 30, from });
    } finally {
      await game.release();
    }
    from = game.log.lines().length;
    await game.click('nobuttonclick');
    await game.log.waitFor(runButtons, { seconds: 30, from });
  });

  test('the page read the remote configuration its site serves', () => {
    // remote-config.json beside the page, fetched at the start of the
    // session: a miss is logged as in the native game (remote.test.mjs
    // shows the document's values reaching the store).
    const missed = game.log.lines().filter((line) => /^remote config: fetch from .* failed/.test(line));
    assert.deepEqual(missed, []);
  });

  test('nothing went wrong on the page', () => {
    assert.deepEqual(game.problems(), []);
  });
});

describe('the keyboard', { timeout: 300_000 }, () => {
  // SDL reads the keys from the page's window; Return confirms the menu's
  // default button, Play, as on the desktop.
  test('Return on the menu starts the game, as Play does', async () => {
    const game = await openGame(chromium.browser, server.url, { seed: '4' });
    try {
      await game.log.waitFor(menuButtons, { seconds: 120 });
      const from = game.log.lines().length;
      await game.page.keyboard.press('Enter');
      // Into the tutorial, or straight into a run once the tutorial is done.
      await game.log.waitFor(/^ui: buttons (Home|pausebutton)$/, { seconds: 60, from });
      assert.deepEqual(game.problems(), []);
    } finally {
      await game.close();
    }
  });
});

describe('frame 120', { timeout: 300_000 }, () => {
  test('looks like the native game at frame 120', async (t) => {
    const seed = 3;
    const nativeFile = path.join(artefacts, 'native.png');
    nativeScreenshot(nativeFile, { frames: 120, seed });
    const native = readPngFile(nativeFile);

    const game = await openGame(chromium.browser, server.url, { frames: '120', screenshot: '1', seed: String(seed) });
    try {
      await game.log.waitFor(/^pillars: stopped at frame 120, status 0$/, { seconds: 120 });
      const web = await game.screenshot();
      assert.notEqual(web, null, 'the page wrote no picture at the end of its 120 frames');
      const result = compareImages(native, web);
      t.diagnostic(`${pct(result.differingShare)} of the pixels differ, mean difference ${result.meanDifference.toFixed(3)}`);
      if (!result.sameSize || result.differingShare > 0.01 || result.meanDifference > 2) {
        const kept = path.join(webBuild, 'web-test');
        writePngFile(path.join(artefacts, 'web.png'), web);
        if (result.diff) {
          writePngFile(path.join(artefacts, 'diff.png'), result.diff);
        }
        rmSync(kept, { recursive: true, force: true });
        cpSync(artefacts, kept, { recursive: true });
        assert.fail(`frame 120 differs from the native one: ${web.width}x${web.height} against ` +
          `${native.width}x${native.height}, ${pct(result.differingShare)} of the pixels ` +
          `differ, mean difference ${result.meanDifference.toFixed(2)}; the pictures are in ${kept}`);
      }
      assert.deepEqual(game.problems(), []);
    } finally {
      await game.close();
    }
  });
});
