// The blur's pixel work done in a camera frame's own YUV planes (I420 or NV12). Where canvases and
// the GL run on the CPU, turning each frame into RGBA and the result back into a video frame costs
// more than everything else together; in its planes the frame is only copied out and back once.

export interface Plane {
  offset: number;
  stride: number;
}

/** A frame's pixels as copied out of it, with where each plane lies. */
export interface Planes {
  data: Uint8ClampedArray;
  width: number;
  height: number;
  y: Plane;
  u: Plane;
  v: Plane;
  /** Bytes from one chroma sample to the next in a row: 1 in I420, 2 where U and V interleave (NV12). */
  chromaStep: number;
}

/** The frame formats worked in their planes; the alpha plane of I420A is left as it is. */
export function planarFormat(format: string | null | undefined): 'I420' | 'NV12' | null {
  if (format === 'I420' || format === 'I420A') return 'I420';
  if (format === 'NV12') return 'NV12';
  return null;
}

/** The planes of a frame copied into `data` with `layout`, or null for a format with none to work in. */
export function planesOf(format: string | null | undefined, width: number, height: number, layout: readonly Plane[], data: Uint8ClampedArray): Planes | null {
  const kind = planarFormat(format);
  const [y, u, v] = layout;
  if (!kind || !y || !u || (kind === 'I420' && !v)) return null;
  if (kind === 'NV12') return { data, width, height, y, u, v: { offset: u.offset + 1, stride: u.stride }, chromaStep: 2 };
  return { data, width, height, y, u, v: v!, chromaStep: 1 };
}

/** A small picture of three channels (Y, U, V) as floats, each `width` x `height`. */
export interface SmallYuv {
  width: number;
  height: number;
  y: Float32Array;
  u: Float32Array;
  v: Float32Array;
}

export function smallYuv(width: number, height: number): SmallYuv {
  const n = width * height;
  return { width, height, y: new Float32Array(n), u: new Float32Array(n), v: new Float32Array(n) };
}

/** Scales the frame down into `out`: each pixel the mean of four luma samples in its cell and the chroma at its centre. */
export function shrink(p: Planes, out: SmallYuv): void {
  const { data, width: w, height: h } = p;
  const cellW = w / out.width;
  const cellH = h / out.height;
  for (let by = 0; by < out.height; by++) {
    const y0 = Math.min(h - 1, Math.floor((by + 0.25) * cellH));
    const y1 = Math.min(h - 1, Math.floor((by + 0.75) * cellH));
    const cy = Math.min((h - 1) >> 1, Math.floor((by + 0.5) * cellH) >> 1);
    const r0 = p.y.offset + y0 * p.y.stride;
    const r1 = p.y.offset + y1 * p.y.stride;
    const ru = p.u.offset + cy * p.u.stride;
    const rv = p.v.offset + cy * p.v.stride;
    for (let bx = 0; bx < out.width; bx++) {
      const x0 = Math.min(w - 1, Math.floor((bx + 0.25) * cellW));
      const x1 = Math.min(w - 1, Math.floor((bx + 0.75) * cellW));
      const cx = (Math.min((w - 1) >> 1, Math.floor((bx + 0.5) * cellW) >> 1)) * p.chromaStep;
      const i = by * out.width + bx;
      out.y[i] = (data[r0 + x0]! + data[r0 + x1]! + data[r1 + x0]! + data[r1 + x1]!) / 4;
      out.u[i] = data[ru + cx]!;
      out.v[i] = data[rv + cx]!;
    }
  }
}

/** One box blur of radius `r` along each of `lines` lines of `length` samples, edges extended. */
function boxPass(src: Float32Array, dst: Float32Array, lines: number, length: number, along: number, across: number, r: number): void {
  const span = 2 * r + 1;
  const last = length - 1;
  for (let line = 0; line < lines; line++) {
    const base = line * across;
    let sum = r * src[base]!;
    for (let k = 0; k <= r; k++) sum += src[base + (k < last ? k : last) * along]!;
    for (let k = 0; k < length; k++) {
      dst[base + k * along] = sum / span;
      const add = k + r + 1 < last ? k + r + 1 : last;
      const drop = k - r > 0 ? k - r : 0;
      sum += src[base + add * along]! - src[base + drop * along]!;
    }
  }
}

/** One box blur of `radius` across and then down `channel` (width x height), edges extended. */
export function boxBlur(channel: Float32Array, width: number, height: number, radius: number, scratch: Float32Array): void {
  const r = Math.max(0, Math.round(radius));
  if (r === 0) return;
  boxPass(channel, scratch, height, width, 1, width, r);
  boxPass(scratch, channel, width, height, width, 1, r);
}

