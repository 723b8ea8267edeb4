// Draws one camera frame with its background blurred. The frame is put on the canvas once at its own
// size; the segmenter gets a copy at the model's input size, the background is blurred in a small
// copy, and the blurred background, cut out by the feathered mask, is scaled over the sharp frame in
// one draw. Nothing is read back from a canvas: where the canvases live on the GPU, the frames stay
// there. On a software GL a frame with YUV planes is blurred in its planes (blur-planes), never
// becoming RGBA at all; another frame is copied out as RGBA instead of drawn, since drawing a video
// frame there converts it through the GL. There the model runs in its worker, and each frame is drawn
// with the newest mask it has sent.
import { backgroundShare, blend, blendGrid, blurSmall, modelInput, planarFormat, planesOf, shrink, smallYuv, type BlendGrid, type Planes, type SmallYuv } from './blur-planes';
import { blurPlan, fillBackgroundAlpha, MODEL_INPUT, segmentsFrame, type BlurPlan } from './blur-rules';
import type { SegmentResult, Segmenter, SegmentWorker } from './blur-worker';

export interface LoadedSegmenter {
  /** The model in the page, or null where it runs in `worker`. */
  segmenter: Segmenter | null;
  worker: SegmentWorker | null;
  person: number;
}

/** The stages of a frame, as the blur benchmark prints them; 'worker' is the model's time in the worker, beside the frame loop. */
export type BlurStage = 'frame' | 'segment' | 'mask' | 'blur' | 'composite' | 'output' | 'worker';

type Canvas = OffscreenCanvas | HTMLCanvasElement;
type Canvas2D = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

function makeCanvas(doc: Document | null, width: number, height: number): Canvas {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  return Object.assign(doc!.createElement('canvas'), { width, height });
}

function context(canvas: Canvas, inMemory: boolean): Canvas2D {
  return canvas.getContext('2d', { alpha: true, willReadFrequently: inMemory }) as Canvas2D;
}

function fit(canvas: Canvas, width: number, height: number): void {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
}

/** Draws frames: sharp inside the newest mask, blurred elsewhere. */
export class BlurCompositor {
  private readonly input: Canvas;
  private readonly mask: Canvas;
  private readonly background: Canvas;
  private readonly layer: Canvas;
  private readonly inputCtx: Canvas2D;
  private readonly maskCtx: Canvas2D;
  private readonly backgroundCtx: Canvas2D;
  private readonly layerCtx: Canvas2D;
  private maskPixels: ImageData | null = null;
  private framePixels: ImageData | null = null;
  /** The frame's planes, the model's input, the background's share of the mask and the small background, reused frame after frame. */
  private planeBytes: Uint8ClampedArray | null = null;
  private inputPixels: ImageData | null = null;
  private share: { alpha: Float32Array; width: number; height: number } | null = null;
  private small: SmallYuv | null = null;
  private scratch = new Float32Array(0);
  private grid: BlendGrid | null = null;
  private plan: BlurPlan | null = null;
  private planFor = '';
  private lastTs = 0;
  private skipped = 0;
  private segmentedFrameMs = 0;
  /** Whether a frame is with the worker: the next is sent when its mask is back. */
  private asking = false;
  /** The camera's frame interval, which a segmented frame should fit in. */
  frameInterval = 1000 / 30;
  masked = false;
  loaded: LoadedSegmenter | null = null;
  failed = false;
  /** Told how long each stage of a frame took (the benchmark listens; stages then finish their drawing one by one). */
  onStage: ((stage: BlurStage, ms: number) => void) | null = null;

  constructor(
    private readonly onError: (message: string) => void,
    doc: Document | null = globalThis.document ?? null,
    private readonly copyFrames = false,
  ) {
    this.input = makeCanvas(doc, MODEL_INPUT.width, MODEL_INPUT.height);
    this.mask = makeCanvas(doc, MODEL_INPUT.width, MODEL_INPUT.height);
    this.background = makeCanvas(doc, 1, 1);
    this.layer = makeCanvas(doc, 1, 1);
    this.inputCtx = context(this.input, copyFrames);
    this.maskCtx = context(this.mask, copyFrames);
    this.backgroundCtx = context(this.background, copyFrames);
    this.layerCtx = context(this.layer, copyFrames);
  }

