// scripts/web-serve on a free port, for as long as a test needs it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { webServe } from './paths.mjs';

// Starts scripts/web-serve on the web build in `buildDir` and resolves once
// it has printed its address. `stop()` ends it and resolves with its exit code.
export async function startServer(buildDir) {
  const child = spawn(webServe, ['0'], {
    env: { ...process.env, PILLARS_WEB_BUILD_DIR: buildDir },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stderr = [];
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => stderr.push(text));
  const exited = once(child, 'exit');
  const lines = createInterface({ input: child.stdout });
  const first = await Promise.race([
    once(lines, 'line').then(([line]) => line),
    exited.then(([code]) => {
      throw new Error(`web-serve ended (exit ${code}) before serving: ${stderr.join('')}`);
    }),
  ]);
  const match = /^serving .* at (http:\/\/localhost:\d+\/)$/.exec(first);
  if (!match) {
    child.kill();
    throw new Error(`web-serve's first line is not its address: "${first}"`);
  }
  return {
    url: match[1],
    log: () => stderr.join(''),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
      }
      const [code] = await exited;
      return code;
    },
  };
}

// The site as a careless host serves it: the right types, but none of the
// isolation headers web/README.md asks for. On loopback; `stop()` ends it.
export async function startPlainServer(site) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.json': 'application/json' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    url: `http://localhost:${server.address().port}/`,
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
