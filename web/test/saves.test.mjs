// The page's saves as a player meets them: two tabs of one browser, a tab
// closed right after a purchase, a reload, and an IndexedDB that fails.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchChromium } from './lib/chromium.mjs';
import { openGame, seededContext, storeFile } from './lib/game-page.mjs';
import { storedValue } from './lib/native.mjs';
import { webBuild } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

const menuButtons = /^ui: buttons playbuttonclick\b/;
const storeButtons = /^ui: buttons .*\bPurchaseStick\(1\)/;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A key of the store IndexedDB holds now, as the native game reads it,
// read from `page` (any page of the site's origin).
async function saved(game, key) {
  return storedValue({ '': await game.savedFile(storeFile), '-wal': await game.savedFile(`${storeFile}-wal`) }, key);
}

// Waits until IndexedDB holds `value` under `key`; fails naming what it holds.
async function savedBecomes(game, key, value, what) {
  let now = null;
  for (let tries = 0; tries < 100; tries++) {
    now = await saved(game, key);
    if (now === value) {
      return;
    }
    await sleep(100);
  }
  assert.fail(`${what}: IndexedDB holds ${key}=${now}, not ${value}`);
}

async function buyStick(game, number, line) {
  let from = game.log.lines().length;
  await game.click('StoreBtn');
  await game.log.waitFor(storeButtons, { seconds: 30, from });
  from = game.log.lines().length;
  await game.at([0.55, 0.6575 - 0.062 * (number - 1)]).then(({ x, y }) => game.page.mouse.click(x, y));
  await game.log.waitFor(line, { seconds: 30, from });
}

let server;
let chromium;
before(async () => {
  server = await startServer(webBuild);
  chromium = await launchChromium();
});
after(async () => {
  await chromium?.close();
  await server?.stop();
});

// Each test in a browser context of its own: its own IndexedDB and locks;
// a player with 100 coins, past the tutorial, whom no ad covers.
async function freshContext(options) {
  return seededContext(chromium.browser, server.url, { Coins: 100, First: 1, Removeads: 1 }, options);
}

describe('two tabs of one browser', { timeout: 300_000 }, () => {
  test('one tab owns the saves; the other takes them over, and the first writes nothing after', async () => {
    // Two tabs of the browser's own profile, as a player opens them.
    const context = await freshContext({ profile: true });
    const first = await openGame(context, server.url);
    let second = null;
    try {
      await first.log.waitFor(menuButtons, { seconds: 120 });
      assert.equal(await first.ownsSaves(), true);

      second = await openGame(context, server.url);
      await second.log.waitFor(/^pillars: the game is open in another tab$/, { seconds: 120 });
      assert.equal((await second.notice())?.kind, 'elsewhere');
      assert.equal(await second.ownsSaves(), false);

      await first.page.bringToFront();
      await buyStick(first, 1, /^here stick one has been purchased$/);
      await savedBecomes(first, 'Coins', '70', 'after the first tab bought a stick');

      // The waiting tab to the front and back: hidden, it writes nothing.
      await second.page.bringToFront();
      await sleep(300);
      await first.page.bringToFront();
      await sleep(500);
      assert.equal(await saved(first, 'Coins'), '70', 'switching tabs undid the purchase');

      // Taking over: the second tab starts on what the first kept.
      await second.page.bringToFront();
      let from = second.log.lines().length;
      await second.clickNotice();
      await second.log.waitFor(menuButtons, { seconds: 120, from });
      assert.equal(await second.ownsSaves(), true);
      await first.log.waitFor(/^pillars: the game was opened in another tab; this one stopped$/, { seconds: 30 });
      assert.equal((await first.notice())?.kind, 'elsewhere');
      assert.equal(await first.ownsSaves(), false);
      // 70 coins less 50 leaves 20; a stale 100 would leave 50.
      await buyStick(second, 2, /^here stick two has been purchased$/);
      await savedBecomes(second, 'Coins', '20', 'after the second tab bought a stick');

      // The first tab stopped: its game no longer steps, and neither a save
      // of its own nor being hidden and left writes its stale copy back.
      const stoppedAt = await first.frame();
      await sleep(500);
      assert.equal(await first.frame(), stoppedAt, 'the tab that lost the saves plays on');
      await first.page.evaluate(() => {
        globalThis.Module._pillars_save_now();
        globalThis.Module.pillarsWriteBack();
        window.dispatchEvent(new Event('pagehide'));
      });
      await first.page.bringToFront();
      await second.page.bringToFront();
      await sleep(500);
      assert.equal(await saved(second, 'Coins'), '20', 'the stopped tab wrote its stale copy back');
      assert.equal(await saved(second, 'Stick2'), '1');
      assert.deepEqual(second.problems(), []);
      from = first.log.lines().length;
      // Its own button takes the saves back, with what the other kept.
      await first.page.bringToFront();
      await first.clickNotice();
      await first.log.waitFor(menuButtons, { seconds: 120, from });
      await second.log.waitFor(/^pillars: the game was opened in another tab; this one stopped$/, { seconds: 30 });
      assert.equal(await first.ownsSaves(), true);
    } finally {
      await first.close();
      await second?.close();
    }
  });
});

