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

// A picture scaled to `width` x `height` by averaging the pixels each new
// pixel covers (for a canvas drawn at another pixel ratio).
export function scaleImage(image, width, height) {
  const data = Buffer.alloc(width * height * 4);
  const sx = image.width / width;
  const sy = image.height / height;
  for (let y = 0; y < height; y++) {
    const y0 = Math.floor(y * sy);
    const y1 = Math.max(y0 + 1, Math.floor((y + 1) * sy));
    for (let x = 0; x < width; x++) {
      const x0 = Math.floor(x * sx);
      const x1 = Math.max(x0 + 1, Math.floor((x + 1) * sx));
      const sum = [0, 0, 0, 0];
      for (let v = y0; v < y1; v++) {
        for (let u = x0; u < x1; u++) {
          const i = (v * image.width + u) * 4;
          for (let c = 0; c < 4; c++) {
            sum[c] += image.data[i + c];
          }
        }
      }
      const n = (y1 - y0) * (x1 - x0);
      for (let c = 0; c < 4; c++) {
        data[(y * width + x) * 4 + c] = Math.round(sum[c] / n);
      }
    }
  }
  return { width, height, data };
}
