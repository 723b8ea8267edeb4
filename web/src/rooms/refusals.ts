// The texts of the refusal dialogs: banned, kicked, invisible, and the room limit.
import type { LimitRefusal } from './room-entry';

export type AccessDeniedKind = 'ban' | 'kick' | 'invisible';

export const ACCESS_DENIED_MS = 10_000;

const DENIED: Record<AccessDeniedKind, { icon: string; title: string }> = {
  invisible: { icon: '🕶️', title: 'You can\'t be in rooms while your status is Invisible.' },
  ban: { icon: '🔨', title: 'You have been banned from this room.' },
  kick: { icon: '🚪', title: 'You have been kicked from this room.' },
};

export function isAccessDeniedKind(kind: string): kind is AccessDeniedKind {
  return kind === 'ban' || kind === 'kick' || kind === 'invisible';
}

export interface AccessDeniedContent {
  icon: string;
  title: string;
  /** "# " + the room's name, or null when no room is named. */
  room: string | null;
  reason: string | null;
}

/** `roomName` is the room's name (the code when unknown), or null for no room line. */
export function accessDeniedContent(kind: AccessDeniedKind, roomName: string | null, reason?: unknown): AccessDeniedContent {
  const why = typeof reason === 'string' ? reason : '';
  return { ...DENIED[kind], room: roomName === null ? null : `# ${roomName}`, reason: why !== '' ? `Reason: ${why}` : null };
}

/** A line of text with bold parts. */
export type Segment = { text: string; bold?: boolean };

export interface LimitContent {
  title: string;
  icon: string;
  lines: [Segment[], Segment[]];
  /** The single current room that "Close & Open" leaves, or null (then only "OK"). */
  closeAndOpen: { code: string; name: string } | null;
}

export function roomLimitContent(refusal: LimitRefusal): LimitContent {
  const limit = String(refusal.roomLimit ?? '');
  const first: Segment[] = refusal.subTier
    ? [{ text: 'Your ' }, { text: refusal.subTier, bold: true }, { text: ` subscription allows ${limit} room(s) open at once.` }]
    : [{ text: `Without a color subscription you can only have ${limit} room open at a time.` }];
  const only = refusal.currentRooms.length === 1 ? refusal.currentRooms[0]! : null;
  const second: Segment[] = only
    ? [{ text: 'You need to close ' }, { text: `# ${only.name}`, bold: true }, { text: ' in order to open ' },
      { text: refusal.channelName ? `# ${refusal.channelName}` : 'this room', bold: true }, { text: '.' }]
    : [{ text: 'Close a room to open ' }, { text: `# ${refusal.channelName}`, bold: true }, { text: '.' }];
  return { title: 'Room Limit Reached', icon: '🚪', lines: [first, second], closeAndOpen: only };
}