describe('a tab the browser froze', { timeout: 300_000 }, () => {
  test('that lost the saves meanwhile writes nothing when it thaws', async () => {
    const context = await freshContext();
    // The first thing the tab does on thawing, before any word of the lock
    // can reach it: the write a save of its game would make.
    const first = await openGame(context, server.url, {}, {
      beforeLoad: (page) => page.evaluateOnNewDocument(() => {
        document.addEventListener('resume', () => globalThis.Module.pillarsWriteBack());
      }),
    });
    let second = null;
    try {
      await first.log.waitFor(menuButtons, { seconds: 120 });
      second = await openGame(context, server.url);
      await second.log.waitFor(/^pillars: the game is open in another tab$/, { seconds: 120 });
      const lifecycle = await first.page.createCDPSession();
      await lifecycle.send('Page.setWebLifecycleState', { state: 'frozen' });
      const from = second.log.lines().length;
      await second.clickNotice();
      await second.log.waitFor(menuButtons, { seconds: 120, from });
      await buyStick(second, 1, /^here stick one has been purchased$/);
      await savedBecomes(second, 'Coins', '70', 'after the second tab bought a stick');

      await lifecycle.send('Page.setWebLifecycleState', { state: 'active' });
      await first.log.waitFor(/^pillars: the game was opened in another tab; this one stopped$/, { seconds: 30 });
      await sleep(500);
      assert.equal(await saved(second, 'Coins'), '70', 'the thawed tab wrote its stale copy back');
    } finally {
      await first.close();
      await second?.close();
      await context.close();
    }
  });
});

describe('a purchase', { timeout: 300_000 }, () => {
  // Kept when the tab is closed at once, and read by the game after a
  // reload (it charges the next stick from what was left).
  const cases = [
    ['the tab is closed as soon as it is made', async (context, game) => {
      await game.page.close({ runBeforeUnload: false });
      return { game: await openGame(context, server.url), from: 0 };
    }],
    ['the page is reloaded at once', async (context, game) => {
      const from = game.log.lines().length;
      await game.reload();
      return { game, from };
    }],
  ];
  for (const [what, leave] of cases) {
    test(`is kept when ${what}`, async () => {
      const context = await freshContext();
      let game = await openGame(context, server.url);
      try {
        await game.log.waitFor(menuButtons, { seconds: 120 });
        await buyStick(game, 1, /^here stick one has been purchased$/);
        const left = await leave(context, game);
        game = left.game;
        await game.log.waitFor(menuButtons, { seconds: 120, from: left.from });
        assert.equal(await saved(game, 'Coins'), '70');
        assert.equal(await saved(game, 'Stick1'), '1');
        await buyStick(game, 2, /^here stick two has been purchased$/);
        await savedBecomes(game, 'Coins', '20', 'the reopened game did not charge from what was kept');
      } finally {
        await game.close();
        await context.close();
      }
    });
  }
});

describe('an IndexedDB that fails', { timeout: 300_000 }, () => {
  const cases = [
    ['none at all', async (page) => {
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
      });
    }],
    ['a VersionError (a newer database)', async (page, context) => {
      const other = await context.newPage();
      await other.goto(`${server.url}no-game-here`);
      await other.evaluate(() => new Promise((resolve, reject) => {
        const opening = indexedDB.open('/save', 99);
        opening.onsuccess = () => {
          opening.result.close();
          resolve();
        };
        opening.onerror = () => reject(opening.error);
      }));
      await other.close();
    }],
    ['an InvalidStateError', async (page) => {
      await page.evaluateOnNewDocument(() => {
        IDBFactory.prototype.open = function () {
          throw new DOMException('refused by the test', 'InvalidStateError');
        };
      });
    }],
  ];
  for (const [what, breakIt] of cases) {
    test(`${what}: the page says progress is not kept, and plays on`, async () => {
      const context = await chromium.browser.createBrowserContext();
      const game = await openGame(context, server.url, {}, { beforeLoad: (page) => breakIt(page, context) });
      try {
        await game.log.waitFor(menuButtons, { seconds: 120 });
        const shown = await game.notice();
        assert.equal(shown?.kind, 'warning', `no word to the player: ${JSON.stringify(shown)}`);
        assert.match(shown.text, /Progress cannot be kept in this browser/);
        const from = game.log.lines().length;
        await game.click('playbuttonclick');
        await game.log.waitFor(/^ui: buttons (Home|pausebutton)$/, { seconds: 60, from });
        assert.deepEqual(game.problems(), []);
      } finally {
        await game.close();
        await context.close();
      }
    });
  }

  test('a write refused later (a full disk): the page says so, and plays on', async () => {
    const context = await chromium.browser.createBrowserContext();
    const game = await openGame(context, server.url, {}, {
      beforeLoad: (page) => page.evaluateOnNewDocument(() => {
        window.pillarsDiskFull = false;
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          if (window.pillarsDiskFull) {
            throw new DOMException('the disk is full', 'QuotaExceededError');
          }
          return put.apply(this, args);
        };
      }),
    });
    try {
      await game.log.waitFor(menuButtons, { seconds: 120 });
      assert.equal(await game.notice(), null, 'a word to the player before anything failed');
      await game.page.evaluate(() => { window.pillarsDiskFull = true; });
      // The sound switch is saved within half a second.
      await game.click('soundbutton');
      await game.page.waitForFunction(() => document.getElementById('notice').dataset.kind === 'warning',
        { timeout: 30_000 });
      assert.match((await game.notice()).text, /Progress cannot be kept in this browser \(QuotaExceededError/);
      const from = game.log.lines().length;
      await game.click('playbuttonclick');
      await game.log.waitFor(/^ui: buttons (Home|pausebutton)$/, { seconds: 60, from });
      assert.deepEqual(game.problems(), []);
    } finally {
      await game.close();
      await context.close();
    }
  });
});
