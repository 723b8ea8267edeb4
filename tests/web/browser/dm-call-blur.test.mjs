// The call's background blur for real: the packaged segmentation model runs in the call window on
// the fake camera's picture, and what the partner receives is measurably softer while it is on.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { app, callWindow, freshDm, openDm, press, useCallServer, waitState } from './dm-call-support.mjs';

useCallServer(() => {});

/** Runs in the page: installs `__sharpness`, the mean luminance step between neighbouring pixels of the partner's video. */
function installSharpness() {
  window.__sharpness = () => {
  const video = document.querySelector('.dm-call-remote');
  if (!video?.videoWidth) return -1;
  const canvas = (window.__sharpCanvas ??= document.createElement('canvas'));
  canvas.width = 160;
  canvas.height = 120;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(video, 0, 0, 160, 120);
  const d = ctx.getImageData(0, 0, 160, 120).data;
  let sum = 0;
  for (let y = 0; y < 120; y++) {
    for (let x = 1; x < 160; x++) {
      const i = (y * 160 + x) * 4;
      sum += Math.abs(d[i] + d[i + 1] + d[i + 2] - d[i - 4] - d[i - 3] - d[i - 2]);
    }
  }
  return sum / (120 * 159);
  };
}

/** demo calls nina; the callee's window rings. `calleeInit` runs in each of nina's pages before their scripts. */
async function ringing({ calleeInit } = {}) {
  const demo = await app('demo');
  const nina = await app('nina');
  if (calleeInit) await nina.shell.context.addInitScript(calleeInit);
  const code = freshDm();
  const dm = await openDm(demo, code);
  await dm.click(`#dm-float-call-btn-${code}`);
  const caller = await callWindow(demo, code);
  const callee = await callWindow(nina, code);
  await waitState(callee, 'incoming');
  return { caller, callee };
}

test('blur turned on during a call softens the picture the partner receives, and turned off restores it', async () => {
  const { caller, callee } = await ringing();
  await press(callee, '.dm-call-accept');
  await waitState(caller, 'active');
  await caller.evaluate(installSharpness);
  await caller.waitForFunction(() => window.__sharpness() > 0, null, { polling: 250 });
  const sharp = await caller.evaluate(() => window.__sharpness());

  await press(callee, '.dm-call-local-fx[data-fx="blur"]');
  // Polled on a timer: a window in the background gets no animation frames to poll on.
  await callee.waitForFunction(() => /blur: AI model ready/.test(window.dmCallTrace()), null, { timeout: 120_000, polling: 250 })
    .catch(async (err) => {
      err.message += `\n${await callee.evaluate(() => window.dmCallTrace()).catch(() => '')}`;
      throw err;
    });
  await callee.waitForFunction(() => document.querySelector('.dm-call-fx-sub').textContent !== 'Waking up the AI…', null, { polling: 250 });
  const trace = await callee.evaluate(() => window.dmCallTrace());
  assert.equal(await callee.textContent('.dm-call-fx-sub'), 'On — on-device AI', trace);
  // On this engine's software GL the model runs beside the frames, in its worker.
  assert.doesNotMatch(trace, /segmentation worker unavailable/);
  await caller.waitForFunction((limit) => {
    const value = window.__sharpness();
    return value >= 0 && value < limit;
  }, sharp * 0.6, { timeout: 120_000, polling: 250 });

  await press(callee, '.dm-call-local-fx[data-fx="blur"]');
  assert.equal(await callee.textContent('.dm-call-fx-sub'), 'Keeps you sharp, softens your room');
  await caller.waitForFunction((limit) => window.__sharpness() > limit, sharp * 0.8, { timeout: 60_000, polling: 250 });
  await press(caller, '.dm-call-hangup');
});

test('blur whose model cannot be loaded says so and still softens the whole picture the partner receives', async () => {
  const { caller, callee } = await ringing();
  // The model is missing for the callee's pages and their workers alike.
  await callee.context().route('**/vision/selfie_segmentation.tflite', (route) => route.fulfill({ status: 404, body: 'missing' }));
  await press(callee, '.dm-call-accept');
  await waitState(caller, 'active');
  await caller.evaluate(installSharpness);
  await caller.waitForFunction(() => window.__sharpness() > 0, null, { polling: 250 });
  const sharp = await caller.evaluate(() => window.__sharpness());

  await press(callee, '.dm-call-local-fx[data-fx="blur"]');
  await callee.waitForFunction(() => document.querySelector('.dm-call-fx-sub').textContent === 'AI unavailable — blurring everything', null, { timeout: 120_000, polling: 250 })
    .catch(async (err) => {
      err.message += `\n${await callee.evaluate(() => window.dmCallTrace()).catch(() => '')}`;
      throw err;
    });
  assert.match(await callee.evaluate(() => window.dmCallTrace()), /blur: AI model failed to load/);
  await caller.waitForFunction((limit) => {
    const value = window.__sharpness();
    return value >= 0 && value < limit;
  }, sharp * 0.6, { timeout: 120_000, polling: 250 });
  await press(caller, '.dm-call-hangup');
});

test('blur in an engine that gives the page no WebGL says at once that it blurs everything, loads no model, and softens the picture', async () => {
  // As the app's engine does on a machine without a graphics device: no WebGL context of either kind.
  const { caller, callee } = await ringing({
    calleeInit: () => {
      for (const proto of [HTMLCanvasElement.prototype, OffscreenCanvas.prototype]) {
        const real = proto.getContext;
        proto.getContext = function (kind, ...rest) {
          return /^(experimental-)?webgl2?$/.test(kind) ? null : real.call(this, kind, ...rest);
        };
      }
    },
  });
  await press(callee, '.dm-call-accept');
  await waitState(caller, 'active');
  await caller.evaluate(installSharpness);
  await caller.waitForFunction(() => window.__sharpness() > 0, null, { polling: 250 });
  const sharp = await caller.evaluate(() => window.__sharpness());
  // Every text the blur's subtitle shows, from before the press on.
  await callee.evaluate(() => {
    window.__fxTexts = [];
    const note = () => window.__fxTexts.push(document.querySelector('.dm-call-fx-sub')?.textContent ?? '');
    new MutationObserver(note).observe(document.querySelector('.dm-call-win'), { subtree: true, childList: true, characterData: true });
  });

  await press(callee, '.dm-call-local-fx[data-fx="blur"]');
  await callee.waitForFunction(() => document.querySelector('.dm-call-fx-sub').textContent === 'AI unavailable — blurring everything', null, { timeout: 60_000, polling: 250 });
  const trace = await callee.evaluate(() => window.dmCallTrace());
  assert.ok(!(await callee.evaluate(() => window.__fxTexts)).includes('Waking up the AI…'), trace);
  assert.doesNotMatch(trace, /AI model ready|segmentation worker/);
  await caller.waitForFunction((limit) => {
    const value = window.__sharpness();
    return value >= 0 && value < limit;
  }, sharp * 0.6, { timeout: 120_000, polling: 250 });
  await press(caller, '.dm-call-hangup');
});
