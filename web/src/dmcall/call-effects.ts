// The camera effects of the page: blur (the camera's own when it offers one, else the on-device
// pipeline) and the mirrored self-view, kept in local storage and shared by every call.
import { loadSegmenter, startBlurPipe, type BlurAssets, type LoadedSegmenter } from './blur-pipe';
import type { CallRecord, EngineCore } from './call-record';
import type { BlurStatus } from './call-rules';
import { isSimulated } from './test-devices';

export const BLUR_KEY = 'jorvo_dm_cam_blur';
export const MIRROR_KEY = 'jorvo_dm_cam_mirror';

export function readFx(storage: Pick<Storage, 'getItem'> | null): { blur: boolean; mirror: boolean } {
  return { blur: storage?.getItem(BLUR_KEY) === '1', mirror: storage?.getItem(MIRROR_KEY) !== '0' };
}

type BlurCapable = MediaTrackCapabilities & { backgroundBlur?: unknown };

export class CallEffects {
  private segmenter: Promise<LoadedSegmenter> | null = null;

  constructor(
    private readonly core: EngineCore,
    private readonly assets: BlurAssets | null,
    private readonly setOut: (call: CallRecord, track: MediaStreamTrack | null) => void,
    private readonly changed: () => void,
  ) {}

  /** One load per page; a failed one is forgotten so the next pipeline tries again. */
  private loadSegmenter(): Promise<LoadedSegmenter> {
    if (!this.assets) return Promise.reject(new Error('no blur model packaged'));
    this.segmenter ??= loadSegmenter(this.assets, (m) => this.core.log(m)).catch((err: unknown) => {
      this.core.log(`blur: AI model failed to load: ${(err as Error)?.message ?? err}`);
      this.segmenter = null;
      throw err;
    });
    return this.segmenter;
  }

  /** The track to send for a camera track: unchanged, blurred by the camera, or the pipeline's output. */
  outgoingFor(call: CallRecord, track: MediaStreamTrack): MediaStreamTrack {
    call.fxMode = null;
    if (!this.core.fxState.blur || isSimulated(track)) return track;
    const caps = (track.getCapabilities?.() ?? {}) as BlurCapable;
    if (Array.isArray(caps.backgroundBlur) && caps.backgroundBlur.includes(true)) {
      track.applyConstraints({ advanced: [{ backgroundBlur: true } as MediaTrackConstraintSet] }).catch((err) => this.core.log(`blur: camera refused: ${(err as Error)?.message ?? err}`));
      call.fxMode = 'native';
      this.core.log('blur: using the camera’s built-in background blur');
      return track;
    }
    try {
      const loading = this.loadSegmenter();
      loading.catch(() => undefined); // the pipe shows the failure; this keeps it from going unhandled
      const pipe = startBlurPipe(track, loading, { doc: this.core.doc, log: (m) => this.core.log(m), changed: this.changed });
      call.fx = pipe;
      call.fxMode = 'ai';
      return pipe.output;
    } catch (err) {
      this.core.log(`blur pipeline failed: ${(err as Error)?.message ?? err}`);
      return track;
    }
  }

  status(call: CallRecord | null): BlurStatus {
    return {
      on: this.core.fxState.blur,
      native: call?.fxMode === 'native',
      failed: call?.fxMode === 'ai' && call.fx?.failed() === true,
      loading: call?.fxMode === 'ai' && call.fx?.waiting() === true,
      running: call?.fxMode === 'ai' && Boolean(call.fx),
    };
  }

  setEffect(name: string, on: boolean): void {
    if (name !== 'blur' && name !== 'mirror') return;
    this.core.fxState[name] = on;
    this.core.storage?.setItem(name === 'blur' ? BLUR_KEY : MIRROR_KEY, on ? '1' : '0');
    this.core.log(`effect ${name} ${on ? 'on' : 'off'}`);
    const call = this.core.call;
    if (name === 'blur' && call?.videoTrack && call.videoTrack.readyState === 'live') {
      if (!on && call.fxMode === 'native') call.videoTrack.applyConstraints({ advanced: [{ backgroundBlur: false } as MediaTrackConstraintSet] }).catch((err) => this.core.log(`blur off: camera refused: ${(err as Error)?.message ?? err}`));
      const old = call.fx;
      call.fx = null;
      this.setOut(call, on ? this.outgoingFor(call, call.videoTrack) : call.videoTrack);
      old?.stop();
      if (!on) call.fxMode = null;
    }
  }
}
