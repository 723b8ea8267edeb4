// The background blur of one camera track: an on-device selfie segmenter (loaded once per page,
// shared by every pipeline) gives a person mask; each frame is drawn sharp inside the mask over a
// blurred copy of itself. Without a mask the whole frame is blurred.
import { BlurCompositor, type LoadedSegmenter } from './blur-compositor';
import { createSegmenter, readVisionParts, SegmentWorker, type BlurAssets } from './blur-worker';
import { isSoftwareGl, segmenterDelegates } from './blur-rules';
import { personLabelIndex } from './call-rules';

export { BlurCompositor, type LoadedSegmenter } from './blur-compositor';
export type { BlurAssets } from './blur-worker';

let renderer: string | null | undefined;

/** The page's WebGL renderer, or null without WebGL; asked once. */
export function glRenderer(): string | null {
  if (renderer === undefined) renderer = askRenderer();
  return renderer;
}

function askRenderer(): string | null {
  try {
    const gl = new OffscreenCanvas(1, 1).getContext('webgl2') ?? new OffscreenCanvas(1, 1).getContext('webgl');
    if (!gl) return null;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return name;
  } catch {
    // No WebGL renderer to name.
    return null;
  }
}

/** How long the worker may take to load the model before the page loads it itself. */
const WORKER_LOAD_MS = 30_000;

/**
 * Whether the segmenter can run here: the library takes every frame through a WebGL texture, on the
 * CPU delegate too, so without WebGL loading it (a second of CPU) would only end in an error at the
 * first frame.
 */
function segmenterCanRun(): boolean {
  return glRenderer() !== null;
}

/**
 * Loads the library and the model: on the GPU where there is a real one, else on the CPU, and there
 * in a worker where the page can start one, so that segmenting takes another core than the frames.
 */
export async function loadSegmenter(assets: BlurAssets, log: (message: string) => void, delegates: Array<'GPU' | 'CPU'> = segmenterDelegates(glRenderer())): Promise<LoadedSegmenter> {
  if (!segmenterCanRun()) throw new Error('this engine gives the page no WebGL, which the segmenter needs');
  const began = performance.now();
  const parts = await readVisionParts(assets);
  let loaded: LoadedSegmenter | null = null;
  let labels: string[] = [];
  if (!delegates.includes('GPU') && typeof Worker === 'function') {
    try {
      const worker = await SegmentWorker.start(parts, delegates, WORKER_LOAD_MS);
      labels = worker.labels;
      loaded = { segmenter: null, worker, person: personLabelIndex(labels) };
    } catch (err) {
      log(`blur: segmentation worker unavailable, segmenting in the page: ${(err as Error)?.message ?? err}`);
    }
  }
  if (!loaded) {
    const segmenter = await createSegmenter(parts, delegates);
    labels = segmenter.getLabels?.() ?? [];
    loaded = { segmenter, worker: null, person: personLabelIndex(labels) };
  }
  log(`blur: AI model ready in ${Math.round(performance.now() - began)}ms (labels: ${labels.length ? labels.join(', ') : 'none'})`);
  return loaded;
}

export interface BlurPipe {
  output: MediaStreamTrack;
  stop(): void;
  waiting(): boolean;
  failed(): boolean;
}

interface ProcessorApi {
  MediaStreamTrackProcessor: new (init: { track: MediaStreamTrack }) => { readable: ReadableStream<VideoFrame> };
  MediaStreamTrackGenerator: new (init: { kind: 'video' }) => MediaStreamTrack & { writable: WritableStream<VideoFrame> };
}

/**
 * A running blur of `track`. `segmenter` resolves with the shared segmenter (or rejects); until
 * then, and after a failure, the whole frame is blurred.
 */
