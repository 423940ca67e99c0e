// Pixel comparison of two pictures of the game, and PNG files in and out.
import { readFileSync, writeFileSync } from 'node:fs';

import pngjs from 'pngjs';

const { PNG } = pngjs;

export function readPng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, data: png.data };
}

export const readPngFile = (file) => readPng(readFileSync(file));

export function writePngFile(file, image) {
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  writeFileSync(file, PNG.sync.write(png));
}

// How far apart two RGBA pictures of one size are: the mean difference per
// colour channel (0 to 255), and the share of pixels whose largest channel
// difference exceeds `pixelTolerance`. Alpha is left out: the native
// screenshot is opaque, and a canvas capture is too once composited.
export function compareImages(a, b, { pixelTolerance = 24 } = {}) {
  if (a.width !== b.width || a.height !== b.height) {
    return { sameSize: false, meanDifference: 255, differingShare: 1, diff: null };
  }
  const pixels = a.width * a.height;
  const diff = Buffer.alloc(pixels * 4);
  let total = 0;
  let differing = 0;
  for (let i = 0; i < pixels; i++) {
    let largest = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(a.data[i * 4 + c] - b.data[i * 4 + c]);
      total += d;
      largest = Math.max(largest, d);
    }
    if (largest > pixelTolerance) {
      differing++;
    }
    // The difference picture: red where they differ, a faint copy elsewhere.
    const shade = largest > pixelTolerance ? 255 : Math.round(a.data[i * 4] / 4);
    diff.set([shade, largest > pixelTolerance ? 0 : shade, largest > pixelTolerance ? 0 : shade, 255], i * 4);
  }
  return {
    sameSize: true,
    meanDifference: total / (pixels * 3),
    differingShare: differing / pixels,
    diff: { width: a.width, height: a.height, data: diff },
  };
}
