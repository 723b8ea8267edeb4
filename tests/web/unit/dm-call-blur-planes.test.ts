// The blur's work in a frame's YUV planes: which frames have planes, the model's input colours, the
// small background and its blur, and the blend of background over frame through the mask.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { backgroundShare, blend, blendGrid, blurSmall, boxBlur, modelInput, planarFormat, planesOf, shrink, smallYuv, type Planes } from '../../../web/src/dmcall/blur-planes.ts';

/** A frame of w x h in `format` with every luma byte `y` and chroma `u`, `v`, laid out as a camera's copy would be (rows padded to `pad`). */
function frame(format: 'I420' | 'NV12', w: number, h: number, y: number, u: number, v: number, pad = 0): Planes {
  const cw = (w + 1) >> 1;
  const ch = (h + 1) >> 1;
  const ys = w + pad;
  const cs = (format === 'NV12' ? 2 * cw : cw) + pad;
  const layout = format === 'NV12'
    ? [{ offset: 0, stride: ys }, { offset: ys * h, stride: cs }]
    : [{ offset: 0, stride: ys }, { offset: ys * h, stride: cs }, { offset: ys * h + cs * ch, stride: cs }];
  const data = new Uint8ClampedArray(ys * h + cs * ch * (format === 'NV12' ? 1 : 2)).fill(0xee);
  const p = planesOf(format, w, h, layout, data)!;
  for (let r = 0; r < h; r++) data.fill(y, p.y.offset + r * p.y.stride, p.y.offset + r * p.y.stride + w);
  for (let r = 0; r < ch; r++) {
    for (let c = 0; c < cw; c++) {
      data[p.u.offset + r * p.u.stride + c * p.chromaStep] = u;
      data[p.v.offset + r * p.v.stride + c * p.chromaStep] = v;
    }
  }
  return p;
}

const luma = (p: Planes, x: number, y: number): number => p.data[p.y.offset + y * p.y.stride + x]!;
const chroma = (p: Planes, x: number, y: number): [number, number] => [p.data[p.u.offset + y * p.u.stride + x * p.chromaStep]!, p.data[p.v.offset + y * p.v.stride + x * p.chromaStep]!];

test('planar formats: I420 (its alpha plane left alone) and NV12 are worked in their planes, others are not', () => {
  const cases = [['I420', 'I420'], ['I420A', 'I420'], ['NV12', 'NV12'], ['RGBA', null], ['BGRX', null], [null, null], [undefined, null]] as const;
  for (const [format, expected] of cases) assert.equal(planarFormat(format), expected, String(format));
  const data = new Uint8ClampedArray(24);
  const nv12 = planesOf('NV12', 4, 4, [{ offset: 0, stride: 4 }, { offset: 16, stride: 4 }], data)!;
  assert.deepEqual([nv12.u, nv12.v, nv12.chromaStep], [{ offset: 16, stride: 4 }, { offset: 17, stride: 4 }, 2]);
  assert.equal(planesOf('I420', 4, 4, [{ offset: 0, stride: 4 }, { offset: 16, stride: 2 }], data), null, 'a plane missing');
});

test('model input: video-range YUV becomes full-range RGB', () => {
  const cases = [
    // Y, U, V, RGB
    [235, 128, 128, [255, 255, 255]],
    [16, 128, 128, [0, 0, 0]],
    [126, 128, 128, [128, 128, 128]],
    [81, 90, 240, [255, 0, 0]],
    [145, 54, 34, [0, 255, 0]],
    [41, 240, 110, [0, 0, 255]],
  ] as const;
  for (const format of ['I420', 'NV12'] as const) {
    for (const [y, u, v, rgb] of cases) {
      // Every chroma sample of a row is read: a wrong step would read U for V or padding.
      const rgba = new Uint8ClampedArray(4 * 2 * 4);
      modelInput(frame(format, 8, 4, y, u, v, 3), rgba, 4, 2);
      for (let i = 0; i < 8; i++) {
        const got = [...rgba.subarray(i * 4, i * 4 + 4)];
        got.slice(0, 3).forEach((c, k) => assert.ok(Math.abs(c - rgb[k]!) <= 2, `${format} ${y},${u},${v}: ${got} vs ${rgb}`));
        assert.equal(got[3], 255);
      }
    }
  }
});

