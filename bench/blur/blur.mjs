// See bench/blur/run. The page is the client's own (its policy, its packaged library and model);
// the blur pipeline is the call window's, injected as a bundle.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startTestServer } from '../../tests/server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../../tests/web/browser/browser.mjs';
import { bundleEntry } from '../../tests/web/browser/page-bundle.mjs';

const seconds = Number(process.argv[2] ?? 5);
const here = path.dirname(fileURLToPath(import.meta.url));
const SIZES = [[640, 480], [1280, 720]];

/** Runs in the page: raw and blurred frame rates, and the milliseconds one frame costs, at one size. */
async function measure([width, height, ms]) {
  const { BlurCompositor, loadSegmenter, startBlurPipe } = window.velmorinBench;
  /** Frames per second of a track as a video element shows them. */
  async function fps(track, ms) {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = new MediaStream([track]);
    await video.play();
    let frames = 0;
    const start = performance.now();
    await new Promise((resolve) => {
      const step = () => {
        frames += 1;
        if (performance.now() - start < ms) video.requestVideoFrameCallback(step);
        else resolve();
      };
      video.requestVideoFrameCallback(step);
    });
    const rate = (frames / (performance.now() - start)) * 1000;
    video.srcObject = null;
    return rate;
  }

  const assets = { module: new URL('vision/vision_bundle.mjs', document.baseURI).href, wasm: new URL('vision/wasm', document.baseURI).href, model: new URL('vision/selfie_segmentation.tflite', document.baseURI).href };
  window.benchSegmenter ??= loadSegmenter(assets, () => undefined, ['CPU']);
  const loaded = await window.benchSegmenter;
  const stream = await navigator.mediaDevices.getUserMedia({ video: { width: { exact: width }, height: { exact: height }, frameRate: { ideal: 30 } } });
  const track = stream.getVideoTracks()[0];
  const raw = await fps(track, ms);
  const pipe = startBlurPipe(track, Promise.resolve(loaded), { doc: document, log: () => undefined, changed: () => undefined });
  await new Promise((r) => setTimeout(r, 500));
  const blurred = await fps(pipe.output, ms);
  pipe.stop();
  const video = document.createElement('video');
  video.muted = true;
  video.srcObject = new MediaStream([track]);
  await video.play();
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d');
  const comp = new BlurCompositor(() => undefined);
  comp.loaded = loaded;
  const times = [];
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const t0 = performance.now();
    comp.segment(video);
    comp.compose(ctx, video, width, height);
    ctx.getImageData(0, 0, 1, 1);
    times.push(performance.now() - t0);
    await new Promise((r) => setTimeout(r, 0));
  }
  track.stop();
  times.sort((a, b) => a - b);
  return { raw, blurred, msMedian: times[Math.floor(times.length / 2)], frames: times.length };
}

const server = await startTestServer({ distDir });
const browser = await launchBrowser(mediaArgs());
try {
  const page = await browser.newPage();
  await page.goto(`${server.url}/index.html?bench=blur`);
  await page.evaluate(await bundleEntry(path.join(here, 'entry.ts')));
  console.log(`blur pipeline, headless Chromium on the CPU, ${seconds} s per measure`);
  console.log('size        camera fps   blurred fps   ms/frame (median)');
  for (const [w, h] of SIZES) {
    const r = await page.evaluate(measure, [w, h, seconds * 1000]);
    console.log(`${`${w}x${h}`.padEnd(12)}${r.raw.toFixed(1).padStart(10)}${r.blurred.toFixed(1).padStart(14)}${r.msMedian.toFixed(1).padStart(20)}`);
  }
} finally {
  await browser.close();
  await server.close();
}