export function startBlurPipe(track: MediaStreamTrack, segmenter: Promise<LoadedSegmenter>, hooks: {
  doc: Document;
  log(message: string): void;
  changed(): void;
}): BlurPipe {
  let stopped = false;
  let ready = false;
  const software = isSoftwareGl(glRenderer());
  const comp = new BlurCompositor((message) => {
    hooks.log(`blur: segmentation error, blurring everything: ${message}`);
    hooks.changed();
  }, hooks.doc, software);
  // Nothing to wait for: the whole frame is blurred from the first one.
  if (!segmenterCanRun()) comp.failed = true;
  segmenter.then((loaded) => {
    if (stopped) return;
    comp.loaded = loaded;
    ready = true;
    hooks.changed();
  }, () => {
    if (stopped) return;
    comp.failed = true;
    hooks.changed();
  });
  const api = globalThis as unknown as Partial<ProcessorApi>;
  const settings = track.getSettings();
  if (settings.frameRate) comp.frameInterval = 1000 / settings.frameRate;
  let pipe: { output: MediaStreamTrack; stop(): void };
  if (api.MediaStreamTrackProcessor && api.MediaStreamTrackGenerator && typeof OffscreenCanvas === 'function' && typeof VideoFrame === 'function') {
    pipe = processorPath(track, comp, api as ProcessorApi, settings.width ?? 640, settings.height ?? 480, software);
    hooks.log('blur: pipeline started (track processor)');
  } else {
    pipe = canvasPath(track, comp, hooks.doc);
    hooks.log('blur: pipeline started (canvas)');
  }
  return {
    output: pipe.output,
    stop() {
      stopped = true;
      pipe.stop();
    },
    waiting: () => !ready && !comp.failed,
    failed: () => comp.failed,
  };
}

function processorPath(track: MediaStreamTrack, comp: BlurCompositor, api: ProcessorApi, width: number, height: number, software: boolean): { output: MediaStreamTrack; stop(): void } {
  const processor = new api.MediaStreamTrackProcessor({ track });
  const generator = new api.MediaStreamTrackGenerator({ kind: 'video' });
  const canvas = new OffscreenCanvas(width, height);
  // A software GL would hold the canvas in its own memory and read it back for every frame sent.
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: software })!;
  const abort = new AbortController();
  // A frame that takes longer than the camera's interval finds the next one waiting: the reads would
  // then chain in microtasks and starve the page. Each frame therefore ends with a task-queue turn.
  const turn = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));
  const transform = new TransformStream<VideoFrame, VideoFrame>({
    async transform(frame, out) {
      const w = frame.displayWidth;
      const h = frame.displayHeight;
      try {
        // On a software GL a frame is blurred in its own planes: through a canvas it would be
        // converted to RGBA and back, which costs more than the blur.
        const blurred = software ? await comp.blurFrame(frame) : null;
        if (blurred) {
          out.enqueue(blurred);
        } else {
          if (canvas.width !== w || canvas.height !== h) {
            canvas.width = w;
            canvas.height = h;
          }
          await comp.render(ctx, frame, w, h);
          out.enqueue(new VideoFrame(canvas, { timestamp: frame.timestamp, alpha: 'discard' }));
        }
      } finally {
        frame.close();
      }
      await turn();
    },
  });
  processor.readable.pipeThrough(transform, { signal: abort.signal }).pipeTo(generator.writable, { signal: abort.signal }).catch((err) => {
    if (!abort.signal.aborted) console.warn('[DmCall] blur pipeline stopped:', err);
  });
  return {
    output: generator,
    stop() {
      abort.abort();
      generator.stop();
    },
  };
}

function canvasPath(track: MediaStreamTrack, comp: BlurCompositor, doc: Document): { output: MediaStreamTrack; stop(): void } {
  const video = doc.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.autoplay = true;
  video.style.cssText = 'position:fixed;left:-10px;top:-10px;width:2px;height:2px;opacity:0;pointer-events:none';
  video.srcObject = new MediaStream([track]);
  doc.body.append(video);
  void video.play().catch(() => undefined); // muted autoplay starts it anyway
  const canvas = doc.createElement('canvas');
  const ctx = canvas.getContext('2d', { alpha: false })!;
  const output = canvas.captureStream(30).getVideoTracks()[0];
  if (!output) throw new Error('canvas capture gave no video track');
  let running = true;
  const withCallback = video as HTMLVideoElement & { requestVideoFrameCallback?: (cb: () => void) => number };
  const frame = (): void => {
    if (!running) return;
    if (video.readyState >= 2 && video.videoWidth) {
      if (canvas.width !== video.videoWidth || canvas.height !== video.videoHeight) {
        canvas.width = video.videoWidth;
        canvas.height = video.videoHeight;
      }
      void comp.render(ctx, video, canvas.width, canvas.height);
    }
    schedule();
  };
  const schedule = (): void => {
    if (withCallback.requestVideoFrameCallback) withCallback.requestVideoFrameCallback(frame);
    else setTimeout(frame, 33);
  };
  schedule();
  return {
    output,
    stop() {
      running = false;
      output.stop();
      video.srcObject = null;
      video.remove();
    },
  };
}
