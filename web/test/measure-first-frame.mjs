// How long the game's page takes from the address to its first frame in
// headless Chromium, from a fresh profile each time (a first visit: nothing
// cached, the .wasm compiled anew). Prints the median of the loads, e.g.
// "812 ms (median of 5 loads, 790 to 851 ms)". For bench/run.
//   node web/test/measure-first-frame.mjs [--loads N]
import { launchChromium } from './lib/chromium.mjs';
import { firstFrame, openGame } from './lib/game-page.mjs';
import { webBuild } from './lib/paths.mjs';
import { startServer } from './lib/serve.mjs';

const at = process.argv.indexOf('--loads');
const loads = at > 0 ? Number(process.argv[at + 1]) : 5;
if (!Number.isInteger(loads) || loads < 1) {
  console.error('measure-first-frame: --loads needs a whole number of at least 1');
  process.exit(2);
}

const server = await startServer(webBuild);
const times = [];
try {
  for (let i = 0; i < loads; i++) {
    const chromium = await launchChromium();
    try {
      const game = await openGame(chromium.browser, server.url, { seed: '1' });
      await game.log.waitFor(firstFrame, { seconds: 120 });
      times.push(game.firstFrameMs());
    } finally {
      await chromium.close();
    }
  }
} finally {
  await server.stop();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(loads === 1 ? `${median} ms (one load)` :
  `${median} ms (median of ${loads} loads, ${times[0]} to ${times.at(-1)} ms)`);
