// The canvas as the player sees it, at several window sizes and pixel
// ratios, against the native game's picture; and the page a host without
// the isolation headers serves.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium } from './lib/chromium.mjs';
import { openGame } from './lib/game-page.mjs';
import { compareImages, readPng, readPngFile, scaleImage } from './lib/images.mjs';
import { nativeScreenshot } from './lib/native.mjs';
import { site, webBuild } from './lib/paths.mjs';
import { startPlainServer, startServer } from './lib/serve.mjs';

const pct = (share) => `${(share * 100).toFixed(1)} %`;

let server;
let chromium;
let native;
before(async () => {
  server = await startServer(webBuild);
  chromium = await launchChromium();
  const work = mkdtempSync(path.join(os.tmpdir(), 'pillars-canvas-'));
  try {
    nativeScreenshot(path.join(work, 'native.png'), { frames: 120, seed: 3 });
    native = readPngFile(path.join(work, 'native.png'));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
after(async () => {
  await chromium?.close();
  await server?.stop();
});

// The canvas's box in CSS pixels, its buffer, and the window's.
function geometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { width: box.width, height: box.height, bufferWidth: canvas.width, bufferHeight: canvas.height,
      ratio: window.devicePixelRatio, innerWidth: window.innerWidth, innerHeight: window.innerHeight };
  });
}

// The game's aspect, as large as the window allows up to 540x960, and a
// buffer of the device's pixels of that box.
function assertFits(g, what) {
  const expectedHeight = Math.floor(Math.min(960, g.innerHeight, (g.innerWidth * 16) / 9));
  assert.ok(Math.abs(g.height - expectedHeight) <= 1, `${what}: the canvas is ${g.height} CSS px high, not ` +
    `${expectedHeight} (${JSON.stringify(g)})`);
  assert.ok(Math.abs(g.width - (g.height * 9) / 16) <= 1, `${what}: the canvas lost the game's aspect: ` +
    `${g.width}x${g.height} CSS px`);
  assert.ok(g.width <= g.innerWidth && g.height <= g.innerHeight, `${what}: the canvas overflows the window`);
  assert.ok(Math.abs(g.bufferWidth - g.width * g.ratio) <= 1 && Math.abs(g.bufferHeight - g.height * g.ratio) <= 1,
    `${what}: the buffer is ${g.bufferWidth}x${g.bufferHeight} for a ${g.width}x${g.height} box at ratio ` +
    `${g.ratio}: not sharp`);
}

describe('the canvas at frame 120', { timeout: 300_000 }, () => {
  // The displayed canvas, captured in device pixels and brought to the
  // game's 540x960, against the native picture of the same frame.
  const cases = [
    { width: 800, height: 1100, ratio: 1, share: 0.01, mean: 2 },
    // At another ratio the game draws its letters at another size, and a caption
    // may wrap where the native one does not: a looser bound, still far
    // below a squashed or letterboxed picture.
    { width: 1280, height: 720, ratio: 2, share: 0.08, mean: 10 },
  ];
  for (const view of cases) {
    test(`a ${view.width}x${view.height} window at pixel ratio ${view.ratio}`, async (t) => {
      const game = await openGame(chromium.browser, server.url, { frames: '200', seed: '3', pause: '120' }, {
        beforeLoad: (page) => page.setViewport({ width: view.width, height: view.height, deviceScaleFactor: view.ratio }),
      });
      try {
        await game.log.waitFor(/^pillars: holding at frame 120$/, { seconds: 120 });
        assertFits(await geometry(game.page), 'at the start');
        const canvas = await game.page.$('canvas');
        const shown = readPng(Buffer.from(await canvas.screenshot({ type: 'png' })));
        const g = await geometry(game.page);
        assert.ok(Math.abs(shown.width - g.bufferWidth) <= 1, `captured ${shown.width} px wide, buffer ${g.bufferWidth}`);
        const result = compareImages(native, scaleImage(shown, native.width, native.height));
        t.diagnostic(`${pct(result.differingShare)} differ, mean difference ${result.meanDifference.toFixed(2)}`);
        assert.ok(result.differingShare <= view.share && result.meanDifference <= view.mean,
          `the canvas differs from the native frame 120: ${pct(result.differingShare)} of the pixels, mean ` +
          `${result.meanDifference.toFixed(2)}`);

        // A change of the pixel ratio alone, then of the window: the box
        // keeps the aspect and the buffer follows the ratio.
        await game.page.setViewport({ width: view.width, height: view.height, deviceScaleFactor: view.ratio + 1 });
        await game.page.waitForFunction((r) => document.getElementById('canvas').width >= 0 && devicePixelRatio === r,
          {}, view.ratio + 1);
        await new Promise((resolve) => setTimeout(resolve, 300));
        assertFits(await geometry(game.page), 'after the pixel ratio changed');
        await game.page.setViewport({ width: 500, height: 700, deviceScaleFactor: view.ratio });
        await new Promise((resolve) => setTimeout(resolve, 300));
        assertFits(await geometry(game.page), 'after the window shrank');
        assert.deepEqual(game.problems(), []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('a host without the isolation headers', { timeout: 120_000 }, () => {
  test('the page says what its server must send, and keeps saying it', async () => {
    const plain = await startPlainServer(site);
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    try {
      await page.goto(plain.url, { waitUntil: 'load' });
      // Long enough for the game's script to have loaded and failed.
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const status = await page.$eval('#status', (element) => element.textContent);
      assert.match(status, /needs its server to send the Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy/);
      assert.deepEqual(errors, []);
      assert.equal(await page.$eval('#canvas', (element) => getComputedStyle(element).display), 'none');
    } finally {
      await page.close();
      await plain.stop();
    }
  });
});
