// The game's page in Chromium, seen and played the way a player would:
// real mouse events on the canvas, and what the page prints on its console.
// web/README.md is the page's contract this relies on.
import { consoleLines, watchPage } from './chromium.mjs';
import { readPng } from './images.mjs';
import { storeHolding } from './native.mjs';

// Where the buttons the tests press sit, as the scenes lay them out: the
// centre of each, in screen fractions from the bottom left, as in an input
// script.
export const buttons = {
  playbuttonclick: [0.5, 0.475],
  soundbutton: [0.9, 0.87],
  LetsStart: [0.5, 0.56],
  nobuttonclick: [0.69, 0.46], // the pause panel's Resume
  StoreBtn: [0.48, 0.96], // the wallet's way into the store
  PurchaseStick1: [0.55, 0.6575],
  Storeback: [0.5, 0.125],
  Exitbtn: [0.17, 0.125],
  yesbuttonclick: [0.31, 0.46], // the exit question's Yes
};

export const storeFile = '/save/data/pillars/prefs.sqlite3';

// Writes files into the site's IndexedDB saves as the page lays them out
// (IDBFS: each folder and file under its full path), before a game page
// opens, from a page of the same origin that is not the game.
export async function seedSaves(browser, url, files) {
  const page = await browser.newPage();
  try {
    await page.goto(`${url}no-game-here`, { waitUntil: 'load' });
    await page.evaluate(
      (entries) =>
        new Promise((resolve, reject) => {
          const opening = indexedDB.open('/save', 21);
          opening.onupgradeneeded = () => {
            const store = opening.result.createObjectStore('FILE_DATA');
            store.createIndex('timestamp', 'timestamp', { unique: false });
          };
          opening.onerror = () => reject(new Error(`IndexedDB /save: ${opening.error}`));
          opening.onsuccess = () => {
            const db = opening.result;
            const tx = db.transaction('FILE_DATA', 'readwrite');
            const now = new Date();
            for (const [key, bytes] of entries) {
              const value = bytes === null
                ? { timestamp: now, mode: 0o40777 }
                : { timestamp: now, mode: 0o100666, contents: new Uint8Array(bytes) };
              tx.objectStore('FILE_DATA').put(value, key);
            }
            tx.oncomplete = () => {
              db.close();
              resolve();
            };
            tx.onerror = () => reject(new Error(`IndexedDB /save: ${tx.error}`));
          };
        }),
      [['/save/data', null], ['/save/data/pillars', null],
        ...Object.entries(files).map(([key, bytes]) => [key, bytes === null ? null : Array.from(bytes)])],
    );
  } finally {
    await page.close();
  }
}

export const firstFrame = /^pillars: first frame$/;

// A browser context of its own (its own IndexedDB and locks) whose saves
// hold `values` ({KEY: integer}) before any game opens in it; with
// `profile`, the browser's own context (its profile on disk) instead.
export async function seededContext(browser, url, values, { profile = false } = {}) {
  const context = profile ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const made = storeHolding(values);
  const files = { [storeFile]: made[''] };
  if (made['-wal']) {
    files[`${storeFile}-wal`] = made['-wal'];
  }
  await seedSaves(context, url, files);
  return context;
}

// `beforeLoad(page)` may prepare the page before the game's address loads.
export async function openGame(browser, url, params = {}, { beforeLoad } = {}) {
  const page = await browser.newPage();
  if (beforeLoad) {
    await beforeLoad(page);
  }
  const watch = watchPage(page);
  const log = consoleLines(page);
  const query = new URLSearchParams(params);
  const started = Date.now();
  let firstFrameMs = null;
  page.on('console', (message) => {
    if (firstFrameMs === null && firstFrame.test(message.text())) {
      firstFrameMs = Date.now() - started;
    }
  });
  await page.goto(`${url}?${query}`, { waitUntil: 'load', timeout: 120_000 });
  const game = {
    page,
    log,
    problems: () => watch.problems(),
    firstFrameMs: () => firstFrameMs,

    async canvasBox() {
      const canvas = await page.$('canvas');
      if (!canvas) {
        throw new Error('the page has no canvas');
      }
      return canvas.boundingBox();
    },

    // A point of the game's screen, in fractions from the bottom left, in
    // page pixels.
    async at([x, y]) {
      const box = await game.canvasBox();
      return { x: box.x + x * box.width, y: box.y + (1 - y) * box.height };
    },

    async click(name) {
      const { x, y } = await game.at(buttons[name]);
      await page.mouse.click(x, y);
    },

    async press(point = [0.5, 0.6]) {
      const { x, y } = await game.at(point);
      await page.mouse.move(x, y);
      await page.mouse.down();
    },

    release: () => page.mouse.up(),

    // The page loses the focus, as when the player switches to another tab
    // or window.
    blur: () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur'))),

    frame: () => page.evaluate(() => globalThis.Module.pillarsFrame()),

    // Waits in the page, frame by frame, until the game has stepped `count`
    // more frames than `from`.
    async waitFrames(from, count) {
      await page.waitForFunction((until) => globalThis.Module.pillarsFrame() >= until, { polling: 'raf', timeout: 60_000 },
        from + count);
    },

    // The picture the game wrote at the end of a session of ?frames=N&screenshot=1.
    async screenshot() {
      const bytes = await page.evaluate(() => {
        const png = globalThis.Module.pillarsScreenshot();
        return png === null ? null : Array.from(png);
      });
      return bytes === null ? null : readPng(Buffer.from(bytes));
    },

    // The canvas as the player sees it, as RGBA pixels.
    async picture() {
      const canvas = await page.$('canvas');
      return readPng(Buffer.from(await canvas.screenshot({ type: 'png' })));
    },

    // A file of the game's save data as IndexedDB holds it (the page's
    // mount /save), as bytes, or null when it holds no such file.
    async savedFile(file) {
      const bytes = await page.evaluate(
        (key) =>
          new Promise((resolve, reject) => {
            const opening = indexedDB.open('/save');
            opening.onerror = () => reject(new Error(`IndexedDB /save: ${opening.error}`));
            opening.onsuccess = () => {
              const db = opening.result;
              if (!db.objectStoreNames.contains('FILE_DATA')) {
                db.close();
                resolve(null);
                return;
              }
              const getting = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(key);
              getting.onerror = () => reject(new Error(`IndexedDB /save ${key}: ${getting.error}`));
              getting.onsuccess = () => {
                db.close();
                resolve(getting.result?.contents ? Array.from(getting.result.contents) : null);
              };
            };
          }),
        file,
      );
      return bytes === null ? null : Buffer.from(bytes);
    },

    // The text of the page's word to the player over the game, or null
    // when none is shown; `kind` says which it is.
    notice: () =>
      page.evaluate(() => {
        const box = document.getElementById('notice');
        return box.hidden ? null : { kind: box.dataset.kind, text: box.textContent };
      }),

    async clickNotice() {
      await page.click('#notice-button');
    },

    ownsSaves: () => page.evaluate(() => globalThis.Module.pillarsOwnsSaves?.() ?? false),

    async reload() {
      await page.reload({ waitUntil: 'load', timeout: 120_000 });
    },

    close: () => page.close({ runBeforeUnload: false }),
  };
  return game;
}
