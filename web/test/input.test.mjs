// The page played by keys, by touch and with a real second tab, its sound
// after the first gesture, and its end: each as a player would meet it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchChromium } from './lib/chromium.mjs';
import { openGame, seededContext } from './lib/game-page.mjs';
import { scoringHoldFrames } from './lib/native.mjs';
import { webBuild } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

const menuButtons = /^ui: buttons playbuttonclick\b/;
const runButtons = /^ui: buttons pausebutton$/;
const pauseButtons = /^ui: buttons .*\bnobuttonclick\b/;
const judged = /^ui: score [1-9]|^ui: buttons .*\bRevive/;

let server;
let chromium;
let hold;
before(async () => {
  server = await startServer(webBuild);
  // A gesture is what lets a page's sound start, as for a player.
  chromium = await launchChromium({ flags: ['--autoplay-policy=user-gesture-required'] });
  hold = scoringHoldFrames();
});
after(async () => {
  await chromium?.close();
  await server?.stop();
});

// A player past the tutorial, with the sound on and no ads, in a browser
// context of their own.
async function player(t, options) {
  const context = await seededContext(chromium.browser, server.url, { First: 1, Removeads: 1, sound: 1 });
  const game = await openGame(context, server.url, {}, options);
  t.after(async () => {
    await game.close();
    await context.close();
  });
  await game.log.waitFor(menuButtons, { seconds: 120 });
  return game;
}

// Holds for the frames that land the run's first stick, with `down` and
// `up`, and resolves with the line that judged the turn.
async function playTurn(game, down, up) {
  const from = game.log.lines().length;
  await down();
  try {
    await game.waitFrames(await game.frame(), hold.frames);
  } finally {
    await up();
  }
  return game.log.waitFor(judged, { seconds: 60, from });
}

async function step(game, action, expected) {
  const from = game.log.lines().length;
  await action();
  return game.log.waitFor(expected, { seconds: 60, from });
}

describe('keys', { timeout: 300_000 }, () => {
  test('Escape asks before leaving the menu, and Return answers no', async (t) => {
    const game = await player(t);
    await step(game, () => game.page.keyboard.press('Escape'), /^ui: buttons .*\byesbuttonclick\b/);
    await step(game, () => game.page.keyboard.press('Enter'), menuButtons);
  });

  test('the arrows move the focus: Down twice and Return open the modes', async (t) => {
    const game = await player(t);
    await game.page.keyboard.press('ArrowDown');
    await game.page.keyboard.press('ArrowDown');
    await step(game, () => game.page.keyboard.press('Enter'), /^ui: buttons .*\bPlay\(1\)/);
  });

  test('Space held and let go plays a turn, and Escape pauses the run', async (t) => {
    const game = await player(t);
    await step(game, () => game.click('playbuttonclick'), runButtons);
    const line = await playTurn(game, () => game.page.keyboard.down('Space'), () => game.page.keyboard.up('Space'));
    assert.match(line, /^ui: score [1-9]\d*$/, `Space held ${hold.frames} frames, and the hero fell`);
    await step(game, () => game.page.keyboard.press('Escape'), pauseButtons);
    assert.deepEqual(game.problems(), []);
  });
});

describe('touch', { timeout: 300_000 }, () => {
  test('a tap presses Play, and a held touch lands the stick', async (t) => {
    const game = await player(t, {
      beforeLoad: (page) => page.setViewport({ width: 800, height: 1100, deviceScaleFactor: 1, hasTouch: true }),
    });
    const play = await game.at([0.5, 0.475]);
    await step(game, () => game.page.touchscreen.tap(play.x, play.y), runButtons);
    const at = await game.at([0.5, 0.6]);
    const line = await playTurn(game, () => game.page.touchscreen.touchStart(at.x, at.y),
      () => game.page.touchscreen.touchEnd());
    assert.match(line, /^ui: score [1-9]\d*$/, `a touch held ${hold.frames} frames, and the hero fell`);
    assert.deepEqual(game.problems(), []);
  });
});

