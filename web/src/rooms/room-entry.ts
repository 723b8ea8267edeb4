// Entering a room: whether the attempt may start, and the handshake with the server. Each wait
// listens only for its own room and ends on its first answer or after 8 s; late answers are ignored.
import { isPrivateRoom, type Channel, type User } from '../net/records';
import type { Clock } from '../util/clock';
import type { LimitRefusal } from '../net/room-events';
import type { AddSocketHandler, EmitPayload } from '../net/socket-events';
import type { Disposer } from '../util/disposable';

export type { LimitRefusal };

const ENTRY_WAIT_MS = 8000;

/** What `openRoom` does with a room, before any message to the server. */
type OpenDecision =
  | 'unknown' // no such room: a pop-out of it closes
  | 'invisible' // the refusal dialog
  | 'private' // not a member of a private room: a pop-out of it closes, no dialog
  | 'front' // already shown: brought to front
  | 'offline' // no connection: a pop-out of it closes
  | 'join' // "join-channel" first
  | 'enter'; // a member: straight to the entry wait

export function openDecision(channel: Channel | null, user: User | null, visible: boolean, connected: boolean): OpenDecision {
  if (!channel) return 'unknown';
  if (user?.status === 'invisible' && user.isAdmin !== true) return 'invisible';
  if (isPrivateRoom(channel) && !isMember(channel)) return 'private';
  if (visible) return 'front';
  if (!connected) return 'offline';
  return isMember(channel) ? 'enter' : 'join';
}

function isMember(channel: Pick<Channel, 'is_member'>): boolean {
  const flag = channel.is_member as unknown;
  return flag === true || flag === 1 || flag === '1';
}

/** The socket as the handshake sees it. */
interface EntrySocket {
  on: AddSocketHandler;
  emit: EmitPayload;
}

export type EntryOutcome =
  | { kind: 'entered'; users: unknown[] }
  | { kind: 'limit'; refusal: LimitRefusal }
  | { kind: 'timeout'; stage: 'join' | 'entry' };

/** The answers of the entry waits, each naming its room. */
type EntryAnswers = {
  'channel-joined': { code: string };
  'room-modal-online-users': { channelCode: string; users: unknown[] };
  'room-join-limit-reached': LimitRefusal;
};
type Answer = { [E in keyof EntryAnswers]: { event: E; payload: EntryAnswers[E] } }[keyof EntryAnswers];

const roomOf = (answer: Answer): string => (answer.event === 'channel-joined' ? answer.payload.code : answer.payload.channelCode);

/** Listens to `events`, sends `request`, and settles with the first answer for room `code`, or null after `ms`. */
function awaitAnswer(socket: EntrySocket, clock: Clock, events: ReadonlyArray<keyof EntryAnswers>, code: string,
  request: () => void, ms = ENTRY_WAIT_MS): Promise<Answer | null> {
  return new Promise((resolve) => {
    const listeners: Disposer[] = [];
    let timer: unknown = null;
    const finish = (answer: Answer | null): void => {
      for (const dispose of listeners.splice(0)) dispose();
      if (timer !== null) clock.clearTimeout(timer);
      timer = null;
      resolve(answer);
    };
    const take = (answer: Answer): void => {
      if (roomOf(answer) === code) finish(answer);
    };
    for (const event of events) listeners.push(socket.on(event, (payload) => take({ event, payload } as Answer)));
    timer = clock.setTimeout(() => finish(null), ms);
    request();
  });
}

/**
 * The handshake: "join-channel" unless already a member (answered by "channel-joined"), then
 * "request-online-users" (answered by the member list, or the room limit refusal).
 */
export async function runEntry(opts: { socket: EntrySocket; clock: Clock; code: string; member: boolean; joined(): void }): Promise<EntryOutcome> {
  const { socket, clock, code } = opts;
  if (!opts.member) {
    const joined = await awaitAnswer(socket, clock, ['channel-joined'], code,
      () => socket.emit('join-channel', { code }));
    if (!joined) return { kind: 'timeout', stage: 'join' };
    opts.joined();
  }
  const answer = await awaitAnswer(socket, clock, ['room-modal-online-users', 'room-join-limit-reached'], code,
    () => socket.emit('request-online-users', { code }));
  if (!answer) return { kind: 'timeout', stage: 'entry' };
  if (answer.event === 'room-join-limit-reached') return { kind: 'limit', refusal: answer.payload };
  if (answer.event === 'room-modal-online-users') return { kind: 'entered', users: answer.payload.users };
  return { kind: 'timeout', stage: 'entry' };
}
