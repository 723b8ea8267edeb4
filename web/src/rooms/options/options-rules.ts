// The Room Options window's rules: its switches, the save payload, the rows of its lists and log,
// and how a cropped avatar is named.

export interface RoomSwitch {
  key: string;
  label: string;
  description: string;
  icon: string;
}

export const ROOM_SWITCHES: readonly RoomSwitch[] = [
  { key: 'voice_enabled', label: 'Voice / Audio', description: 'Allow users to join voice in this room', icon: '🔊' },
  { key: 'mic_enabled', label: 'Mic', description: 'Allow users to raise hand / claim the mic to speak', icon: '🎙️' },
  { key: 'cameras_enabled', label: 'Cameras', description: 'Allow users to turn on webcam', icon: '📷' },
  { key: 'streams_enabled', label: 'Screen Share', description: 'Allow screen sharing', icon: '🖥️' },
  { key: 'games_enabled', label: 'Games', description: 'Allow game activities in this room', icon: '🎮' },
  { key: 'queue_enabled', label: 'Hand Raise Queue', description: 'Allow users to raise their hand to join voice', icon: '✋' },
  { key: 'text_enabled', label: 'Text Chat', description: 'Allow users to send text messages', icon: '💬' },
  { key: 'music_enabled', label: 'Music', description: 'Allow music sharing in this room', icon: '🎵' },
  { key: 'media_enabled', label: 'Media / Files', description: 'Allow file and media uploads', icon: '📎' },
  { key: 'youtube_enabled', label: 'YouTube (Karaoke)', description: 'Allow YouTube karaoke search and playback', icon: '🎤' },
  { key: 'ytmusic_enabled', label: 'Music', description: 'Allow Music autoplay feature', icon: '📻' },
  { key: 'ntt_enabled', label: 'NTT (Name That Tune)', description: 'Allow Name That Tune game in this room', icon: '🎶' },
  { key: 'trivia_enabled', label: 'Trivia', description: 'Allow Trivia Bot game in this room', icon: '❓' },
];

/** A switch is on unless its value is 0. */
export const switchOn = (settings: Record<string, unknown> | null, key: string): boolean => {
  const value = settings?.[key];
  return value !== 0 && value !== '0';
};

export type RoomCategory = 'general' | 'adult';

export const categoryOf = (value: unknown): RoomCategory => (value === 'adult' ? 'adult' : 'general');

