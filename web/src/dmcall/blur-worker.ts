// The selfie segmenter in a worker of its own, so that the frame loop never waits for the model: each
// frame is drawn with the newest mask while the next is being made on another core. The worker is a
// classic one made from a blob, since the library loads its WebAssembly glue with importScripts,
// which a module worker lacks; its code is `createSegmenter` and `serveSegmenter`, which therefore
// use nothing but the worker's globals. The page reads the bytes it needs (see `readBytes`).

/** Where the library's files and the model are served from. */
export interface BlurAssets {
  /** The library's module file. */
  module: string;
  /** The folder of its WebAssembly files. */
  wasm: string;
  model: string;
}

export interface MaskImage {
  width: number;
  height: number;
  getAsFloat32Array(): Float32Array;
}

export interface SegmentResult {
  confidenceMasks?: MaskImage[];
  close?(): void;
}

export interface Segmenter {
  segmentForVideo(frame: TexImageSource | VideoFrame | OffscreenCanvas | ImageData, timestamp: number): SegmentResult;
  getLabels(): string[];
}

interface Fileset {
  wasmLoaderPath: string;
  wasmBinaryPath: string;
}

interface VisionModule {
  FilesetResolver: { forVisionTasks(base: string): Promise<Fileset> };
  ImageSegmenter: { createFromOptions(fileset: Fileset, options: unknown): Promise<Segmenter> };
}

/** The library's module, where its WebAssembly glue is, and the bytes of its WebAssembly and of the model. */
export interface VisionParts {
  module: string;
  fileset: Fileset;
  wasmBinary: ArrayBuffer;
  model: ArrayBuffer;
}

/** The bytes at `url`, read with XHR: this engine's fetch() cannot read the app's own scheme. */
function readBytes(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () => {
      // A custom scheme's answer may come without a status.
      const ok = (xhr.status >= 200 && xhr.status < 300) || (xhr.status === 0 && xhr.response);
      if (ok) resolve(xhr.response as ArrayBuffer);
      else reject(new Error(`could not read ${url} (${xhr.status})`));
    };
    xhr.onerror = () => reject(new Error(`could not read ${url}`));
    xhr.send();
  });
}

/** Reads what the segmenter is made from, in the page; the library would fetch() the bytes itself. */
export async function readVisionParts(assets: BlurAssets): Promise<VisionParts> {
  const vision = (await import(/* webpackIgnore: true */ assets.module)) as VisionModule;
  const found = await vision.FilesetResolver.forVisionTasks(assets.wasm);
  const fileset = { wasmLoaderPath: String(found.wasmLoaderPath), wasmBinaryPath: String(found.wasmBinaryPath) };
  const [wasmBinary, model] = await Promise.all([readBytes(fileset.wasmBinaryPath), readBytes(assets.model)]);
  return { module: assets.module, fileset, wasmBinary, model };
}

/** Makes the segmenter from `parts` on the first delegate that works, in the page or in the worker. */
export async function createSegmenter(parts: VisionParts, delegates: Array<'GPU' | 'CPU'>): Promise<Segmenter> {
  const vision = (await import(/* webpackIgnore: true */ parts.module)) as VisionModule;
  let lastError: unknown = null;
  for (const delegate of delegates) {
    try {
      // The glue takes its WebAssembly from here rather than fetching it.
      (self as unknown as { Module: unknown }).Module = { wasmBinary: parts.wasmBinary };
      return await vision.ImageSegmenter.createFromOptions(parts.fileset, {
        baseOptions: { modelAssetBuffer: new Uint8Array(parts.model), delegate },
        runningMode: 'VIDEO',
        outputConfidenceMasks: true,
        outputCategoryMask: false,
      });
    } catch (err) {
      lastError = err;
    }
  }
  throw lastError ?? new Error('no segmenter');
}

type Request =
  | { type: 'load'; parts: VisionParts; delegates: Array<'GPU' | 'CPU'> }
  | { type: 'segment'; id: number; pixels: ArrayBuffer; width: number; height: number; timestamp: number; person: number };

type Reply =
  | { type: 'ready'; labels: string[] }
  | { type: 'mask'; id: number; confidence: Float32Array | null; width: number; height: number; pixels: ArrayBuffer; ms: number }
  | { type: 'error'; id: number | null; message: string };

