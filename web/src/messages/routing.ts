// Which conversation view of this window a message event belongs to. Each rule is a pure
// decision over what the window knows; the DM and room views carry the decisions out.
import type { Channel, Message, User } from '../net/records';
import { sameId } from '../net/records';

/** A room's "get-messages" awaiting its answer: the whole history, or what came after a message. */
export type MessagesAsked = { kind: 'history' } | { kind: 'catch-up'; after: number };

/** What routing reads and updates of a shown room. */
export interface RoutedRoom {
  visible?: boolean;
  /** The requests not answered yet, in the order asked. */
  messagesAsked?: MessagesAsked[];
  /** A history of this entry has been drawn. */
  historyDrawn?: boolean;
}

/** What routing reads and updates of a shown DM (its paging fields). */
export interface RoutedDm {
  visible?: boolean;
  /** The channel whose first load is awaited. */
  pendingAutoShow: Channel | null;
  pendingLoadBefore: boolean;
  loadingHistory: boolean;
  noMoreHistory: boolean;
  oldestMsgId: Message['id'] | null;
  otherReadUpTo: number;
}

export interface RoutingWorld {
  channels: readonly Channel[];
  knownDmCodes: ReadonlySet<string>;
  currentUserId: unknown;
  room(code: string): RoutedRoom | undefined;
  dm(code: string): RoutedDm | undefined;
}

type Partner = Partial<User>;

interface MicGiftFx {
  code: string;
  giftId: unknown;
  emoji: unknown;
  iconUrl: unknown;
  name: unknown;
  fxAnimate: unknown;
  fxSize: unknown;
  fxConfetti: unknown;
  fxDuration: unknown;
}

type NewMessageTarget =
  | { kind: 'drop' }
  | { kind: 'room'; code: string; channel: Channel | null; message: Message }
  /** The DM view appends it, when shown (an own gift notice). */
  | { kind: 'dm-append'; code: string; channel: Channel | null; partner: Partner | null; message: Message }
  /** The server's echo of an own message: the pending bubble takes its id. */
  | { kind: 'dm-echo'; code: string; channel: Channel | null; partner: Partner | null; message: Message }
  /** The partner's message; `decrypt` when it may be an envelope. */
  | { kind: 'dm-receive'; code: string; channel: Channel | null; partner: Partner | null; message: Message; decrypt: boolean };

interface NewMessageRoute {
  /** A gift made on the microphone plays its effect first, wherever the message then goes. */
  micGift: MicGiftFx | null;
  target: NewMessageTarget;
}

const DROP = { kind: 'drop' } as const;

function codeOf(payload: unknown): string | null {
  const code = (payload as { channelCode?: unknown } | null)?.channelCode;
  return typeof code === 'string' && code !== '' ? code : null;
}

