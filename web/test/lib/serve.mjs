// scripts/web-serve on a free port, for as long as a test needs it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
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
