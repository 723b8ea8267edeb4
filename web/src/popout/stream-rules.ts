// Pure rules of the stream windows and their viewers: stored volumes per streamer, the volume
// icon, the stream window's title parts, and the viewers list merged without repeats.
import { safeColor } from '../util/colors';

export type StreamKind = 'cam' | 'screen';
export const STREAM_VOLUMES_KEY = 'jorvo_stream_volumes';

/** The stored volumes, by streaming user id; an unreadable value reads as none. */
function volumesOf(raw: string | null): Record<string, unknown> {
  try {
    const parsed = JSON.parse(raw ?? '{}') as unknown;
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    // Unreadable: start from empty settings.
    return {};
  }
}

/** The stored volume (0-100) of a streaming user; 100 when missing or unreadable. */
export function storedStreamVolume(raw: string | null, userId: unknown): number {
  const value = volumesOf(raw)[String(userId)];
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 100;
}

/** The stored map with one user's volume set. */
export function withStreamVolume(raw: string | null, userId: unknown, volume: number): string {
  return JSON.stringify({ ...volumesOf(raw), [String(userId)]: Math.min(100, Math.max(0, Math.round(volume))) });
}

/** 🔇 at 0, 🔉 up to 50, 🔊 above. */
export function volumeIcon(volume: number): string {
  if (volume <= 0) return '🔇';
  return volume <= 50 ? '🔉' : '🔊';
}

export const kindIcon = (kind: StreamKind): string => (kind === 'screen' ? '🖥️' : '📷');
export const kindName = (kind: StreamKind): string => (kind === 'screen' ? 'Screen share' : 'Camera');

export interface StreamTitle {
  /** The window's plain title. */
  plain: string;
  /** With a name and a safe colour: the name shown in that colour, then the suffix. */
  name: { text: string; color: string; suffix: string } | null;
}

export function streamTitle(kind: StreamKind, query: { title?: string | null; name?: string | null; color?: string | null }): StreamTitle {
  const plain = query.title || kindName(kind);
  const color = safeColor(query.color);
  const name = query.name && color ? { text: query.name, color, suffix: kind === 'screen' ? "'s screen" : "'s Camera" } : null;
  return { plain, name };
}

export interface Viewer {
  id: unknown;
  username?: unknown;
  [field: string]: unknown;
}

/** Camera and screen viewers in one list, each id once (the first entry wins). */
export function mergeViewers(cam: unknown, screen: unknown): Viewer[] {
  const out: Viewer[] = [];
  const seen = new Set<string>();
  for (const list of [cam, screen]) {
    if (!Array.isArray(list)) continue;
    for (const v of list as Viewer[]) {
      if (!v || typeof v !== 'object' || v.id === undefined || v.id === null) continue;
      const key = String(v.id);
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(v);
    }
  }
  return out;
}

/** The circle's letter: the name's first letter in upper case, "?" without a name. */
export function viewerInitial(name: unknown): string {
  const text = typeof name === 'string' ? name.trim() : '';
  return text ? [...text][0]!.toUpperCase() : '?';
}