/** The blurred background at its small size: a near-Gaussian blur of `radius` (its sigma) from two box blurs. */
export function blurSmall(picture: SmallYuv, radius: number, scratch: Float32Array): void {
  // Two boxes of width b have the variance of a Gaussian of sigma sqrt((b^2 - 1) / 6).
  const box = Math.max(0, Math.round((Math.sqrt(6 * radius * radius + 1) - 1) / 2));
  for (const channel of [picture.y, picture.u, picture.v]) {
    boxBlur(channel, picture.width, picture.height, box, scratch);
    boxBlur(channel, picture.width, picture.height, box, scratch);
  }
}

/** Where each of `count` evenly spaced samples falls between two of `size` source samples, and how far. */
export interface Sampling {
  index: Int32Array;
  weight: Float32Array;
}

export function sampling(count: number, size: number): Sampling {
  const index = new Int32Array(count);
  const weight = new Float32Array(count);
  for (let i = 0; i < count; i++) {
    const s = Math.min(size - 1, Math.max(0, ((i + 0.5) * size) / count - 0.5));
    const i0 = Math.min(Math.max(0, size - 2), Math.floor(s));
    index[i] = i0;
    weight[i] = size > 1 ? s - i0 : 0;
  }
  return { index, weight };
}

/** Sampling with its weights in 256ths, for the blend's integer arithmetic. */
interface IntSampling {
  index: Int32Array;
  weight: Int32Array;
}

function intSampling(count: number, size: number): IntSampling {
  const { index, weight } = sampling(count, size);
  return { index, weight: Int32Array.from(weight, (w) => Math.round(w * 256)) };
}

/** The mask's and the background's samplings over the frame's chroma grid, and row buffers, made once per set of sizes. */
export interface BlendGrid {
  key: string;
  maskCols: IntSampling;
  maskRows: Sampling;
  backCols: IntSampling;
  backRows: Sampling;
  /** One row of each, scaled down the frame; one longer than the row so that a sample's right neighbour is always there. */
  maskRow: Int32Array;
  backY: Int32Array;
  backU: Int32Array;
  backV: Int32Array;
}

export function blendGrid(width: number, height: number, mask: { width: number; height: number }, back: SmallYuv, grid: BlendGrid | null): BlendGrid {
  const key = `${width}x${height}/${mask.width}x${mask.height}/${back.width}x${back.height}`;
  if (grid?.key === key) return grid;
  const cw = (width + 1) >> 1;
  const ch = (height + 1) >> 1;
  return {
    key,
    maskCols: intSampling(cw, mask.width),
    maskRows: sampling(ch, mask.height),
    backCols: intSampling(cw, back.width),
    backRows: sampling(ch, back.height),
    maskRow: new Int32Array(mask.width + 1),
    backY: new Int32Array(back.width + 1),
    backU: new Int32Array(back.width + 1),
    backV: new Int32Array(back.width + 1),
  };
}

/** Row `row` of the frame's chroma grid from `src` (width wide), scaled by `scale` and rounded. */
function lerpRow(src: Float32Array, width: number, rows: Sampling, row: number, scale: number, out: Int32Array): void {
  const a = rows.index[row]! * width;
  const t = rows.weight[row]!;
  const b = t > 0 ? a + width : a;
  // Never negative: rounded by truncating half up.
  for (let x = 0; x < width; x++) out[x] = ((src[a + x]! + (src[b + x]! - src[a + x]!) * t) * scale + 0.5) | 0;
  out[width] = out[width - 1]!;
}

/**
 * Lays the blurred background over the frame through `alpha` (the background's share, 0 where the
 * person is, `mask.width` x `mask.height` over the whole frame), both scaled smoothly to the frame; a
 * null alpha blurs everything. Works per 2 x 2 block of luma, the chroma's own grid, in integers.
 */
