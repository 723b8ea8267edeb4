// The background blur's sizes for a frame size, where its segmenter runs, and the mask's alpha.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { blurPlan, fillBackgroundAlpha, segmenterDelegates, segmentsFrame } from '../../../web/src/dmcall/blur-rules.ts';

test('blur plan: the background is blurred small, the mask meets it at twice that, radii scale with it', () => {
  const cases = [
    // frame, background copy, its blur radius, layer, feather
    [[640, 480], [160, 120], 4, [320, 240], 2],
    [[1280, 720], [160, 90], 4, [320, 180], 2],
    [[1920, 1080], [160, 90], 4, [320, 180], 2],
    [[480, 640], [120, 160], 4, [240, 320], 2],
    [[320, 240], [160, 120], 4, [320, 240], 2],
    // A frame smaller than the copies is never scaled up; the feather stays at least one pixel.
    [[100, 80], [100, 80], 8, [100, 80], 1],
    [[0, 0], [1, 1], 8, [1, 1], 1],
  ] as const;
  for (const [[w, h], [bw, bh], radius, [lw, lh], feather] of cases) {
    assert.deepEqual(blurPlan(w, h), { background: { width: bw, height: bh }, radius, layer: { width: lw, height: lh }, feather }, `${w}x${h}`);
  }
});

test('segmenter delegates: the GPU first only where the GL renderer is real hardware', () => {
  const cases: Array<[string | null, string[]]> = [
    [null, ['CPU']],
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', ['CPU']],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', ['CPU']],
    ['Mesa softpipe', ['CPU']],
    ['ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0)', ['CPU']],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)', ['GPU', 'CPU']],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', ['GPU', 'CPU']],
    ['Apple M1', ['GPU', 'CPU']],
  ];
  for (const [renderer, delegates] of cases) assert.deepEqual(segmenterDelegates(renderer), delegates, String(renderer));
});

test('segmentation cadence: every frame while a segmented one fits the camera interval, else every other frame', () => {
  const cases = [
    // frames skipped since the last mask, ms of the last segmented frame, camera interval, segmented?
    [0, 0, 50, true],
    [0, 30, 50, true],
    [0, 50, 50, true],
    [0, 51, 50, false],
    [1, 51, 50, true],
    [1, 400, 33, true],
    [0, 400, 33, false],
  ] as const;
  for (const [skipped, ms, interval, expected] of cases) assert.equal(segmentsFrame(skipped, ms, interval), expected, `${skipped} ${ms} ${interval}`);
});

test('background alpha: opaque where the person is not, clear where it is, colour untouched', () => {
  const rgba = new Uint8ClampedArray(16).fill(7);
  fillBackgroundAlpha(new Float32Array([0, 1, 0.5, 0.9]), rgba);
  assert.deepEqual([...rgba], [7, 7, 7, 255, 7, 7, 7, 0, 7, 7, 7, 128, 7, 7, 7, 26]);
});
