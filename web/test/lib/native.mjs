// The native game, as the measure the web build is held to.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { nativeGame, need } from './paths.mjs';

// A folder of its own for one session's save data, analytics and state, so
// no session sees another's store or the user's.
export function withHome(prefix, fn) {
  const home = mkdtempSync(path.join(os.tmpdir(), prefix));
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_STATE_HOME: path.join(home, 'state'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
  };
  delete env.PILLARS_PREFS;
  delete env.PILLARS_REMOTE_CONFIG;
  try {
    return fn(home, env);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// Runs a command to its end; a failure to start it at all throws.
export function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024, ...options });
  if (result.error) {
    throw new Error(`${command} did not run: ${result.error.message}`);
  }
  return result;
}

// The summary line of `pillars sim` on standard error, less the figures
// that depend on the machine's speed.
export function summaryOf(stderr) {
  const line = stderr.split('\n').filter((l) => l.startsWith('frames=')).pop();
  return line === undefined ? null : line.replace(/ wall_seconds=\S*/, '').replace(/ fps=\S*/, '');
}

// The native game's picture after `frames` frames from `seed`, on a virtual
// display, written to `file`. It draws its text with the game's own letters,
// as the page does: PILLARS_FONT names a file that is no font.
export function nativeScreenshot(file, { frames, seed }) {
  need(nativeGame, './test (or scripts/build pillars)');
  return withHome('pillars-native-shot-', (home, env) => {
    env.PILLARS_FONT = path.join(home, 'not-a-font.txt');
    writeFileSync(env.PILLARS_FONT, 'the game draws its own letters\n');
    const result = run(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x1024x24', nativeGame, '--screenshot', file, '--frames', String(frames),
        '--seed', String(seed), '--prefs', path.join(home, 'prefs.sqlite3')],
      { env, timeout: 120_000 },
    );
    if (result.status !== 0) {
      throw new Error(`the native screenshot failed (exit ${result.status}): ${result.stderr}`);
    }
  });
}

// How long, in frames of 1/60 s, to hold for the run's first stick to land:
// the middle of the holds that score, found by playing each with the native
// simulator. The web build must land the same stick with the same hold.
export function scoringHoldFrames() {
  need(nativeGame, './test (or scripts/build pillars)');
  const scoring = [];
  for (let frames = 20; frames <= 200; frames += 4) {
    const start = 1;
    const end = start + frames / 60;
    const score = withHome('pillars-native-hold-', (home, env) => {
      const script = path.join(home, 'turn.txt');
      writeFileSync(script, `${start} press\n${end.toFixed(6)} release\n`);
      const result = run(
        nativeGame,
        ['sim', '--scene', 'play', '--input', script, '--seconds', String(end + 5), '--prefs', path.join(home, 'p.sqlite3')],
        { env },
      );
      return /score=(\d+)/.exec(summaryOf(result.stderr) ?? '')?.[1];
    });
    if (Number(score) > 0) {
      scoring.push(frames);
    }
  }
  if (scoring.length === 0) {
    throw new Error('no hold from 20 to 200 frames lands the first stick in the native game');
  }
  return { frames: scoring[Math.floor(scoring.length / 2)], shortest: scoring[0], longest: scoring.at(-1) };
}

// What the native `pillars prefs get KEY` reads from a store given as its
// files' bytes (the database and, in WAL mode, its -wal beside it): the
// value's text, or null when the store has no such key or cannot be opened.
export function storedValue(files, key) {
  need(nativeGame, './test (or scripts/build pillars)');
  return withHome('pillars-stored-', (home, env) => {
    const store = path.join(home, 'prefs.sqlite3');
    for (const [suffix, bytes] of Object.entries(files)) {
      if (bytes !== null) {
        writeFileSync(store + suffix, bytes);
      }
    }
    const result = run(nativeGame, ['prefs', 'get', key, '--prefs', store], { env });
    return result.status === 0 ? result.stdout.trimEnd() : null;
  });
}

// A store made by the native game holding `values` ({KEY: integer}), as its
// files' bytes: { '': database, '-wal': its log or null }.
export function storeHolding(values) {
  need(nativeGame, './test (or scripts/build pillars)');
  return withHome('pillars-made-store-', (home, env) => {
    const store = path.join(home, 'prefs.sqlite3');
    for (const [key, value] of Object.entries(values)) {
      const result = run(nativeGame, ['prefs', 'set', key, 'int', String(value), '--prefs', store], { env });
      if (result.status !== 0) {
        throw new Error(`prefs set ${key} failed: ${result.stderr}`);
      }
    }
    const read = (file) => (existsSync(file) ? readFileSync(file) : null);
    return { '': read(store), '-wal': read(`${store}-wal`) };
  });
}