export function blend(p: Planes, back: SmallYuv, alpha: Float32Array | null, mask: { width: number; height: number }, grid: BlendGrid): void {
  const { data, width: w, height: h, chromaStep } = p;
  const cw = (w + 1) >> 1;
  const ch = (h + 1) >> 1;
  const { maskRow, backY, backU, backV } = grid;
  const mi = grid.maskCols.index;
  const mt = grid.maskCols.weight;
  const bi = grid.backCols.index;
  const bt = grid.backCols.weight;
  if (!alpha) maskRow.fill(256);
  // Where the frame's chroma grid is over twice as fine as the mask, two of its columns share one
  // sample of mask and background: the pair is still finer than the mask's own pixels.
  const step = cw >= 2 * mask.width ? 2 : 1;
  for (let cy = 0; cy < ch; cy++) {
    if (alpha) lerpRow(alpha, mask.width, grid.maskRows, cy, 256, maskRow);
    lerpRow(back.y, back.width, grid.backRows, cy, 1, backY);
    lerpRow(back.u, back.width, grid.backRows, cy, 1, backU);
    lerpRow(back.v, back.width, grid.backRows, cy, 1, backV);
    const ly = 2 * cy;
    const y0 = p.y.offset + ly * p.y.stride;
    const y1 = ly + 1 < h ? y0 + p.y.stride : -1;
    const ru = p.u.offset + cy * p.u.stride;
    const rv = p.v.offset + cy * p.v.stride;
    for (let cx = 0; cx < cw; cx += step) {
      const m = mi[cx]!;
      const a = (maskRow[m]! * (256 - mt[cx]!) + maskRow[m + 1]! * mt[cx]!) >> 8;
      // The person: the frame stays as it is.
      if (a === 0) continue;
      const b = bi[cx]!;
      const t = bt[cx]!;
      const by = (backY[b]! * (256 - t) + backY[b + 1]! * t) >> 8;
      const bu = (backU[b]! * (256 - t) + backU[b + 1]! * t) >> 8;
      const bv = (backV[b]! * (256 - t) + backV[b + 1]! * t) >> 8;
      const end = cx + step < cw ? cx + step : cw;
      for (let k = cx; k < end; k++) {
        const lx = y0 + 2 * k;
        const lx1 = y1 + 2 * k;
        const two = 2 * k + 1 < w;
        const iu = ru + k * chromaStep;
        const iv = rv + k * chromaStep;
        if (a === 256) {
          // Background only, as most of a frame is: its samples are the background's.
          data[lx] = by;
          if (two) data[lx + 1] = by;
          if (y1 >= 0) {
            data[lx1] = by;
            if (two) data[lx1 + 1] = by;
          }
          data[iu] = bu;
          data[iv] = bv;
          continue;
        }
        let v = data[lx]!;
        data[lx] = v + (((by - v) * a) >> 8);
        if (two) {
          v = data[lx + 1]!;
          data[lx + 1] = v + (((by - v) * a) >> 8);
        }
        if (y1 >= 0) {
          v = data[lx1]!;
          data[lx1] = v + (((by - v) * a) >> 8);
          if (two) {
            v = data[lx1 + 1]!;
            data[lx1 + 1] = v + (((by - v) * a) >> 8);
          }
        }
        v = data[iu]!;
        data[iu] = v + (((bu - v) * a) >> 8);
        v = data[iv]!;
        data[iv] = v + (((bv - v) * a) >> 8);
      }
    }
  }
}

/** The frame scaled to the model's input as RGBA (BT.601, video range), for the segmenter. */
export function modelInput(p: Planes, rgba: Uint8ClampedArray, width: number, height: number): void {
  const { data, width: w, height: h, chromaStep } = p;
  let j = 0;
  for (let oy = 0; oy < height; oy++) {
    const sy = Math.min(h - 1, Math.floor(((oy + 0.5) * h) / height));
    const ry = p.y.offset + sy * p.y.stride;
    const ru = p.u.offset + (sy >> 1) * p.u.stride;
    const rv = p.v.offset + (sy >> 1) * p.v.stride;
    for (let ox = 0; ox < width; ox++) {
      const sx = Math.min(w - 1, Math.floor(((ox + 0.5) * w) / width));
      const c = 1.164 * (data[ry + sx]! - 16);
      const d = data[ru + (sx >> 1) * chromaStep]! - 128;
      const e = data[rv + (sx >> 1) * chromaStep]! - 128;
      rgba[j] = c + 1.596 * e;
      rgba[j + 1] = c - 0.392 * d - 0.813 * e;
      rgba[j + 2] = c + 2.017 * d;
      rgba[j + 3] = 255;
      j += 4;
    }
  }
}

/** The background's share of each mask pixel (1 - the person's confidence), softened by one pixel. */
export function backgroundShare(confidence: Float32Array, width: number, height: number, out: Float32Array, scratch: Float32Array): void {
  for (let i = 0; i < width * height; i++) out[i] = 1 - (confidence[i] ?? 0);
  boxBlur(out, width, height, 1, scratch);
}
