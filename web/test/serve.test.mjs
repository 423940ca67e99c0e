// scripts/web-serve on a made-up site: the headers and types a threaded
// WebAssembly page needs, checked over HTTP and then in Chromium itself,
// which is the judge of whether a page is cross-origin isolated.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, watchPage } from './lib/chromium.mjs';
import { webServe } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

// The smallest module with an export: `f` returns 42.
const answerWasm = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f, // type: () -> i32
  0x03, 0x02, 0x01, 0x00, // one function of that type
  0x07, 0x05, 0x01, 0x01, 0x66, 0x00, 0x00, // export it as "f"
  0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x2a, 0x0b, // i32.const 42
]);

const files = {
  'index.html': '<!doctype html><title>fixture</title><script src="check.js"></script>',
  'check.js': `
    window.checked = (async () => {
      const { instance } = await WebAssembly.instantiateStreaming(fetch('answer.wasm'));
      const shared = new SharedArrayBuffer(8);
      return { isolated: self.crossOriginIsolated, answer: instance.exports.f(), shared: shared.byteLength };
    })();`,
  'answer.wasm': answerWasm,
  'pillars.worker.js': 'self.onmessage = () => {};',
  'throws.html': '<!doctype html><script>console.error("the fixture failed"); null.boom();</script>',
};

let work;
let server;
before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), 'pillars-web-serve-'));
  mkdirSync(path.join(work, 'site'));
  for (const [name, body] of Object.entries(files)) {
    writeFileSync(path.join(work, 'site', name), body);
  }
  server = await startServer(work);
});
after(async () => {
  await server?.stop();
  rmSync(work, { recursive: true, force: true });
});

describe('web-serve over HTTP', () => {
  const cases = [
    ['', 'text/html; charset=utf-8'],
    ['index.html', 'text/html; charset=utf-8'],
    ['check.js', 'text/javascript'],
    ['pillars.worker.js', 'text/javascript'],
    ['answer.wasm', 'application/wasm'],
  ];
  for (const [name, type] of cases) {
    test(`/${name} is ${type}, isolated and revalidated`, async () => {
      const answer = await fetch(server.url + name);
      assert.equal(answer.status, 200);
      assert.equal(answer.headers.get('content-type'), type);
      assert.equal(answer.headers.get('cross-origin-opener-policy'), 'same-origin');
      assert.equal(answer.headers.get('cross-origin-embedder-policy'), 'require-corp');
      assert.equal(answer.headers.get('cache-control'), 'no-cache');
      const body = Buffer.from(await answer.arrayBuffer());
      assert.deepEqual(body, Buffer.from(files[name || 'index.html']));
    });
  }

  test('a file outside the site is not served', async () => {
    writeFileSync(path.join(work, 'secret.txt'), 'not for the page');
    for (const name of ['../secret.txt', '%2e%2e/secret.txt', '..%2fsecret.txt']) {
      const answer = await fetch(server.url + name);
      const body = await answer.text();
      assert.doesNotMatch(body, /not for the page/, name);
    }
  });
});

describe('web-serve refuses', () => {
  const cases = [
    ['a port that is no number', ['eighty'], 2, /not a port/],
    ['a port past 65535', ['65536'], 2, /not a port/],
    ['two arguments', ['8000', '8001'], 2, /one argument/],
  ];
  for (const [what, args, code, message] of cases) {
    test(what, () => {
      const run = spawnSync(webServe, args, { env: { ...process.env, PILLARS_WEB_BUILD_DIR: work }, encoding: 'utf8' });
      assert.equal(run.status, code);
      assert.match(run.stderr, message);
    });
  }

  test('a build with no site', () => {
    const empty = mkdtempSync(path.join(os.tmpdir(), 'pillars-no-site-'));
    try {
      const run = spawnSync(webServe, ['0'], { env: { ...process.env, PILLARS_WEB_BUILD_DIR: empty }, encoding: 'utf8' });
      assert.equal(run.status, 1);
      assert.match(run.stderr, /no web build at .*run scripts\/web-build first/);
    } finally {
      rmSync(empty, { recursive: true, force: true });
    }
  });

  test('a port already taken', async () => {
    const port = new URL(server.url).port;
    const run = spawnSync(webServe, [port], { env: { ...process.env, PILLARS_WEB_BUILD_DIR: work }, encoding: 'utf8' });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /cannot listen on 127\.0\.0\.1:\d+/);
  });
});

describe('the served page in Chromium', () => {
  let chromium;
  before(async () => {
    chromium = await launchChromium();
  });
  after(async () => {
    await chromium?.close();
  });

  test('is cross-origin isolated and streams WebAssembly', async () => {
    const page = await chromium.browser.newPage();
    const watch = watchPage(page);
    await page.goto(server.url, { waitUntil: 'load' });
    const checked = await page.evaluate(() => window.checked);
    assert.deepEqual(checked, { isolated: true, answer: 42, shared: 8 });
    assert.deepEqual(watch.problems(), []);
    await page.close();
  });

  test("the watcher sees a page's errors", async () => {
    const page = await chromium.browser.newPage();
    const watch = watchPage(page);
    await page.goto(server.url + 'throws.html', { waitUntil: 'load' });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    const problems = watch.problems();
    assert.ok(problems.some((p) => /^console error: the fixture failed/.test(p)), problems.join('\n'));
    assert.ok(problems.some((p) => /^page error: .*null/.test(p)), problems.join('\n'));
    await page.close();
  });
});