  /**
   * `frame` with its background blurred, made in the frame's own YUV planes; null for a frame without
   * them, which `render` then draws on a canvas.
   */
  async blurFrame(frame: VideoFrame): Promise<VideoFrame | null> {
    const format = planarFormat(frame.format);
    if (!format) return null;
    const w = frame.visibleRect?.width ?? frame.codedWidth;
    const h = frame.visibleRect?.height ?? frame.codedHeight;
    const began = performance.now();
    const segmenting = this.segments();
    let t = began;
    const lap = (stage: BlurStage): void => {
      if (!this.onStage) return;
      const now = performance.now();
      if (segmenting || (stage !== 'segment' && stage !== 'mask')) this.onStage(stage, now - t);
      t = now;
    };
    const size = frame.allocationSize();
    if (!this.planeBytes || this.planeBytes.length !== size) this.planeBytes = new Uint8ClampedArray(size);
    const layout = await frame.copyTo(this.planeBytes);
    const planes = planesOf(format, w, h, layout, this.planeBytes);
    if (!planes) return null;
    lap('frame');
    const worker = this.loaded?.worker;
    if (segmenting && worker) this.ask(worker, (rgba) => modelInput(planes, rgba, MODEL_INPUT.width, MODEL_INPUT.height), true);
    const result = segmenting && !worker ? this.segmentPlanes(planes) : null;
    lap('segment');
    if (result) {
      try {
        this.takeMask(result, true);
      } catch (err) {
        this.fail(err);
      } finally {
        result.close?.();
      }
    }
    lap('mask');
    const plan = this.planOf(w, h);
    const { width: bw, height: bh } = plan.background;
    if (!this.small || this.small.width !== bw || this.small.height !== bh) this.small = smallYuv(bw, bh);
    shrink(planes, this.small);
    blurSmall(this.small, plan.radius, this.scratchOf(bw * bh));
    lap('blur');
    const share = this.masked && !this.failed ? this.share : null;
    this.grid = blendGrid(w, h, share ?? MODEL_INPUT, this.small, this.grid);
    blend(planes, this.small, share?.alpha ?? null, share ?? MODEL_INPUT, this.grid);
    lap('composite');
    const out = new VideoFrame(planes.data, {
      format,
      codedWidth: w,
      codedHeight: h,
      displayWidth: frame.displayWidth,
      displayHeight: frame.displayHeight,
      timestamp: frame.timestamp,
      layout: layout.slice(0, format === 'NV12' ? 2 : 3),
      colorSpace: frame.colorSpace?.toJSON?.(),
    } as VideoFrameBufferInit);
    lap('output');
    if (segmenting) this.segmentedFrameMs = performance.now() - began;
    this.skipped = segmenting ? 0 : this.skipped + 1;
    return out;
  }

  /** Draws `frame` (w x h) into `out`, whose canvas must already have that size. */
  async render(out: Canvas2D, frame: CanvasImageSource | VideoFrame, w: number, h: number): Promise<void> {
    const plan = this.planOf(w, h);
    const began = performance.now();
    const segmenting = this.segments();
    let t = began;
    const lap = (stage: BlurStage, drawn?: Canvas2D): void => {
      if (!this.onStage) return;
      // Canvases draw lazily: a measured stage is made to finish its drawing before it is timed.
      drawn?.getImageData(0, 0, 1, 1);
      const now = performance.now();
      if (segmenting || (stage !== 'segment' && stage !== 'mask')) this.onStage(stage, now - t);
      t = now;
    };
    if (!(this.copyFrames && (await this.copyFrame(out, frame, w, h)))) {
      out.globalCompositeOperation = 'copy';
      out.drawImage(frame as CanvasImageSource, 0, 0, w, h);
      out.globalCompositeOperation = 'source-over';
    }
    lap('frame', out);
    // Every later copy is taken from the drawn frame, so the camera's pixels are converted once.
    const source = out.canvas as Canvas;
    const worker = this.loaded?.worker;
    if (segmenting && worker) {
      this.ask(worker, (rgba) => {
        this.inputCtx.drawImage(source, 0, 0, MODEL_INPUT.width, MODEL_INPUT.height);
        rgba.set(this.inputCtx.getImageData(0, 0, MODEL_INPUT.width, MODEL_INPUT.height).data);
      }, false);
    }
    const result = segmenting && !worker ? this.segment(source) : null;
    lap('segment', this.inputCtx);
    if (result) {
      try {
        this.takeMask(result);
      } catch (err) {
        this.fail(err);
      } finally {
        result.close?.();
      }
    }
    lap('mask', this.maskCtx);
    const r = plan.radius;
    const bg = this.backgroundCtx;
    bg.filter = `blur(${r}px)`;
    // Drawn past the edges so that the blur does not fade them.
    bg.drawImage(source, -r, -r, plan.background.width + 2 * r, plan.background.height + 2 * r);
    bg.filter = 'none';
    lap('blur', bg);
    if (this.masked && !this.failed) {
      const layer = this.layerCtx;
      const f = plan.feather;
      layer.globalCompositeOperation = 'copy';
      layer.drawImage(this.background, 0, 0, plan.layer.width, plan.layer.height);
      layer.globalCompositeOperation = 'destination-in';
      layer.filter = `blur(${f}px)`;
      layer.drawImage(this.mask, -f, -f, plan.layer.width + 2 * f, plan.layer.height + 2 * f);
      layer.filter = 'none';
      layer.globalCompositeOperation = 'source-over';
      out.drawImage(this.layer, 0, 0, w, h);
    } else {
      out.drawImage(this.background, 0, 0, w, h);
    }
    lap('composite', out);
    if (segmenting) this.segmentedFrameMs = performance.now() - began;
    this.skipped = segmenting ? 0 : this.skipped + 1;
  }