test('small background: a scaled copy keeps each side of the frame; its blur keeps flat areas flat and spreads an edge', () => {
  const p = frame('I420', 16, 8, 200, 100, 150);
  for (let r = 0; r < 8; r++) p.data.fill(20, p.y.offset + r * p.y.stride, p.y.offset + r * p.y.stride + 8);
  const small = smallYuv(8, 4);
  shrink(p, small);
  assert.deepEqual([...small.y.subarray(0, 8)], [20, 20, 20, 20, 200, 200, 200, 200]);
  assert.ok(small.u.every((u) => u === 100) && small.v.every((v) => v === 150));
  blurSmall(small, 2, new Float32Array(32));
  const row = [...small.y.subarray(8, 16)];
  assert.ok(row.every((y, i) => i === 0 || y >= row[i - 1]!), `rises left to right: ${row}`);
  assert.ok(row[3]! > 20 && row[4]! < 200, `the edge is spread: ${row}`);
  assert.ok(small.u.every((u) => Math.abs(u - 100) < 1e-3), 'a flat channel stays flat');
});

test('box blur: the sum of an impulse away from the edges is kept and spread over the box', () => {
  const c = new Float32Array(49);
  c[24] = 49;
  boxBlur(c, 7, 7, 1, new Float32Array(49));
  assert.ok(Math.abs(c.reduce((a, b) => a + b, 0) - 49) < 1e-3);
  assert.ok(Math.abs(c[24]! - 49 / 9) < 1e-3 && Math.abs(c[16]! - 49 / 9) < 1e-3 && c[8] === 0);
});

test('blend: the person stays as the camera gave it, the rest becomes the background, nothing is untouched without a mask', () => {
  // The mask: the left half is the person (share 0), the right half background (share 1).
  const mw = 8;
  const mh = 4;
  const confidence = new Float32Array(mw * mh).map((_, i) => (i % mw < mw / 2 ? 1 : 0));
  // From 31 px wide the chroma grid has twice the mask's columns, and they go in pairs.
  for (const [format, w, h, pad] of [['I420', 32, 16, 0], ['NV12', 32, 16, 4], ['I420', 31, 15, 1], ['NV12', 33, 17, 0], ['I420', 24, 12, 0], ['NV12', 25, 13, 2]] as const) {
    const back = smallYuv(4, 2);
    back.y.fill(50);
    back.u.fill(60);
    back.v.fill(70);
    const share = new Float32Array(mw * mh);
    backgroundShare(confidence, mw, mh, share, new Float32Array(mw * mh));
    const p = frame(format, w, h, 200, 100, 150, pad);
    blend(p, back, share, { width: mw, height: mh }, blendGrid(w, h, { width: mw, height: mh }, back, null));
    const name = `${format} ${w}x${h}`;
    for (const y of [0, h >> 1, h - 1]) {
      assert.equal(luma(p, 0, y), 200, `${name}: the person's luma at row ${y}`);
      assert.equal(luma(p, 5, y), 200, `${name}: the person's luma at row ${y}`);
      assert.equal(luma(p, w - 1, y), 50, `${name}: the background's luma at row ${y}`);
      assert.equal(luma(p, w - 6, y), 50, `${name}: the background's luma at row ${y}`);
      assert.deepEqual(chroma(p, 0, y >> 1), [100, 150], `${name}: the person's chroma`);
      assert.deepEqual(chroma(p, ((w + 1) >> 1) - 1, y >> 1), [60, 70], `${name}: the background's chroma`);
    }
    const edge = luma(p, w >> 1, h >> 1);
    assert.ok(edge > 50 && edge < 200, `${name}: the edge is feathered (${edge})`);
    if (pad) assert.equal(p.data[p.y.offset + w], 0xee, `${name}: row padding is not written`);

    const whole = frame(format, w, h, 200, 100, 150, pad);
    blend(whole, back, null, { width: mw, height: mh }, blendGrid(w, h, { width: mw, height: mh }, back, null));
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) assert.equal(luma(whole, x, y), 50, `${name}: blurred whole at ${x},${y}`);
  }
});
