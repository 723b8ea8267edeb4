// See bench/blur/run. The page is the client's own (its policy, its packaged library and model);
// the blur pipeline is the call window's, injected as a bundle, and with --baseline also an older
// checkout's pipeline, measured in the same page beside it.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { startTestServer } from '../../tests/server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../../tests/web/browser/browser.mjs';
import { bundleEntry } from '../../tests/web/browser/page-bundle.mjs';

const { values: options, positionals } = parseArgs({ allowPositionals: true, options: { baseline: { type: 'string' } } });
const seconds = Number(positionals[0] ?? 5);
const here = path.dirname(fileURLToPath(import.meta.url));
const SIZES = [[640, 480], [1280, 720]];
const STAGES = ['frame', 'segment', 'mask', 'blur', 'composite', 'output'];

/** Runs in the page: opens the camera at one size and loads each pipeline's segmenter as its call window would. */
async function openCamera([width, height, pipelines]) {
  const assets = { module: new URL('vision/vision_bundle.mjs', document.baseURI).href, wasm: new URL('vision/wasm', document.baseURI).href, model: new URL('vision/selfie_segmentation.tflite', document.baseURI).href };
  // One segmenter for every size, each pipeline's own: a newer one may run it elsewhere.
  window.benchSegmenters ??= {};
  for (const name of pipelines) {
    window.benchSegmenters[name] ??= window[name].loadSegmenter(assets, () => undefined);
    await window.benchSegmenters[name];
  }
  const stream = await navigator.mediaDevices.getUserMedia({ video: { width: { exact: width }, height: { exact: height }, frameRate: { ideal: 30 } } });
  window.benchTrack = stream.getVideoTracks()[0];
}

/** Runs in the page: frames per second of the camera (pipeline null) or of a pipeline's output, as a video element shows them. */
async function frameRate([pipeline, ms]) {
  const track = window.benchTrack;
  const pipe = pipeline ? window[pipeline].startBlurPipe(track, window.benchSegmenters[pipeline], { doc: document, log: () => undefined, changed: () => undefined }) : null;
  if (pipe) await new Promise((r) => setTimeout(r, 500));
  const video = document.createElement('video');
  video.muted = true;
  video.srcObject = new MediaStream([pipe ? pipe.output : track]);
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
  pipe?.stop();
  return { rate, frames };
}

/** Runs in the page: milliseconds per frame, whole and by stage, of a pipeline's compositor on the camera's frames. */
async function frameCost([pipeline, ms, stages]) {
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? 0;
  const bench = window[pipeline];
  const loaded = await window.benchSegmenters[pipeline];
  const { width, height } = window.benchTrack.getSettings();
  const reader = new MediaStreamTrackProcessor({ track: window.benchTrack }).readable.getReader();
  const canvas = new OffscreenCanvas(width, height);
  const software = bench.copiesFrames?.() ?? false;
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: software });
  const comp = new bench.BlurCompositor(() => undefined, document, software);
  comp.loaded = loaded;
  // 'worker': the model's time in its worker, beside the frame loop rather than in it.
  const byStage = Object.fromEntries([...stages, 'worker'].map((s) => [s, []]));
  const totals = [];
  const staged = typeof comp.render === 'function';
  if (staged) comp.onStage = (stage, took) => byStage[stage].push(took);
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const { value: frame } = await reader.read();
    const t0 = performance.now();
    // As the pipeline does: in the frame's planes where it can, else through the canvas.
    const blurred = software && typeof comp.blurFrame === 'function' ? await comp.blurFrame(frame) : null;
    if (blurred) blurred.close();
    else if (staged) await comp.render(ctx, frame, width, height);
    else {
      comp.segment(frame);
      comp.compose(ctx, frame, width, height);
    }
    const t1 = performance.now();
    if (!blurred) new VideoFrame(canvas, { timestamp: frame.timestamp, alpha: 'discard' }).close();
    const t2 = performance.now();
    if (staged && !blurred) byStage.output.push(t2 - t1);
    totals.push(t2 - t0);
    frame.close();
    await new Promise((r) => setTimeout(r, 0));
  }
  reader.cancel();
  return { ms: median(totals), mean: totals.reduce((a, b) => a + b, 0) / Math.max(1, totals.length), stages: staged ? Object.fromEntries(stages.map((s) => [s, median(byStage[s])])) : null, worker: byStage.worker.length ? median(byStage.worker) : null };
}