function messageOf(payload: unknown): Message | null {
  const message = (payload as { message?: unknown } | null)?.message;
  return message && typeof message === 'object' ? (message as Message) : null;
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** The effect of a room message that carries a mic gift, else null. */
export function micGiftOf(code: string, m: Message): MicGiftFx | null {
  if (!m.mic_gift) return null;
  return {
    code, giftId: m.giftId, emoji: m.emoji, iconUrl: m.iconUrl, name: m.name,
    fxAnimate: m.fxAnimate, fxSize: m.fxSize, fxConfetti: m.fxConfetti, fxDuration: m.fxDuration,
  };
}

/** The partner of a DM known only by its code: the message's `dm_target`, else its author unless that is the user. */
function partnerFromMessage(m: Message, currentUserId: unknown): Partner | null {
  const target = m.dm_target;
  if (target && typeof target === 'object') return target as Partner;
  if (sameId(m.user_id, currentUserId)) return null;
  return { id: m.user_id, username: m.username, avatar: m.avatar as string | undefined };
}

/** "new-message". */
export function routeNewMessage(payload: unknown, world: RoutingWorld): NewMessageRoute {
  const code = codeOf(payload);
  const m = messageOf(payload);
  if (!code || !m) return { micGift: null, target: DROP };
  const micGift = micGiftOf(code, m);
  const channel = world.channels.find((c) => c.code === code) ?? null;
  let partner: Partner | null;
  if (channel) {
    if (!channel.is_dm) return { micGift, target: { kind: 'room', code, channel, message: m } };
    partner = channel.dm_target ?? null;
  } else if (world.room(code)) {
    return { micGift, target: { kind: 'room', code, channel: null, message: m } };
  } else if (world.knownDmCodes.has(code)) {
    partner = partnerFromMessage(m, world.currentUserId);
    if (!partner) return { micGift, target: DROP };
  } else {
    return { micGift, target: DROP };
  }
  const own = sameId(m.user_id, world.currentUserId);
  const dm = { code, channel, partner, message: m };
  if (m.system && m.gift_event) {
    if (!own) return { micGift, target: { kind: 'dm-receive', ...dm, decrypt: false } };
    return { micGift, target: world.dm(code)?.visible ? { kind: 'dm-append', ...dm } : DROP };
  }
  if (own) return { micGift, target: { kind: 'dm-echo', ...dm } };
  if (m.system) return { micGift, target: DROP };
  return { micGift, target: { kind: 'dm-receive', ...dm, decrypt: true } };
}

/** "whisper-message": only to a room this window knows. */
export function routeWhisper(payload: unknown, world: RoutingWorld): NewMessageTarget {
  const code = codeOf(payload);
  const m = messageOf(payload);
  const channel = code ? world.channels.find((c) => c.code === code) : undefined;
  if (!code || !m || !channel || channel.is_dm) return DROP;
  return { kind: 'room', code, channel, message: m };
}

export interface RoomRestriction {
  voice: boolean;
  text: boolean;
  camera: boolean;
}

type HistoryStep =
  | { kind: 'dm-first-load'; code: string; channel: Channel; messages: Message[]; buzz: { fromId: string; fromName: string } | null }
  /** Older DM messages; the view removes its loading line, then prepends them (none: nothing more). */
  | { kind: 'dm-older'; code: string; messages: Message[] }
  | { kind: 'room-staff'; code: string; enforcers?: unknown[]; seniorEnforcers?: unknown[] }
  | { kind: 'room-settings'; code: string; settings: Record<string, unknown> }
  | { kind: 'room-restrictions'; code: string; restrictions: Map<number, RoomRestriction> }
  | { kind: 'room-catch-up'; code: string; messages: Message[] }
  | { kind: 'room-history'; code: string; messages: Message[] };

/** A DM pop-out that a buzz opened replays the buzz once, with its first history. */
export interface BuzzReplay {
  code: string;
  fromId: string;
  fromName: string;
  done: boolean;
}

export const OLDER_PAGE = 50;

const listOf = (value: unknown): Message[] => (Array.isArray(value) ? (value as Message[]) : []);

/** "message-history": updates the DM's paging fields here and lists what the views do. */
export function routeMessageHistory(payload: unknown, world: RoutingWorld, buzz: BuzzReplay | null = null): HistoryStep[] {
  const code = codeOf(payload);
  if (!code) return [];
  const answer = payload as Record<string, unknown>;
  const dm = world.dm(code);
  if (dm) {
    const readUpTo = Number((answer.dmReadReceipts as { otherReadUpTo?: unknown } | null | undefined)?.otherReadUpTo);
    if (answer.dmReadReceipts && Number.isFinite(readUpTo)) dm.otherReadUpTo = readUpTo;
    if (dm.pendingAutoShow) {
      const channel = dm.pendingAutoShow;
      if (channel.code !== code) return [];
      dm.pendingAutoShow = null;
      let replay: { fromId: string; fromName: string } | null = null;
      if (buzz && !buzz.done && buzz.code === code) {
        buzz.done = true;
        replay = { fromId: buzz.fromId, fromName: buzz.fromName };
      }
      return [{ kind: 'dm-first-load', code, channel, messages: listOf(answer.messages), buzz: replay }];
    }
    if (dm.pendingLoadBefore) {
      dm.pendingLoadBefore = false;
      dm.loadingHistory = false;
      const messages = listOf(answer.messages);
      if (messages.length < OLDER_PAGE) dm.noMoreHistory = true;
      if (messages.length) dm.oldestMsgId = messages[0]!.id;
      return [{ kind: 'dm-older', code, messages }];
    }
    return [];
  }
  const room = world.room(code);
  if (!room) return [];
  const steps: HistoryStep[] = [];
  const enforcers = Array.isArray(answer.enforcers) ? answer.enforcers : undefined;
  const seniorEnforcers = Array.isArray(answer.seniorEnforcers) ? answer.seniorEnforcers : undefined;
  if (enforcers || seniorEnforcers) steps.push({ kind: 'room-staff', code, enforcers, seniorEnforcers });
  if (answer.settings && typeof answer.settings === 'object') {
    steps.push({ kind: 'room-settings', code, settings: answer.settings as Record<string, unknown> });
  }
  if (Array.isArray(answer.restrictions)) {
    const restrictions = new Map<number, RoomRestriction>();
    for (const entry of answer.restrictions as Array<Record<string, unknown>>) {
      const userId = Number(entry?.user_id);
      if (!Number.isFinite(userId)) continue;
      restrictions.set(userId, { voice: !!entry.voice_disabled, text: !!entry.text_disabled, camera: !!entry.camera_disabled });
    }
    steps.push({ kind: 'room-restrictions', code, restrictions });
  }
  if (Array.isArray(answer.messages) && room.messagesAsked) {
    const messages = listOf(answer.messages);
    const asked = takeAnswered(room.messagesAsked, messages);
    if (asked?.kind === 'catch-up') steps.push({ kind: 'room-catch-up', code, messages });
    else if (asked) {
      room.historyDrawn = true;
      steps.push({ kind: 'room-history', code, messages });
    }
  }
  return steps;
}

/**
 * Which awaited request an answer of messages answers; it leaves the list. The answer does not
 * name its request and answers may come out of order, so it is told by what it holds: a catch-up
 * answer holds only messages after its cursor. Any other answer is a history. Taking a history
 * for a catch-up only merges it into the list; the reverse would throw the shown lines away.
 */
export function takeAnswered(asked: MessagesAsked[], messages: readonly Message[]): MessagesAsked | null {
  const after = (cursor: number): boolean => messages.every((m) => Number(m?.id) > cursor);
  let index = asked.findIndex((request) => request.kind === 'catch-up' && after(request.after));
  if (index < 0) index = asked.findIndex((request) => request.kind === 'history');
  if (index < 0) index = asked.length ? 0 : -1;
  return index < 0 ? null : asked.splice(index, 1)[0]!;
}

/** "dm-message-read": raises the DM's read mark; true when the "Seen" mark needs a refresh. */
export function routeReadReceipt(payload: unknown, world: RoutingWorld): boolean {
  const code = codeOf(payload);
  const dm = code ? world.dm(code) : undefined;
  const messageId = Number((payload as { messageId?: unknown } | null)?.messageId);
  if (!dm || !Number.isFinite(messageId) || messageId <= dm.otherReadUpTo) return false;
  dm.otherReadUpTo = messageId;
  return true;
}

export type ShownMessageEvent =
  | 'message-edited' | 'message-deleted' | 'reactions-updated'
  | 'message-pinned' | 'message-unpinned' | 'message-archived' | 'message-unarchived';

interface ShownTarget {
  view: 'dm' | 'room';
  code: string;
  messageId: unknown;
}

/**
 * The shown view that an event about one message updates, or null. Edits and deletions look at
 * a visible DM first, reactions at a visible room first; pin and archive marks exist in rooms only.
 */
export function shownTargetOf(event: ShownMessageEvent, payload: unknown, world: RoutingWorld): ShownTarget | null {
  const code = codeOf(payload);
  const fields = (payload ?? {}) as { messageId?: unknown; content?: unknown };
  if (!code || !present(fields.messageId)) return null;
  if (event === 'message-edited' && (fields.content === undefined || fields.content === null)) return null;
  const dmShown = !!world.dm(code)?.visible;
  const roomShown = !!world.room(code)?.visible;
  const order: Array<'dm' | 'room'> = event === 'message-edited' || event === 'message-deleted'
    ? ['dm', 'room']
    : event === 'reactions-updated' ? ['room', 'dm'] : ['room'];
  const view = order.find((v) => (v === 'dm' ? dmShown : roomShown));
  return view ? { view, code, messageId: fields.messageId } : null;
}