describe('another tab', { timeout: 300_000 }, () => {
  test('a tab brought in front in the middle of a hold pauses the run, and Resume goes on', async (t) => {
    const game = await player(t);
    // A new tab comes to the front as it opens: made before the run, with
    // the game's brought back in front, so that only the hold meets it.
    const other = await game.page.browserContext().newPage();
    await game.page.bringToFront();
    await step(game, () => game.click('playbuttonclick'), runButtons);
    const from = game.log.lines().length;
    await game.press();
    try {
      await game.waitFrames(await game.frame(), 20);
      await other.bringToFront();
      assert.equal(await game.page.evaluate(() => document.visibilityState), 'hidden');
      // A hidden tab gets no animation frames: the game hears of it when
      // the player comes back, and must be paused then.
      await new Promise((resolve) => setTimeout(resolve, 500));
      await game.page.bringToFront();
      await game.log.waitFor(/^window: focus lost, run paused$/, { seconds: 30, from });
      await game.log.waitFor(pauseButtons, { seconds: 30, from });
    } finally {
      await game.release();
    }
    await step(game, () => game.click('nobuttonclick'), runButtons);
    await other.close();
  });
});

describe('sound', { timeout: 300_000 }, () => {
  // The largest sample the game's audio has put out so far, read from the
  // node it fills, and its AudioContext's state.
  const watchAudio = (page) =>
    page.evaluateOnNewDocument(() => {
      window.pillarsLoudest = 0;
      const make = AudioContext.prototype.createScriptProcessor;
      AudioContext.prototype.createScriptProcessor = function (...args) {
        window.pillarsAudio = this;
        const node = make.apply(this, args);
        let handler = null;
        Object.defineProperty(node, 'onaudioprocess', {
          get: () => handler,
          set: (fill) => {
            handler = fill;
            node.addEventListener('audioprocess', (event) => {
              fill.call(node, event);
              const out = event.outputBuffer.getChannelData(0);
              for (let i = 0; i < out.length; i++) {
                window.pillarsLoudest = Math.max(window.pillarsLoudest, Math.abs(out[i]));
              }
            });
          },
        });
        return node;
      };
    });
  const audio = (game) =>
    game.page.evaluate(() => ({ state: window.pillarsAudio?.state ?? 'none', loudest: window.pillarsLoudest }));

  test('runs once the player has touched the page, and a turn is heard', async (t) => {
    const game = await player(t, { beforeLoad: watchAudio });
    const before = await audio(game);
    assert.notEqual(before.state, 'running', 'the sound ran before any gesture');
    await step(game, () => game.click('playbuttonclick'), runButtons);
    await playTurn(game, () => game.press(), () => game.release());
    await game.page.waitForFunction(() => window.pillarsAudio?.state === 'running', { timeout: 10_000 });
    await game.waitFrames(await game.frame(), 60);
    const heard = await audio(game);
    assert.ok(heard.loudest > 0.01, `the turn made no sound: the loudest sample was ${heard.loudest}`);
  });
});

describe('the end of the game', { timeout: 300_000 }, () => {
  test('Exit, then Yes: the page says the game ended, and Play again starts anew', async (t) => {
    const game = await player(t);
    await step(game, () => game.click('Exitbtn'), /^ui: buttons .*\byesbuttonclick\b/);
    await step(game, () => game.click('yesbuttonclick'), /^pillars: stopped at frame \d+, status 0$/);
    const ended = await game.page.$eval('#ended', (element) => ({ hidden: element.hidden, text: element.textContent }));
    assert.equal(ended.hidden, false, 'the page says nothing of the ended game');
    assert.match(ended.text, /The game has ended/);
    const from = game.log.lines().length;
    await game.page.click('#again');
    await game.log.waitFor(menuButtons, { seconds: 120, from });
    assert.deepEqual(game.problems(), []);
  });
});
