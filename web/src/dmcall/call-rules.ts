// The rules of a DM video call that need no page: its timings, texts, which signals a window
// takes, the connection quality, device preferences and errors, camera recovery, and the blur's
// radius and person label.

export const ENGINE_VERSION = '2.3.2';
export const CALLER_RING_MS = 45_000;
export const CALLEE_RING_MS = CALLER_RING_MS + 5_000;
export const INVITE_WAIT_MS = 8_000;
export const IDLE_CLOSE_MS = 25_000;
export const ENDED_SHOWN_MS = 1_800;
export const TRACE_LINES = 200;
export const RESTART_AFTER_DISCONNECT_MS = 2_500;
export const DROP_AFTER_MS = 25_000;
export const GRACE_MS = 20_000;
export const MAX_RESTARTS = 4;
export const ICE_REUSE_MS = 600_000;
/** A call: the list kept ten minutes and fetched once, the fallback at once rather than after retries. */
export const CALL_ICE_POLICY = { cacheMs: ICE_REUSE_MS, tries: 1 } as const;
export const METER_TICK_MS = 150;
export const STATS_EVERY_TICKS = 13;
export const CAMERA_STALL_MS = 2_500;
export const CAMERA_BUSY_RETRY_MS = 500;
export const MIC_REOPEN_MS = 300;
export const CAMERA_CHECK_MS = 600;
export const CAMERA_RECOVERY_FIRST_MS = 300;
export const CAMERA_RECOVERY_TRIES = 3;

export const EMOJI = {
  call: '\u{1F4F9}',
  lock: '\u{1F512}',
  callsOff: '\u{1F4F5}',
  mic: '\u{1F399}\u{FE0F}',
  camera: '\u{1F4F7}',
  speaker: '\u{1F508}',
} as const;

export type CallState = 'outgoing' | 'incoming' | 'connecting' | 'active';
export type CallRole = 'caller' | 'callee';
export type CallCommand = 'focus' | 'show' | 'accept' | 'decline' | 'hangup' | 'end' | 'mic' | 'cam';
export const CALL_COMMANDS: readonly CallCommand[] = ['focus', 'show', 'accept', 'decline', 'hangup', 'end', 'mic', 'cam'];

/** What the call window publishes of its call. */
export interface CallSnapshot {
  callId: string;
  state: string;
  startedAt: number;
  shaky: boolean;
  peerName: string;
}

/** A call id: random base-36 digits, then the time in base 36. */
export function makeCallId(random: number, nowMs: number): string {
  return random.toString(36).slice(2) + nowMs.toString(36);
}

