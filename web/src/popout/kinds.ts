// Pop-out windows by kind: their labels, page URLs, titles and sizes. A label is derived from the
// kind and code, so one window of a kind exists per conversation, room, user or tool.

export interface PopoutSize {
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
}

/** What a caller of `openPopout` gets when it names no size. */
export const DEFAULT_POPOUT_SIZE: PopoutSize = { width: 380, height: 560, minWidth: 320, minHeight: 400 };

const size = (width: number, height: number, minWidth: number, minHeight: number): PopoutSize => ({ width, height, minWidth, minHeight });

/** The kinds whose size does not depend on the screen. */
export const FIXED_SIZES = {
  dm: size(380, 560, 320, 400),
  room: size(716, 672, 715, 600),
  rooms: size(700, 640, 700, 420),
  roominvite: size(404, 232, 404, 232),
  connections: size(440, 600, 380, 440),
  addfriend: size(400, 520, 340, 400),
  leaderboard: size(720, 640, 600, 460),
  wallet: size(440, 660, 400, 480),
  settings: size(860, 640, 680, 460),
  editprofile: size(420, 660, 380, 520),
  profile: size(360, 580, 320, 480),
  services: size(860, 700, 680, 500),
  gift: size(460, 600, 380, 460),
  members: size(860, 720, 680, 480),
  subscriptions: size(760, 680, 560, 440),
  auditlogs: size(900, 720, 640, 460),
  cam: size(360, 300, 240, 180),
  screen: size(336, 288, 240, 180),
  viewers: size(224, 320, 224, 150),
  dmcall: size(560, 460, 360, 320),
} as const satisfies Record<string, PopoutSize>;

/** Tool windows whose title is fixed. */
export const TOOL_TITLES = {
  rooms: 'Available Rooms',
  connections: 'My Connections',
  addfriend: 'Add Friend',
  leaderboard: 'Leaderboard',
  wallet: 'QN Coins',
  settings: 'Settings',
  editprofile: 'Edit Profile',
  members: 'All Members',
  subscriptions: 'Subscriptions',
  auditlogs: 'Audit Logs',
} as const;

export type ToolKind = keyof typeof TOOL_TITLES;

/** The code of windows that have none of their own. */
export const SELF_CODE = 'self';

export interface ScreenSize {
  width: number;
  height: number;
}

/** Assumed where the web view reports no screen size. */
export const FALLBACK_SCREEN: ScreenSize = { width: 1280, height: 800 };

const clamp = (value: number, low: number, high: number): number => Math.max(low, Math.min(high, value));

/** The screen's available size, or the fallback where it is unknown. */
export function availableScreen(screen: { availWidth?: number; availHeight?: number } | null | undefined): ScreenSize {
  const width = Number(screen?.availWidth);
  const height = Number(screen?.availHeight);
  return width > 0 && height > 0 ? { width, height } : FALLBACK_SCREEN;
}

/** Karaoke: 620×760, each at most the screen less 32, at least 380×400. */
export function karaokeSize(screen: ScreenSize): PopoutSize {
  return size(clamp(screen.width - 32, 380, 620), clamp(screen.height - 32, 400, 760), 380, 400);
}

/** Name That Tune and Trivia: 460×560, each at most the screen less 32, at least 380×400. */
export function gameSize(screen: ScreenSize): PopoutSize {
  return size(clamp(screen.width - 32, 380, 460), clamp(screen.height - 32, 400, 560), 380, 400);
}

/** Music: height 420 (at most the screen less 40, at least 380); width 560 (likewise, at least the height). */
export function musicSize(screen: ScreenSize): PopoutSize {
  const height = clamp(screen.height - 40, 380, 420);
  return size(clamp(screen.width - 40, height, 560), height, 300, 380);
}

/** The code with every character outside A–Z, a–z, 0–9, "_" and "-" made "_". */
export function cleanCode(code: unknown): string {
  return String(code ?? '').replace(/[^A-Za-z0-9_-]/g, '_');
}

/** kind + "-" + the cleaned code. */
export function popoutLabel(kind: string, code: unknown): string {
  return `${kind}-${cleanCode(code)}`;
}

/** Camera and screen windows: one per room and streaming user (the id is not cleaned). */
export function streamLabel(kind: 'cam' | 'screen', roomCode: string, userId: unknown): string {
  return `${popoutLabel(kind, roomCode)}-${String(userId)}`;
}

export type InviteMode = 'invite' | 'ping';

/** "roominvite-" + mode + "-" + the cleaned invitation id (invite) or room code (ping). */
export function roomInviteLabel(mode: InviteMode, idOrCode: unknown): string {
  return `roominvite-${mode}-${cleanCode(idOrCode)}`;
}

export function toastLabel(nowMs: number, counter: number): string {
  return `toast-${nowMs}-${counter}`;
}

/** The video site's watch window of a room; the time keeps a new one from meeting an old one. */
export function watchWindowLabel(roomCode: string, nowMs: number): string {
  return `${popoutLabel('ytwatch', roomCode)}-${nowMs.toString(36)}`;
}

type QueryValue = string | number | null | undefined;

/** "&name=value" for each pair, URL-encoded; pairs whose value is null or undefined are left out. */
export function extraQuery(pairs: Array<[string, QueryValue]>): string {
  return pairs
    .filter(([, value]) => value !== null && value !== undefined)
    .map(([name, value]) => `&${name}=${encodeURIComponent(String(value))}`)
    .join('');
}

/** A value when given (neither empty nor missing), else undefined, for queries that carry only what is given. */
export function given(value: QueryValue): QueryValue {
  return value === '' || value === null || value === undefined ? undefined : value;
}

/** The application page of a pop-out. */
export function popoutUrl(kind: string, code: unknown, extra = ''): string {
  return `index.html?popout=${kind}&code=${encodeURIComponent(String(code ?? ''))}${extra}`;
}

export interface Buzz {
  fromUserId?: unknown;
  fromUsername?: unknown;
}

/** The query of a DM window that opens because of a buzz. */
export function buzzQuery(buzz: Buzz | null | undefined): string {
  if (!buzz || buzz.fromUserId === undefined || buzz.fromUserId === null || buzz.fromUserId === '') return '';
  return `&buzz=1${extraQuery([['buzzFrom', String(buzz.fromUserId)], ['buzzUser', typeof buzz.fromUsername === 'string' ? buzz.fromUsername : '']])}`;
}

const GIFT_TITLES: Record<string, string> = {
  color: 'Gift a Color',
  badge: 'Gift a Badge',
  crown: 'Gift a Crown',
  highlight: 'Gift a Highlight',
};

export function giftTitle(kind: string): string {
  return GIFT_TITLES[kind] ?? 'Send a Gift';
}

/** "<base> — <room name>" when the room's name is known. */
export function withRoomName(base: string, roomName: string | null | undefined): string {
  return roomName ? `${base} — ${roomName}` : base;
}