  /** Puts a video frame on `out` through an RGBA copy; false where the engine cannot convert it so. */
  private async copyFrame(out: Canvas2D, frame: CanvasImageSource | VideoFrame, w: number, h: number): Promise<boolean> {
    if (typeof VideoFrame !== 'function' || !(frame instanceof VideoFrame)) return false;
    const rgba = { format: 'RGBA' } as VideoFrameCopyToOptions;
    // An engine without conversions ignores the format and sizes the frame's own layout.
    if (frame.allocationSize(rgba) !== w * h * 4) return false;
    if (!this.framePixels || this.framePixels.width !== w || this.framePixels.height !== h) this.framePixels = new ImageData(w, h);
    await frame.copyTo(this.framePixels.data, rgba);
    out.putImageData(this.framePixels, 0, 0);
    return true;
  }

  private planOf(w: number, h: number): BlurPlan {
    const key = `${w}x${h}`;
    if (!this.plan || this.planFor !== key) {
      this.plan = blurPlan(w, h);
      this.planFor = key;
      fit(this.background, this.plan.background.width, this.plan.background.height);
      fit(this.layer, this.plan.layer.width, this.plan.layer.height);
    }
    return this.plan;
  }

  /** Whether this frame is segmented: with a worker, whenever it is free; in the page, by the cadence. */
  private segments(): boolean {
    if (this.loaded === null || this.failed) return false;
    if (this.loaded.worker) return !this.asking;
    return segmentsFrame(this.skipped, this.segmentedFrameMs, this.frameInterval);
  }

  /** Sends the model's input, as `fill` writes it, to the worker; its mask is used from the frame after it arrives. */
  private ask(worker: SegmentWorker, fill: (rgba: Uint8ClampedArray) => void, planar: boolean): void {
    const asked = this.loaded;
    const pixels = worker.pixelBuffer(MODEL_INPUT.width * MODEL_INPUT.height * 4);
    fill(pixels);
    this.asking = true;
    worker.segment(pixels, MODEL_INPUT.width, MODEL_INPUT.height, asked?.person ?? 0).then((mask) => {
      this.asking = false;
      if (!mask || this.loaded !== asked) return;
      this.onStage?.('worker', mask.ms);
      this.takeConfidence(mask.confidence, mask.width, mask.height, planar);
    }, (err: unknown) => {
      this.asking = false;
      if (this.loaded === asked) this.fail(err);
    });
  }

  private scratchOf(length: number): Float32Array {
    if (this.scratch.length < length) this.scratch = new Float32Array(length);
    return this.scratch;
  }

  /** This frame's segmentation, from its planes scaled to the model's input. */
  private segmentPlanes(planes: Planes): SegmentResult | null {
    if (!this.loaded || this.failed) return null;
    this.inputPixels ??= new ImageData(MODEL_INPUT.width, MODEL_INPUT.height);
    modelInput(planes, this.inputPixels.data, MODEL_INPUT.width, MODEL_INPUT.height);
    this.inputCtx.putImageData(this.inputPixels, 0, 0);
    return this.segment(null);
  }

  /** This frame's segmentation, from a copy at the model's input size (already there without a source); null without a segmenter. */
  private segment(source: Canvas | null): SegmentResult | null {
    const loaded = this.loaded;
    if (!loaded?.segmenter || this.failed) return null;
    if (source) this.inputCtx.drawImage(source, 0, 0, MODEL_INPUT.width, MODEL_INPUT.height);
    const now = performance.now();
    this.lastTs = now > this.lastTs ? now : this.lastTs + 1;
    try {
      return loaded.segmenter.segmentForVideo(this.input as OffscreenCanvas, this.lastTs);
    } catch (err) {
      this.fail(err);
      return null;
    }
  }

  /** A segmentation error: every later frame is blurred whole. */
  private fail(err: unknown): void {
    this.failed = true;
    this.loaded = null;
    this.onError((err as Error)?.message ?? String(err));
  }

  /** Keeps the person's mask from a segmentation. */
  private takeMask(result: SegmentResult, planar = false): void {
    const mask = result.confidenceMasks?.[this.loaded?.person ?? 0] ?? result.confidenceMasks?.[0];
    if (mask) this.takeConfidence(mask.getAsFloat32Array(), mask.width, mask.height, planar);
  }

  /** Keeps the person's confidence: in the mask canvas, or for a frame blurred in its planes as the background's share. */
  private takeConfidence(confidence: Float32Array, width: number, height: number, planar: boolean): void {
    if (planar) {
      if (!this.share || this.share.width !== width || this.share.height !== height) this.share = { alpha: new Float32Array(width * height), width, height };
      backgroundShare(confidence, width, height, this.share.alpha, this.scratchOf(width * height));
      this.masked = true;
      return;
    }
    fit(this.mask, width, height);
    if (!this.maskPixels || this.maskPixels.width !== width || this.maskPixels.height !== height) {
      this.maskPixels = this.maskCtx.createImageData(width, height);
    }
    fillBackgroundAlpha(confidence, this.maskPixels.data);
    this.maskCtx.putImageData(this.maskPixels, 0, 0);
    this.masked = true;
  }
}
