// The web build under node: its unit-test programs, and the simulator,
// which must play exactly as the native one does.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { run, summaryOf, withHome } from './lib/native.mjs';
import { nativeGame, need, nodeGame, nodeTests } from './lib/paths.mjs';

describe('the unit tests under node', () => {
  // The layers whose tests the web build carries; any other program in the
  // folder runs too. The worker scripts beside them are not programs.
  const expected = ['engine', 'storage', 'run'].map((layer) => `pillars_tests_${layer}.js`);
  const present = readdirSync(need(nodeTests, 'scripts/web-build')).filter(
    (name) => name.endsWith('.js') && !name.endsWith('.worker.js'),
  );
  for (const name of [...new Set([...expected, ...present])]) {
    test(name, { timeout: 600_000 }, () => {
      const program = need(path.join(nodeTests, name), 'scripts/web-build');
      const result = withHome('pillars-node-tests-', (home, env) =>
        run(process.execPath, [program, '--gtest_color=no'], { env, cwd: home }),
      );
      const failed = result.stdout.split('\n').filter((line) => line.startsWith('[  FAILED  ]'));
      assert.equal(result.status, 0, `${name} exited ${result.status}${result.signal ? ` (${result.signal})` : ''}:\n` +
        `${failed.join('\n') || result.stdout.slice(-3000)}\n${result.stderr.slice(-2000)}`);
      assert.match(result.stdout, /\[ {2}PASSED {2}\] \d+ tests?\./, `${name} did not say its tests passed`);
    });
  }
});

// One session: the log, the summary (less wall time and fps), the exit
// code, and the store it left as the native `prefs list` reads it, which
// also shows that the file the web build wrote is a store the native game
// opens.
function session(command, args, seed) {
  need(nativeGame, './test (or scripts/build pillars)');
  return withHome('pillars-sim-', (home, env) => {
    const prefs = path.join(home, 'prefs.sqlite3');
    const result = run(command, [...args, 'sim', '--autoplay', '--seed', String(seed), '--seconds', '600',
      '--prefs', prefs, '--analytics', path.join(home, 'analytics.jsonl')], { env, cwd: home });
    const stored = run(nativeGame, ['prefs', 'list', '--prefs', prefs], { env });
    // Each new store draws its install id from the system, not from the seed.
    const drawn = stored.stdout.replace(/^InstallID\ttext\t[0-9a-f]{32}$/m, 'InstallID\ttext\t<drawn>');
    return { log: result.stdout, summary: summaryOf(result.stderr), status: result.status, stderr: result.stderr,
      stored: drawn, prefs, env };
  });
}

// The first line at which two logs part, for a message a person can act on.
function firstDifference(a, b) {
  const left = a.split('\n');
  const right = b.split('\n');
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    if (left[i] !== right[i]) {
      return `line ${i + 1}: native "${left[i] ?? '(end)'}", node "${right[i] ?? '(end)'}"`;
    }
  }
  return 'none';
}

describe('sim under node plays as the native game', () => {
  for (const seed of [1, 2, 3]) {
    test(`seed ${seed}, 600 s of the autoplayer`, { timeout: 600_000 }, () => {
      const native = session(nativeGame, [], seed);
      const web = session(process.execPath, [need(nodeGame, 'scripts/web-build')], seed);
      assert.equal(native.status, 0, `the native sim failed: ${native.stderr.slice(-2000)}`);
      assert.equal(web.status, native.status, `node exited ${web.status}: ${web.stderr.slice(-2000)}`);
      assert.notEqual(native.summary, null, 'the native sim printed no summary');
      assert.equal(web.summary, native.summary, 'the summary lines differ');
      assert.ok(web.log === native.log, `the logs differ at ${firstDifference(native.log, web.log)}`);
      assert.equal(web.stored, native.stored, 'the stores they left differ');
    });
  }

  test("node's prefs command reads the store as the native one does", { timeout: 600_000 }, () => {
    const game = need(nodeGame, 'scripts/web-build');
    withHome('pillars-prefs-', (home, env) => {
      const prefs = path.join(home, 'prefs.sqlite3');
      const set = run(process.execPath, [game, 'prefs', 'set', 'Coins', 'int', '1234', '--prefs', prefs], { env });
      assert.equal(set.status, 0, set.stderr);
      const cases = [
        [['prefs', 'get', 'Coins'], 0, '1234\n'],
        [['prefs', 'get', 'NoSuchKey'], 1, ''],
        [['prefs', 'frobnicate'], 2, ''],
      ];
      for (const [args, status, stdout] of cases) {
        const native = run(nativeGame, [...args, '--prefs', prefs], { env });
        const web = run(process.execPath, [game, ...args, '--prefs', prefs], { env });
        assert.equal(native.status, status, `native ${args.join(' ')}: ${native.stderr}`);
        assert.equal(web.status, status, `node ${args.join(' ')}: ${web.stderr}`);
        assert.equal(web.stdout, stdout, `node ${args.join(' ')}`);
        assert.equal(native.stdout, stdout, `native ${args.join(' ')}`);
      }
      const listed = run(nativeGame, ['prefs', 'list', '--prefs', prefs], { env });
      assert.equal(run(process.execPath, [game, 'prefs', 'list', '--prefs', prefs], { env }).stdout, listed.stdout);
    });
  });
});