/** "room-save-settings": every switch as 1 or 0, and the category. */
export function settingsPayload(code: string, checked: (key: string) => boolean, category: RoomCategory): Record<string, string | number> {
  const payload: Record<string, string | number> = { channelCode: code };
  for (const { key } of ROOM_SWITCHES) payload[key] = checked(key) ? 1 : 0;
  payload.room_category = category;
  return payload;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

/** Local short month, day and year; a text that is no date is shown as it is. */
export function shortDate(value: unknown, withTime = false): string {
  const raw = text(value);
  const date = new Date(raw);
  if (raw === '' || Number.isNaN(date.getTime())) return raw;
  const options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', year: 'numeric' };
  if (withTime) Object.assign(options, { hour: '2-digit', minute: '2-digit' });
  return date.toLocaleString(undefined, options);
}

export type ListKind = 'banned' | 'kicked' | 'disabled';

export const LIST_TEXTS: Record<ListKind, { by: 'banned_by_name' | 'disabled_by_name'; noReason: string; button: string; empty: string; event: string }> = {
  banned: { by: 'banned_by_name', noReason: 'No reason', button: 'Unban', empty: 'No banned users', event: 'room-unban-user' },
  kicked: { by: 'banned_by_name', noReason: 'No reason', button: 'Unkick', empty: 'No kicked users', event: 'unkick-user' },
  disabled: { by: 'disabled_by_name', noReason: 'No reason given', button: 'Re-enable', empty: 'No disabled users', event: 'room-disable-user' },
};

export interface ListRow {
  userId: number | null;
  name: string;
  byLine: string;
  reason: string;
}

export function listRow(kind: ListKind, entry: unknown): ListRow {
  const record = (entry && typeof entry === 'object' ? entry : {}) as Record<string, unknown>;
  const texts = LIST_TEXTS[kind];
  const id = Number(record.user_id);
  return {
    userId: Number.isInteger(id) ? id : null,
    name: text(record.username),
    byLine: `By ${text(record[texts.by]) || 'Unknown'} · ${shortDate(record.created_at)}`,
    reason: text(record.reason) || texts.noReason,
  };
}

/** The undo event of a list row; null without a user id. */
export function undoEvent(kind: ListKind, code: string, userId: number | null): [string, Record<string, unknown>] | null {
  if (userId === null) return null;
  const payload: Record<string, unknown> = { userId, channelCode: code };
  if (kind === 'disabled') payload.remove = true;
  return [LIST_TEXTS[kind].event, payload];
}

const LOG_LABELS: Record<string, string> = {
  room_ban_user: 'banned',
  room_unban_user: 'unbanned',
  room_kick_user: 'kicked',
  unkick_user: 'unkicked',
  room_enable_user: 're-enabled',
  room_disable_user: 'disabled',
  assign_enforcer: 'made tanod',
  revoke_enforcer: 'removed tanod',
  assign_senior_enforcer: 'made kagawad',
  revoke_senior_enforcer: 'removed kagawad',
  room_voice_disable: 'disabled voice for',
  room_voice_enable: 're-enabled voice for',
  room_text_disable: 'disabled text for',
  room_text_enable: 're-enabled text for',
  room_camera_disable: 'disabled camera for',
  room_camera_enable: 're-enabled camera for',
};

export const logLabel = (action: unknown): string => {
  const name = text(action);
  return Object.hasOwn(LOG_LABELS, name) ? LOG_LABELS[name]! : name.replaceAll('_', ' ');
};

export interface LogRow {
  actor: string;
  label: string;
  target: string;
  when: string;
  reason: string | null;
}

function metadataOf(value: unknown): Record<string, unknown> | null {
  if (typeof value === 'string') {
    try {
      return metadataOf(JSON.parse(value));
    } catch {
      // Unreadable: no metadata.
      return null;
    }
  }
  return value && typeof value === 'object' ? (value as Record<string, unknown>) : null;
}

export function logRow(entry: unknown): LogRow {
  const record = (entry && typeof entry === 'object' ? entry : {}) as Record<string, unknown>;
  const reason = text(metadataOf(record.metadata)?.reason);
  return {
    actor: text(record.actor_name) || 'Unknown',
    label: logLabel(record.action),
    target: text(record.target_user_name),
    when: shortDate(record.created_at, true),
    reason: reason || null,
  };
}

/** The offset to ask next: the page's offset plus its entries. */
export const nextLogOffset = (offset: unknown, count: number): number => (Number(offset) > 0 ? Number(offset) : 0) + count;

export interface Encoding {
  type: string;
  name: string;
}

const EXTENSIONS: Record<string, string> = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp' };

/** A crop is encoded in the file's own type (JPEG when it has none) and named after it. */
export function cropEncoding(fileType: string): Encoding {
  const type = Object.hasOwn(EXTENSIONS, fileType) ? fileType : 'image/jpeg';
  return { type, name: `avatar.${EXTENSIONS[type]}` };
}

export const MIN_CROP = 20;

/** The square selection the crop starts with: centred, 0.72 of the shorter side. */
export function startSelection(width: number, height: number): { x: number; y: number; w: number; h: number } {
  const side = Math.round(Math.min(width, height) * 0.72);
  return { x: Math.round((width - side) / 2), y: Math.round((height - side) / 2), w: side, h: side };
}

/** The canvas scale that fits the image into 460 x 460 without enlarging it. */
export const fitScale = (width: number, height: number): number => Math.min(1, 460 / Math.max(width, 1), 460 / Math.max(height, 1));
