// Pure rules of room cameras and screen shares: the stored quality settings, the capture
// constraints, bitrates and codec order, the view-screen button's label, the screen picker's
// placement and the sender plan when the shared screen changes.

export const CAM_DEVICE_KEY = 'jorvo_cam_device';
export const CAM_RES_KEY = 'jorvo_cam_res';
export const SCREEN_RES_KEY = 'jorvo_screen_res';
export const SCREEN_FPS_KEY = 'jorvo_screen_fps';

export type CamResolution = 480 | 720;

export function camResolutionOf(raw: string | null): CamResolution {
  return raw === '720' ? 720 : 480;
}

/** Absent: 720; "source", unreadable, 0 or above 1080: 1080 (as the largest). */
export function screenResolutionOf(raw: string | null): number {
  if (raw === null) return 720;
  const n = Number.parseInt(raw, 10);
  if (raw === 'source' || !Number.isFinite(n) || n <= 0 || n > 1080) return 1080;
  return n;
}

export function screenFrameRateOf(raw: string | null): number {
  const n = Number.parseInt(raw ?? '', 10);
  return Number.isFinite(n) && n > 0 ? n : 30;
}

export function camConstraintsFor(res: CamResolution, deviceId?: string | null): MediaTrackConstraints {
  const size = res === 720 ? { width: { ideal: 1280 }, height: { ideal: 720 } } : { width: { ideal: 640 }, height: { ideal: 480 } };
  return { ...size, frameRate: { ideal: 30 }, ...(deviceId ? { deviceId: { exact: deviceId } } : {}) };
}

export const camBitrate = (res: CamResolution): number => (res === 720 ? 2_000_000 : 1_000_000);
export const screenBitrate = (res: number): number => (res === 720 ? 1_500_000 : 3_000_000);

const SCREEN_WIDTHS: Record<number, number> = { 720: 1280, 1080: 1920, 1440: 2560 };

export function screenVideoConstraints(res: number, fps: number): MediaTrackConstraints & { cursor: string } {
  const size = res > 0 ? { width: { ideal: SCREEN_WIDTHS[res] ?? 1920 }, height: { ideal: res } } : {};
  return { cursor: 'always', ...size, frameRate: { ideal: fps } };
}

/** The display picker's options; `controller` when the platform has one. */
export function screenCaptureOptions(res: number, fps: number, controller: unknown): Record<string, unknown> {
  return {
    video: screenVideoConstraints(res, fps),
    audio: true,
    surfaceSwitching: 'exclude',
    selfBrowserSurface: 'include',
    monitorTypeSurfaces: 'include',
    ...(controller ? { controller } : {}),
  };
}

/** H264 first, then VP8, then the rest in their order. */
export function cheapCodecOrder<T extends { mimeType: string }>(codecs: readonly T[]): T[] {
  const rank = (c: T): number => {
    const type = c.mimeType.toLowerCase();
    return type === 'video/h264' ? 0 : type === 'video/vp8' ? 1 : 2;
  };
  return codecs.map((c, i) => ({ c, i })).sort((a, b) => rank(a.c) - rank(b.c) || a.i - b.i).map(({ c }) => c);
}

/** The encodings with the first one's `maxBitrate` set (created when there is none). */
export function withMaxBitrate(params: RTCRtpSendParameters, bitrate: number): RTCRtpSendParameters {
  const encodings = params.encodings?.length ? params.encodings.map((e) => ({ ...e })) : [{}];
  encodings[0] = { ...encodings[0], maxBitrate: bitrate };
  return { ...params, encodings };
}

export interface ViewScreenLabel {
  hidden: boolean;
  /** "View <name>'s screen" for one sharer (the name in its colour), "Live Screens (N)" for several. */
  text: string;
  name: string | null;
  count: number;
}

export function viewScreenLabel(others: Array<{ name: string }>): ViewScreenLabel {
  const count = others.length;
  if (count === 0) return { hidden: true, text: '', name: null, count };
  if (count === 1) return { hidden: false, text: `View ${others[0]!.name}'s screen`, name: others[0]!.name, count };
  return { hidden: false, text: `Live Screens (${count})`, name: null, count };
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Fixed: bottom 6 px above the button, left with the button, kept 8 px inside the right edge. */
export function pickerPlacement(button: Rect, picker: { width: number; height: number }, viewportWidth: number): { left: number; top: number } {
  const top = button.top - 6 - picker.height;
  const maxLeft = viewportWidth - 8 - picker.width;
  return { left: Math.max(0, Math.min(button.left, maxLeft)), top };
}

export type TrackKind = 'audio' | 'video';

export interface SenderPlan {
  /** Kinds whose first old sender takes the new track. */
  replace: TrackKind[];
  /** Kinds whose old senders go (no new track of that kind; also extra senders of a kind). */
  remove: TrackKind[];
  /** Kinds the new capture brings that had no sender. */
  add: TrackKind[];
}

/** What changing the shared screen does to one connection's screen senders. */
export function senderPlan(oldKinds: readonly TrackKind[], newKinds: readonly TrackKind[]): SenderPlan {
  const kinds: TrackKind[] = ['video', 'audio'];
  return {
    replace: kinds.filter((k) => oldKinds.includes(k) && newKinds.includes(k)),
    remove: kinds.filter((k) => oldKinds.includes(k) && !newKinds.includes(k)),
    add: kinds.filter((k) => !oldKinds.includes(k) && newKinds.includes(k)),
  };
}

/** Whether a plan changes the connection's senders, which needs a new offer. */
export const needsRenegotiation = (plan: SenderPlan): boolean => plan.remove.length > 0 || plan.add.length > 0;
