// Decisions over the ids shown in a DM list: which pending bubble an own echo confirms, where the
// "Seen" mark goes, and which message paging continues from.

/** Local ids of bubbles not yet confirmed by the server. */
export const SENDING_PREFIX = 'sending-';
export const SENT_FILE_PREFIX = 'sent-file-';
export const BUZZ_PREFIX = 'buzz-';

export function isPendingId(id: string): boolean {
  return id.startsWith(SENDING_PREFIX) || id.startsWith(SENT_FILE_PREFIX);
}

/** A server id: all digits. */
export function isServerId(id: unknown): boolean {
  return /^\d+$/.test(String(id ?? ''));
}

interface PendingBubble {
  id: string;
  /** The text the bubble was sent with. */
  raw: string;
}

type EchoMatch = { kind: 'confirm'; pendingId: string } | { kind: 'append' };

/**
 * The server's echo of an own message. When the server returns the bubble's own id
 * (`clientMsgId`), that bubble is confirmed, or none when it was another window's. Otherwise the
 * oldest pending bubble sent with the same content is; an envelope cannot be compared, so it
 * confirms the oldest pending one. Anything else was sent from another device (or another
 * window) and is shown as a new message.
 */
export function matchOwnEcho(pending: readonly PendingBubble[], content: unknown, isEnvelope: boolean, clientMsgId?: unknown): EchoMatch {
  const candidates = pending.filter((bubble) => isPendingId(bubble.id));
  if (typeof clientMsgId === 'string' && clientMsgId !== '') {
    const own = candidates.find((bubble) => bubble.id === clientMsgId);
    return own ? { kind: 'confirm', pendingId: own.id } : { kind: 'append' };
  }
  const same = candidates.find((bubble) => typeof content === 'string' && bubble.raw === content);
  if (same) return { kind: 'confirm', pendingId: same.id };
  if (isEnvelope && candidates.length) return { kind: 'confirm', pendingId: candidates[0]!.id };
  return { kind: 'append' };
}

/** The id of the newest own bubble the partner has read (its id at most `otherReadUpTo`), or null. */
export function seenTargetId(ownIds: readonly string[], otherReadUpTo: number): string | null {
  let target: string | null = null;
  for (const id of ownIds) {
    if (isServerId(id) && Number(id) <= otherReadUpTo) target = id;
  }
  return target;
}

/**
 * The id paging continues from: the oldest server id still shown. After the cap dropped the top
 * of the list, that is the oldest survivor, so the next page fetches what was dropped.
 */
export function oldestShownId(ids: readonly string[]): number | null {
  for (const id of ids) {
    if (isServerId(id)) return Number(id);
  }
  return null;
}

/** How many list elements go from the top so that at most `cap` stay. */
export function overCap(count: number, cap: number): number {
  return Math.max(0, count - cap);
}
