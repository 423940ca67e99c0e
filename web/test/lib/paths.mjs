// Where the checkout, the web build and the native build are, as
// scripts/web-test sets them (each has a default for running a file alone).
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function fromRoot(value, fallback) {
  const chosen = value && value.length > 0 ? value : fallback;
  return path.isAbsolute(chosen) ? chosen : path.join(root, chosen);
}

export const webBuild = fromRoot(process.env.PILLARS_WEB_BUILD_DIR, 'build-web');
export const site = path.join(webBuild, 'site');
export const nodeGame = path.join(webBuild, 'node', 'pillars.js');
export const nodeTests = path.join(webBuild, 'tests');
export const nativeGame = fromRoot(process.env.PILLARS_NATIVE_GAME, 'build/src/pillars');
export const webServe = path.join(root, 'scripts', 'web-serve');

// A clear failure for a missing input, instead of an ENOENT deep in a test.
export function need(file, madeBy) {
  if (!existsSync(file)) {
    throw new Error(`${file} is missing: ${madeBy} makes it`);
  }
  return file;
}