describe('the documents the game ships', () => {
  const failed = /^remote config: fetch from (\S+) failed/m;
  const sim = (game, home, env, name) =>
    run(process.execPath, [game, 'sim', '--autoplay', '--seconds', '60', '--prefs', path.join(home, `${name}.sqlite3`),
      '--analytics', path.join(home, `${name}.jsonl`)], { env, cwd: home });

  // Found beside the program, as a native bin/pillars finds share/pillars,
  // and not through the folder it is started from: the same program copied
  // where no share/pillars is beside it must miss them, and say where it
  // looked.
  test('node/pillars.js reads the default remote configuration beside itself', { timeout: 600_000 }, () => {
    const game = need(nodeGame, 'scripts/web-build');
    withHome('pillars-shipped-', (home, env) => {
      const beside = sim(game, home, env, 'beside');
      assert.equal(beside.status, 0, beside.stderr.slice(-2000));
      assert.doesNotMatch(beside.stdout + beside.stderr, failed);
      assert.match(beside.stdout, /^Remote config ready!$/m);

      const moved = path.join(home, 'moved', 'bin');
      mkdirSync(moved, { recursive: true });
      for (const name of readdirSync(path.dirname(game))) {
        copyFileSync(path.join(path.dirname(game), name), path.join(moved, name));
      }
      const away = sim(path.join(moved, 'pillars.js'), home, env, 'away');
      assert.equal(away.status, 0, away.stderr.slice(-2000));
      const missed = (away.stdout + away.stderr).match(failed);
      assert.notEqual(missed, null, 'a copy with no share/pillars beside it still found the shipped configuration');
      assert.equal(missed[1], `file://${path.join(home, 'moved', 'share', 'pillars', 'remote-config.json')}`);
    });
  });
});

// Node has no XMLHttpRequest, the browser's fetch the web build's transfers
// go through: an address of the network is a plain failure there, logged
// as a native failed fetch is, never the end of the program.
test('an http remote configuration and collector under node fail plainly', { timeout: 600_000 }, () => {
  const game = need(nodeGame, 'scripts/web-build');
  withHome('pillars-no-http-', (home, env) => {
    const result = run(process.execPath, [game, 'sim', '--autoplay', '--seconds', '30',
      '--remote-config', 'http://127.0.0.1:9/config.json', '--analytics-url', 'http://127.0.0.1:9/ingest',
      '--prefs', path.join(home, 'prefs.sqlite3'), '--analytics', path.join(home, 'analytics.jsonl')], { env, cwd: home });
    assert.equal(result.status, 0, result.stderr.slice(-2000));
    assert.notEqual(summaryOf(result.stderr), null, 'the session printed no summary');
    const out = result.stdout + result.stderr;
    assert.match(out, /^remote config: fetch from http:\/\/127\.0\.0\.1:9\/config\.json failed: no HTTP under node/m);
  });
});

// One game at a time on a store, whichever build each is: a node game holds
// the store's lock as a native one does, and each is turned away by the
// other, naming the process that holds it; once the holder is gone the
// store opens again.
describe('a store another game holds', () => {
  const holders = {
    native: () => [nativeGame],
    node: () => [process.execPath, need(nodeGame, 'scripts/web-build')],
  };
  const cases = [
    ['node', 'node'],
    ['native', 'node'],
    ['node', 'native'],
  ];
  for (const [first, second] of cases) {
    test(`a ${second} game is refused while a ${first} game plays`, { timeout: 120_000 }, async () => {
      need(nativeGame, './test (or scripts/build pillars)');
      const home = mkdtempSync(path.join(os.tmpdir(), 'pillars-lock-'));
      const prefs = path.join(home, 'prefs.sqlite3');
      const env = { ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_STATE_HOME: path.join(home, 'state') };
      const [command, ...pre] = holders[first]();
      // Long enough never to end by itself; ended by a TERM below.
      const holder = spawn(command, [...pre, 'sim', '--autoplay', '--seconds', '100000000', '--prefs', prefs,
        '--analytics', path.join(home, 'first.jsonl')], { env, cwd: home, stdio: ['ignore', 'ignore', 'pipe'] });
      let holderErr = '';
      holder.stderr.on('data', (text) => { holderErr += text; });
      const ended = once(holder, 'exit');
      try {
        // The holder locks the store file itself once it has it open: until
        // then a lock of our own on the file is granted.
        for (let tries = 0; ; tries++) {
          if (existsSync(prefs) && run('flock', ['--nonblock', '--shared', prefs, 'true']).status === 1) {
            break;
          }
          assert.ok(tries < 600 && holder.exitCode === null, `the ${first} game never held the store: ${holderErr}`);
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const [again, ...againPre] = holders[second]();
        const secondArgs = [...againPre, 'sim', '--autoplay', '--seconds', '5', '--prefs', prefs,
          '--analytics', path.join(home, 'second.jsonl')];
        const refused = run(again, secondArgs, { env, cwd: home });
        assert.equal(refused.status, 1, `the ${second} game was not refused: ${refused.stderr.slice(-1500)}`);
        assert.match(refused.stderr, new RegExp(`another pillars \\(process ${holder.pid}\\) has it open`));
        assert.equal(summaryOf(refused.stderr), null, 'the refused game played');

        holder.kill('SIGTERM');
        await ended;
        const after = run(again, secondArgs, { env, cwd: home });
        assert.equal(after.status, 0, `with the ${first} game gone the store stays locked: ${after.stderr.slice(-1500)}`);
      } finally {
        holder.kill('SIGKILL');
        rmSync(home, { recursive: true, force: true });
      }
    });
  }
});