/** 65 s is "1:05", 3,725 s is "1:02:05". */
export function formatDuration(ms: number): string {
  const total = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`;
}

/** "Call ended · <duration>" once the call was active, else "Call ended". */
export function endedText(startedAt: number, nowMs: number): string {
  return startedAt ? `Call ended · ${formatDuration(nowMs - startedAt)}` : 'Call ended';
}

/** A connection that never came back. */
export function failedText(startedAt: number, nowMs: number): string {
  return startedAt ? `Call dropped · ${formatDuration(nowMs - startedAt)}` : 'Call could not connect';
}

/** The text of a note without its leading emoji. */
export function withoutEmoji(text: string): string {
  const space = text.indexOf(' ');
  return space < 0 ? text : text.slice(space + 1);
}

/** "09:05:03.042 message": the UTC time of day to the millisecond. */
export function traceLine(nowMs: number, message: string): string {
  return `${new Date(nowMs).toISOString().slice(11, 23)} ${message}`;
}

// ---- signals ----

export interface IncomingSignal {
  channelCode?: unknown;
  kind?: unknown;
  callId?: unknown;
  toSocketId?: unknown;
  fromSocketId?: unknown;
  fromUserId?: unknown;
  fromUsername?: unknown;
  fromAvatar?: unknown;
  fromSelf?: unknown;
  sdp?: unknown;
  candidate?: unknown;
  mic?: unknown;
  cam?: unknown;
  reason?: unknown;
}

export interface SignalContext {
  mode: 'host' | 'relay' | 'local';
  socketId: string | null;
  selfId: string;
  /** The partner of the signal's conversation as the page knows it, else null. */
  partnerId: string | null;
  call: { code: string; id: string; state: CallState; role: CallRole; peerSid: string | null; peerUserId: string | null } | null;
}

/** What a window does with a signal; the kind's own checks come after "take". */
export type SignalRoute = 'ignore' | 'relay-ring' | 'from-self' | 'ring' | 'query' | 'rebind' | 'take';

const idText = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/**
 * The filter order of a received signal. Besides the server's routing, a signal counts only when
 * it comes from the conversation's partner (or the call's bound partner) or the user's own other
 * sockets.
 */
export function routeSignal(sig: IncomingSignal, ctx: SignalContext): SignalRoute {
  if (typeof sig.channelCode !== 'string' || !sig.channelCode) return 'ignore';
  if (sig.toSocketId && sig.toSocketId !== ctx.socketId) return 'ignore';
  const fromSelf = sig.fromSelf === true;
  const from = idText(sig.fromUserId);
  if (!fromSelf) {
    const call = ctx.call?.code === sig.channelCode ? ctx.call : null;
    const expected = ctx.partnerId ?? call?.peerUserId ?? null;
    if (expected !== null && from !== expected) return 'ignore';
  } else if (from && ctx.selfId && from !== ctx.selfId) return 'ignore';
  if (ctx.mode === 'relay') return sig.kind === 'ring' && !fromSelf && from !== ctx.selfId ? 'relay-ring' : 'ignore';
  if (fromSelf) return 'from-self';
  if (from === ctx.selfId) return 'ignore';
  if (sig.kind === 'ring') return 'ring';
  if (sig.kind === 'query') return 'query';
  const call = ctx.call;
  if (!call || call.code !== sig.channelCode || call.id !== sig.callId) return 'ignore';
  if (sig.kind === 'rebind') return 'rebind';
  if (call.peerSid && sig.fromSocketId !== call.peerSid && sig.kind !== 'cancel') return 'ignore';
  return 'take';
}

/** Which side and state a kind needs before the engine acts on it. */
export function kindApplies(kind: string, call: { role: CallRole; state: CallState }, sig: IncomingSignal): boolean {
  switch (kind) {
    case 'accept':
    case 'decline':
    case 'busy':
      return call.role === 'caller' && call.state === 'outgoing';
    case 'cancel':
      return call.role === 'callee';
    case 'hangup':
      return true;
    case 'offer':
      return call.role === 'callee' && typeof sig.sdp === 'string';
    case 'answer':
      return call.role === 'caller' && typeof sig.sdp === 'string';
    case 'restart':
      return call.role === 'caller';
    case 'ice':
      return Boolean(sig.candidate);
    case 'media':
      return true;
    default:
      return false;
  }
}

// ---- quality ----

export interface CallStats {
  lost: number;
  recv: number;
  rtt: number | null;
  loss: number;
}

/** Loss in percent since the previous poll (the first poll compares with itself). */
export function lossSince(previous: CallStats | null, lost: number, recv: number): number {
  const dLost = lost - (previous?.lost ?? lost);
  const dRecv = recv - (previous?.recv ?? recv);
  const counted = dLost + dRecv;
  return counted > 0 ? (100 * dLost) / counted : 0;
}

/** 0 without a round-trip time; 3 good, 2 fair, 1 poor. */
export function qualityOf(rtt: number | null, loss: number): number {
  if (rtt === null) return 0;
  if (rtt < 0.3 && loss < 3) return 3;
  if (rtt < 0.6 && loss < 10) return 2;
  return 1;
}

/** The level drawn: 0 unless active, 1 while shaky, else the quality. */
export function shownQuality(active: boolean, shaky: boolean, quality: number): number {
  if (!active) return 0;
  return shaky ? 1 : quality;
}

const QUALITY_NAMES = ['', 'Poor connection', 'Fair connection', 'Good connection'];

export function qualityTitle(level: number, stats: CallStats | null): string {
  if (!level) return '';
  let text = QUALITY_NAMES[level] ?? '';
  if (stats?.rtt !== null && stats?.rtt !== undefined) text += ` · ${Math.round(stats.rtt * 1000)} ms`;
  if (stats) text += ` · ${stats.loss.toFixed(1)}% loss`;
  return text;
}

// ---- devices ----

export const DEVICE_KEYS = {
  audioinput: { call: 'jorvo_dm_input_device', room: 'jorvo_input_device' },
  audiooutput: { call: 'jorvo_dm_output_device', room: 'jorvo_output_device' },
  videoinput: { call: 'jorvo_dm_cam_device', room: 'jorvo_cam_device' },
} as const;
export type DeviceKind = keyof typeof DEVICE_KEYS;

/** The call key, else (only when the call key is absent) the room voice's; "" and "default" are the system default. */
export function preferredDevice(storage: Pick<Storage, 'getItem'> | null, kind: DeviceKind): string {
  const keys = DEVICE_KEYS[kind];
  const own = storage?.getItem(keys.call) ?? null;
  const value = own !== null ? own : (storage?.getItem(keys.room) ?? '');
  return value === 'default' ? '' : value;
}

export type DeviceErrorClass = 'busy' | 'denied' | 'other';

export function deviceErrorClass(name: unknown): DeviceErrorClass {
  if (name === 'NotReadableError' || name === 'AbortError' || name === 'NotFoundError' || name === 'OverconstrainedError') return 'busy';
  if (name === 'NotAllowedError' || name === 'SecurityError') return 'denied';
  return 'other';
}

export function cameraErrorText(name: unknown): string {
  switch (name) {
    case 'NotAllowedError':
    case 'SecurityError':
      return 'Camera permission was denied';
    case 'NotFoundError':
    case 'OverconstrainedError':
      return 'No camera found';
    case 'NotReadableError':
    case 'AbortError':
      return 'Camera is in use by another app';
    default:
      return 'Could not start camera';
  }
}

/** The delay before camera recovery try `count` (1-based), or null once the tries are spent. */
export function cameraRetryDelay(count: number): number | null {
  return count >= 1 && count <= CAMERA_RECOVERY_TRIES ? 1_200 * count : null;
}

export type TestMode = '' | 'fallback' | 'always';

/** Only administrators test with simulated devices. */
export function testModeOf(stored: unknown, isAdmin: boolean): TestMode {
  if (!isAdmin) return '';
  return stored === 'fallback' || stored === 'always' ? stored : '';
}

/** 480 unless the app's camera setting is 720. */
export function cameraResolution(stored: string | null): 720 | 480 {
  return Number.parseInt(stored ?? '', 10) === 720 ? 720 : 480;
}

// ---- blur ----

export function blurRadius(width: number, height: number): number {
  return Math.max(8, Math.round(Math.max(width, height) / 40));
}

/** The mask that holds the person: a label naming one, else 1 with two or more labels, else 0. */
export function personLabelIndex(labels: readonly string[]): number {
  const found = labels.findIndex((label) => /person|human|selfie|foreground/i.test(label));
  if (found >= 0) return found;
  return labels.length >= 2 ? 1 : 0;
}

export interface BlurStatus {
  on: boolean;
  native: boolean;
  failed: boolean;
  loading: boolean;
  running: boolean;
}

export function blurSubtitle(s: BlurStatus): string {
  if (!s.on) return 'Keeps you sharp, softens your room';
  if (s.native) return 'On — your camera does it';
  if (s.failed) return 'AI unavailable — blurring everything';
  if (s.loading) return 'Waking up the AI…';
  if (s.running) return 'On — on-device AI';
  return 'On — starts with your camera';
}