/** The worker's side: loads the segmenter when asked, then answers each frame with the person's confidence mask. */
function serveSegmenter(create: typeof createSegmenter): void {
  const scope = self as unknown as { onmessage: ((e: MessageEvent<Request>) => void) | null; postMessage(reply: Reply, transfer?: Transferable[]): void };
  const message = (err: unknown): string => String((err as Error)?.message ?? err);
  let segmenter: Segmenter | null = null;
  scope.onmessage = async ({ data }) => {
    if (data.type === 'load') {
      try {
        const made = await create(data.parts, data.delegates);
        // A worker may have no WebGL, which the library needs for every frame: one blank frame tells.
        made.segmentForVideo(new ImageData(8, 8), 1).close?.();
        segmenter = made;
        scope.postMessage({ type: 'ready', labels: segmenter.getLabels?.() ?? [] });
      } catch (err) {
        scope.postMessage({ type: 'error', id: null, message: message(err) });
      }
      return;
    }
    if (!segmenter) return;
    const began = performance.now();
    try {
      const result = segmenter.segmentForVideo(new ImageData(new Uint8ClampedArray(data.pixels), data.width, data.height), data.timestamp);
      try {
        const masks = result.confidenceMasks ?? [];
        const mask = masks[data.person] ?? masks[0];
        // Copied: the mask's own memory belongs to the library until the result closes.
        const confidence = mask ? mask.getAsFloat32Array().slice() : null;
        const transfer: Transferable[] = confidence ? [confidence.buffer, data.pixels] : [data.pixels];
        scope.postMessage({ type: 'mask', id: data.id, confidence, width: mask?.width ?? 0, height: mask?.height ?? 0, pixels: data.pixels, ms: performance.now() - began }, transfer);
      } finally {
        result.close?.();
      }
    } catch (err) {
      scope.postMessage({ type: 'error', id: data.id, message: message(err) });
    }
  };
}

/** A person mask made in the worker. */
export interface WorkerMask {
  confidence: Float32Array;
  width: number;
  height: number;
  /** How long the model took in the worker. */
  ms: number;
}

/** The page's handle on the worker: one per page, shared by every pipeline. */
export class SegmentWorker {
  private nextId = 1;
  private lastTs = 0;
  private readonly pending = new Map<number, { resolve(mask: WorkerMask | null): void; reject(err: Error): void }>();
  private spare: ArrayBuffer | null = null;
  private broken: Error | null = null;

  private constructor(private readonly worker: Worker, readonly labels: string[]) {
    worker.onmessage = ({ data }: MessageEvent<Reply>) => this.answer(data);
    worker.onerror = (e) => this.breakAll(new Error(e.message || 'the segmentation worker stopped'));
  }

  /** Starts the worker and loads the model in it; rejects where the worker cannot load it (the page then loads it itself). */
  static start(parts: VisionParts, delegates: Array<'GPU' | 'CPU'>, timeoutMs: number): Promise<SegmentWorker> {
    const source = `(${serveSegmenter.toString()})(${createSegmenter.toString()});`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    let worker: Worker;
    try {
      worker = new Worker(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    return new Promise<SegmentWorker>((resolve, reject) => {
      const fail = (err: Error): void => {
        clearTimeout(timer);
        worker.terminate();
        reject(err);
      };
      const timer = setTimeout(() => fail(new Error('the segmentation worker did not load the model in time')), timeoutMs);
      worker.onerror = (e) => fail(new Error(e.message || 'the segmentation worker failed to start'));
      worker.onmessage = ({ data }: MessageEvent<Reply>) => {
        if (data.type === 'ready') {
          clearTimeout(timer);
          resolve(new SegmentWorker(worker, data.labels));
        } else if (data.type === 'error') {
          fail(new Error(data.message));
        }
      };
      // Copied, not handed over: the page makes its own segmenter from them if the worker cannot.
      worker.postMessage({ type: 'load', parts, delegates } satisfies Request);
    });
  }

  /** A buffer for the model's input of `bytes`, the one last sent back when it fits. */
  pixelBuffer(bytes: number): Uint8ClampedArray {
    const spare = this.spare;
    this.spare = null;
    return new Uint8ClampedArray(spare && spare.byteLength === bytes ? spare : new ArrayBuffer(bytes));
  }

  /** The person's confidence for RGBA `pixels` (handed over to the worker), or null where the model gave no mask. */
  segment(pixels: Uint8ClampedArray, width: number, height: number, person: number): Promise<WorkerMask | null> {
    if (this.broken) return Promise.reject(this.broken);
    const id = this.nextId++;
    // Every frame the model sees, from any pipeline, is later than the one before.
    const now = performance.now();
    this.lastTs = now > this.lastTs ? now : this.lastTs + 1;
    const buffer = pixels.buffer as ArrayBuffer;
    const request: Request = { type: 'segment', id, pixels: buffer, width, height, timestamp: this.lastTs, person };
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage(request, [buffer]);
    });
  }

  private answer(reply: Reply): void {
    if (reply.type === 'ready' || reply.id === null) return;
    const waiting = this.pending.get(reply.id);
    this.pending.delete(reply.id);
    if (reply.type === 'error') {
      waiting?.reject(new Error(reply.message));
      return;
    }
    this.spare = reply.pixels;
    waiting?.resolve(reply.confidence ? { confidence: reply.confidence, width: reply.width, height: reply.height, ms: reply.ms } : null);
  }

  private breakAll(err: Error): void {
    this.broken = err;
    for (const { reject } of this.pending.values()) reject(err);
    this.pending.clear();
  }
}
