// The page's remote configuration, fetched as a player's browser fetches
// it: from the page's own site, whose document's values must reach the
// game's store, and from a host on another origin (nginx) that asks the
// game to wait, which the game can read only when the host exposes
// Retry-After, as web/README.md asks of it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium } from './lib/chromium.mjs';
import { openGame, storeFile } from './lib/game-page.mjs';
import { storedValue } from './lib/native.mjs';
import { site } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

const menuButtons = /^ui: buttons playbuttonclick\b/;

// A copy of the web build whose site serves `document` as its remote
// configuration and whose page names `address` for it.
function siteCopy(work, name, { document, address }) {
  const build = path.join(work, name);
  mkdirSync(build);
  cpSync(site, path.join(build, 'site'), { recursive: true });
  if (document !== undefined) {
    writeFileSync(path.join(build, 'site', 'remote-config.json'), JSON.stringify(document));
  }
  if (address !== undefined) {
    const page = path.join(build, 'site', 'index.html');
    const html = readFileSync(page, 'utf8');
    const named = html.replace(/(<meta name="pillars-remote-config" content=")[^"]*(")/, `$1${address}$2`);
    assert.notEqual(named, html, 'the page names no remote configuration to replace');
    writeFileSync(page, named);
  }
  return build;
}

async function freePort() {
  const probe = net.createServer().listen(0, '127.0.0.1');
  await once(probe, 'listening');
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// nginx on loopback as a configuration host on another origin: both
// addresses answer 429 with Retry-After and allow any origin; only one
// exposes Retry-After to the page.
async function startConfigHost(work) {
  const prefix = path.join(work, 'nginx');
  mkdirSync(path.join(prefix, 'tmp'), { recursive: true });
  const port = await freePort();
  const cors = 'add_header Access-Control-Allow-Origin "*" always; add_header Retry-After 3600 always;';
  writeFileSync(path.join(prefix, 'nginx.conf'), `
daemon off;
master_process off;
worker_processes 1;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log;
events {}
http {
  access_log off;
  client_body_temp_path ${prefix}/tmp; proxy_temp_path ${prefix}/tmp; fastcgi_temp_path ${prefix}/tmp;
  uwsgi_temp_path ${prefix}/tmp; scgi_temp_path ${prefix}/tmp;
  server {
    listen 127.0.0.1:${port};
    location = /exposed.json { ${cors} add_header Access-Control-Expose-Headers Retry-After always; return 429; }
    location = /hidden.json { ${cors} return 429; }
  }
}
`);
  const nginx = spawn('/usr/sbin/nginx', ['-p', prefix, '-c', path.join(prefix, 'nginx.conf')],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  nginx.stderr.on('data', (text) => { err += text; });
  const ended = once(nginx, 'exit');
  for (let tries = 0; ; tries++) {
    const answer = await fetch(`http://127.0.0.1:${port}/exposed.json`).catch(() => null);
    if (answer?.status === 429) {
      break;
    }
    assert.ok(tries < 100 && nginx.exitCode === null, `nginx did not start: ${err}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    origin: `http://127.0.0.1:${port}`,
    async stop() {
      nginx.kill('SIGTERM');
      await ended;
    },
  };
}

let chromium;
let work;
before(async () => {
  chromium = await launchChromium();
  work = mkdtempSync(path.join(os.tmpdir(), 'pillars-remote-'));
});
after(async () => {
  await chromium?.close();
  rmSync(work, { recursive: true, force: true });
});

// The page of `build` in a browser context of its own, until the test ends.
async function pageOf(t, build) {
  const server = await startServer(build);
  const context = await chromium.browser.createBrowserContext();
  const game = await openGame(context, server.url);
  t.after(async () => {
    await game.close();
    await context.close();
    await server.stop();
  });
  return game;
}

describe('the remote configuration in the page', { timeout: 300_000 }, () => {
  test("the site's document is fetched, and its values reach the game's store", async (t) => {
    const document = {
      Store: 'true', GameFail: 'true', Admobbanner: 'false', APPID: 'served-app~4242',
      Admobebanner: 'served-app/banner-4242', Interstitial: 'served-app/interstitial-4242', orvo: 'served-video-4242',
    };
    const game = await pageOf(t, siteCopy(work, 'served', { document }));
    await game.log.waitFor(menuButtons, { seconds: 120 });
    await game.log.waitFor(/^Fetch completed successfully!$/, { seconds: 60 });
    let held = {};
    for (let tries = 0; tries < 100; tries++) {
      const files = { '': await game.savedFile(storeFile), '-wal': await game.savedFile(`${storeFile}-wal`) };
      held = Object.fromEntries(Object.keys(document).map((key) => [key, storedValue(files, key)]));
      if (held.APPID === document.APPID && held.Admobbanner === document.Admobbanner) {
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.deepEqual(held, document, "the store does not hold the served document's values");
  });

  const cases = [
    ['exposes Retry-After', 'exposed.json', /failed: the server asks to wait 3600 s \(HTTP 429\)$/],
    ['does not expose Retry-After', 'hidden.json', /failed: the server answered HTTP 429$/],
  ];
  for (const [what, name, outcome] of cases) {
    test(`a host on another origin that ${what}`, async (t) => {
      const host = await startConfigHost(work);
      t.after(() => host.stop());
      const address = `${host.origin}/${name}`;
      const game = await pageOf(t, siteCopy(work, name, { address }));
      const line = await game.log.waitFor(/^remote config: fetch from /, { seconds: 120 });
      assert.ok(line.startsWith(`remote config: fetch from ${address} failed`), line);
      assert.match(line, outcome);
    });
  }
});
