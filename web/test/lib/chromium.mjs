// Debian's headless Chromium, driven by puppeteer-core (which never
// downloads a browser of its own), with a fresh profile each launch.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

// $PILLARS_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  const chosen = process.env.PILLARS_CHROMIUM;
  const candidates = chosen
    ? [chosen]
    : (process.env.PATH ?? '')
        .split(path.delimiter)
        .filter(Boolean)
        .flatMap((dir) => ['chromium', 'chromium-browser'].map((name) => path.join(dir, name)));
  for (const file of candidates) {
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {
      // not this one
    }
  }
  throw new Error(
    chosen
      ? `PILLARS_CHROMIUM=${chosen} is not an executable`
      : 'no chromium on PATH (scripts/install-deps --only web installs it; or set PILLARS_CHROMIUM)',
  );
}

// The flags every launch gets: no GPU, no network of the browser's own
// (updates, sync, QUIC), and the sandbox off only where Chromium refuses
// to start with it, as root.
export function chromiumFlags(userDataDir, uid = process.getuid?.()) {
  const flags = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--mute-audio',
    '--hide-scrollbars',
    `--user-data-dir=${userDataDir}`,
  ];
  if (uid === 0) {
    flags.push('--no-sandbox');
  }
  return flags;
}

// Launches Chromium on a profile of its own; `close()` ends it and removes
// the profile. A profile can be handed back in (`userDataDir`) to reopen
// the same browser storage, as a player reopening the browser would.
// `flags` are added to the usual ones.
export async function launchChromium({ userDataDir, keepProfile = false, flags = [] } = {}) {
  const profile = userDataDir ?? mkdtempSync(path.join(os.tmpdir(), 'pillars-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args: [...chromiumFlags(profile), ...flags],
    pipe: true,
    defaultViewport: { width: 800, height: 1100, deviceScaleFactor: 1 },
    protocolTimeout: 120_000,
  });
  return {
    browser,
    profile,
    async close() {
      await browser.close();
      if (!keepProfile) {
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

// Collects what a page reports as going wrong: uncaught exceptions, console
// errors, failed requests, answers of 400 and up, and crashes. `problems()` lists them.
export function watchPage(page) {
  const seen = [];
  page.on('pageerror', (error) => seen.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'assert') {
      seen.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('requestfailed', (request) =>
    seen.push(`request failed: ${request.url()} (${request.failure()?.errorText ?? 'unknown'})`),
  );
  page.on('response', (response) => {
    if (response.status() >= 400) {
      seen.push(`answer ${response.status()} for ${response.url()}`);
    }
  });
  page.on('error', (error) => seen.push(`page crashed: ${error.message}`));
  return { problems: () => [...seen] };
}

// The page's console lines, in order, and a way to wait for one.
export function consoleLines(page) {
  const lines = [];
  const waiters = [];
  page.on('console', (message) => {
    const text = message.text();
    lines.push(text);
    for (const waiter of [...waiters]) {
      if (waiter.pattern.test(text)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(text);
      }
    }
  });
  return {
    lines: () => [...lines],
    // Resolves with the first line matching `pattern` from index `from` on
    // (an earlier one counts), or rejects after `seconds` naming what it waited for.
    waitFor(pattern, { seconds = 60, from = 0 } = {}) {
      const earlier = lines.slice(from).find((line) => pattern.test(line));
      if (earlier !== undefined) {
        return Promise.resolve(earlier);
      }
      return new Promise((resolve, reject) => {
        const waiter = { pattern, resolve };
        waiters.push(waiter);
        setTimeout(() => {
          const at = waiters.indexOf(waiter);
          if (at >= 0) {
            waiters.splice(at, 1);
            const tail = lines.slice(-15).join('\n  ');
            reject(new Error(`no console line matching ${pattern} within ${seconds} s; the last lines:\n  ${tail}`));
          }
        }, seconds * 1000).unref();
      });
    },
  };
}
