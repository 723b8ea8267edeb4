// The sizes the background blur works at for a camera frame, and where the segmenter runs. Only the
// person is drawn at the frame's own size: the model sees its input size, and the background is
// blurred small (the blur hides the detail a bigger copy would keep) and scaled back up.
import { blurRadius } from './call-rules';

export interface Size {
  width: number;
  height: number;
}

/** The selfie model's input: frames are scaled to it, so the library resizes neither frame nor mask. */
export const MODEL_INPUT: Readonly<Size> = { width: 256, height: 256 };

/** The long side of the blurred copy of the background. */
export const BACKGROUND_LONG_SIDE = 160;
/** The long side of the layer where the blurred background meets the feathered mask. */
export const LAYER_LONG_SIDE = 320;

export interface BlurPlan {
  /** The downscaled copy that is blurred. */
  background: Size;
  /** The blur radius in the copy's pixels: the frame's radius scaled with it. */
  radius: number;
  /** The blurred background with the person cut out, before it is scaled over the frame. */
  layer: Size;
  /** The mask's feather in the layer's pixels. */
  feather: number;
}

function scaledTo(width: number, height: number, longSide: number): { size: Size; scale: number } {
  const scale = Math.min(1, longSide / Math.max(width, height, 1));
  return {
    size: { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) },
    scale,
  };
}

export function blurPlan(width: number, height: number): BlurPlan {
  const background = scaledTo(width, height, BACKGROUND_LONG_SIDE);
  const layer = scaledTo(width, height, LAYER_LONG_SIDE);
  return {
    background: background.size,
    radius: Math.max(1, Math.round(blurRadius(width, height) * background.scale * 10) / 10),
    layer: layer.size,
    // About 4 px of the frame at 640 wide, never less than one layer pixel.
    feather: Math.max(1, Math.round(Math.max(width, height) / 160 * layer.scale * 10) / 10),
  };
}

/** Whether the page's WebGL renderer (null without WebGL) is a software rasteriser: the "GPU" is then the CPU. */
export function isSoftwareGl(glRenderer: string | null): boolean {
  return glRenderer === null || /swiftshader|llvmpipe|softpipe|software|microsoft basic render/i.test(glRenderer);
}

/** The segmenter's delegates, best first: on a software GL, reading the GPU delegate's masks back stalls every frame. */
export function segmenterDelegates(glRenderer: string | null): Array<'GPU' | 'CPU'> {
  return isSoftwareGl(glRenderer) ? ['CPU'] : ['GPU', 'CPU'];
}

/**
 * Whether a frame is segmented: always while a segmented frame fits in the camera's frame interval;
 * when it does not, every other frame, so that the picture keeps the camera's rate and the mask is
 * never more than one frame old.
 */
export function segmentsFrame(skipped: number, segmentedFrameMs: number, intervalMs: number): boolean {
  return skipped >= 1 || segmentedFrameMs <= intervalMs;
}

/** Opaque alpha where the person is not: the layer keeps the blurred background only there. */
export function fillBackgroundAlpha(confidence: Float32Array, rgba: Uint8ClampedArray): void {
  for (let i = 0, j = 3; i < confidence.length; i++, j += 4) rgba[j] = (1 - (confidence[i] ?? 0)) * 255;
}