/** Injects a checkout's blur entry as `window[name]`. */
async function inject(page, checkout, name) {
  await page.evaluate(await bundleEntry(path.join(checkout, 'bench/blur/entry.ts')));
  await page.evaluate((n) => { window[n] = window.velmorinBench; }, name);
}

/** CPU milliseconds the browser's processes have used so far (every thread, whatever the load). */
async function cpuMs(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.reduce((sum, p) => sum + p.cpuTime * 1000, 0);
}

const server = await startTestServer({ distDir });
const browser = await launchBrowser(mediaArgs());
try {
  const cdp = await browser.newBrowserCDPSession();
  const page = await browser.newPage();
  await page.goto(`${server.url}/index.html?bench=blur`);
  const pipelines = [];
  if (options.baseline) {
    await inject(page, path.resolve(options.baseline), 'baseline');
    pipelines.push('baseline');
  }
  await inject(page, path.join(here, '../..'), 'current');
  pipelines.push('current');
  const ms = seconds * 1000;
  /** The frame rate of the camera or a pipeline, and the CPU milliseconds a second of it takes. */
  const rate = async (pipeline) => {
    const before = await cpuMs(cdp);
    const began = performance.now();
    const r = await page.evaluate(frameRate, [pipeline, ms]);
    return { ...r, cpuPerSecond: ((await cpuMs(cdp)) - before) / ((performance.now() - began) / 1000) };
  };
  console.log(`blur pipeline, headless Chromium on the CPU, ${seconds} s per measure${options.baseline ? `; baseline: ${options.baseline}` : ''}; ${os.cpus().length} cores`);
  console.log('load: the machine\'s one-minute load average as the row was measured (other work slows every figure)');
  console.log('CPU ms/frame: what the blur adds to the CPU time of every browser process, per blurred frame shown, whatever the load');
  console.log('size        pipeline    camera fps  blurred fps   ratio  CPU ms/frame   ms/frame median  mean  load   by stage, median ms (share)');
  for (const [w, h] of SIZES) {
    await page.evaluate(openCamera, [w, h, pipelines]);
    const raw = await rate(null);
    console.log(`${`${w}x${h}`.padEnd(12)}${'camera'.padEnd(10)}${raw.rate.toFixed(1).padStart(12)}`);
    for (const name of pipelines) {
      const p = await rate(name);
      const cpu = (p.cpuPerSecond - raw.cpuPerSecond) / p.rate;
      const cost = await page.evaluate(frameCost, [name, ms, STAGES]);
      const sum = cost.stages ? STAGES.reduce((s, k) => s + cost.stages[k], 0) : 0;
      const shares = cost.stages ? STAGES.map((k) => `${k} ${cost.stages[k].toFixed(1)} (${Math.round((cost.stages[k] / sum) * 100)}%)`).join(', ') : '';
      const beside = cost.worker === null ? '' : `; beside the loop: segment in the worker ${cost.worker.toFixed(1)}`;
      console.log(`${`${w}x${h}`.padEnd(12)}${name.padEnd(10)}${raw.rate.toFixed(1).padStart(12)}${p.rate.toFixed(1).padStart(13)}${(p.rate / raw.rate).toFixed(2).padStart(8)}${cpu.toFixed(1).padStart(15)}${cost.ms.toFixed(1).padStart(17)}${cost.mean.toFixed(1).padStart(6)}${os.loadavg()[0].toFixed(1).padStart(6)}   ${shares}${beside}`);
    }
    await page.evaluate(() => window.benchTrack.stop());
  }
} finally {
  await browser.close();
  await server.close();
}
