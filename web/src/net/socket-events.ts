// The socket events, by name: what the server sends and what the client sends, with their
// payloads, assembled from each feature area's own list. Handlers and emits take only these
// names, so a misspelt event does not compile. The transport's own events (connect, disconnect,
// reconnects) are the realtime client's alone.
import type { Disposer } from '../util/disposable';
import type { Decoder } from './decode-rules';
import { adminDecoders, type AdminAckAnswers, type AdminClientEvents, type AdminServerEvents } from './admin-events';
import { dmDecoders, type DmAckAnswers, type DmClientEvents, type DmServerEvents } from './dm-events';
import { gameDecoders, type GameAckAnswers, type GameClientEvents, type GameServerEvents } from './game-events';
import { messageDecoders, type MessageAckAnswers, type MessageClientEvents, type MessageServerEvents } from './message-events';
import { peopleDecoders, type PeopleClientEvents, type PeopleServerEvents } from './people-events';
import { remoteControlDecoders, type RemoteControlAckAnswers, type RemoteControlClientEvents, type RemoteControlServerEvents } from './remote-control-events';
import { roomDecoders, type RoomAckAnswers, type RoomClientEvents, type RoomServerEvents } from './room-events';
import { sessionDecoders, type SessionAckAnswers, type SessionClientEvents, type SessionServerEvents } from './session-events';
import { streamDecoders, type StreamClientEvents, type StreamServerEvents } from './stream-events';
import { voiceDecoders, type VoiceAckAnswers, type VoiceClientEvents, type VoiceServerEvents } from './voice-events';
import { walletDecoders, type WalletAckAnswers, type WalletClientEvents, type WalletServerEvents } from './wallet-events';
import type { NoPayload } from './payload-types';

export type { AckAnswer, ServerRecord } from './payload-types';
export type { RoleFields } from './admin-events';

/** Server to client. `unknown` where the handler checks the whole payload itself. */
export interface ServerEvents extends SessionServerEvents, PeopleServerEvents, RoomServerEvents, MessageServerEvents,
  DmServerEvents, VoiceServerEvents, StreamServerEvents, RemoteControlServerEvents, GameServerEvents, WalletServerEvents, AdminServerEvents {}

/** The decoders of the events decoded where they arrive; the others reach handlers as they came. */
export const SERVER_EVENT_DECODERS = {
  ...messageDecoders,
  ...peopleDecoders,
  ...roomDecoders,
  ...dmDecoders,
  ...adminDecoders,
  ...gameDecoders,
  ...voiceDecoders,
  ...streamDecoders,
  ...remoteControlDecoders,
  ...walletDecoders,
  ...sessionDecoders,
} satisfies { [E in keyof ServerEvents]?: Decoder<ServerEvents[E]> };

/** The events whose handlers get a decoded payload. */
export type DecodedEvent = keyof typeof SERVER_EVENT_DECODERS;
/** The payloads as the socket itself delivers them: a decoded event's is not checked yet. */
export type RawServerEvents = { [E in ServerEvent]: E extends DecodedEvent ? unknown : ServerEvents[E] };

/** Client to server; `undefined` for an event sent without a payload. */
export interface ClientEvents extends SessionClientEvents, PeopleClientEvents, RoomClientEvents, MessageClientEvents,
  DmClientEvents, VoiceClientEvents, StreamClientEvents, RemoteControlClientEvents, GameClientEvents, WalletClientEvents, AdminClientEvents {}

/** The requests the server answers by acknowledgement, with the answer where fields of it are read. */
export interface AckAnswers extends SessionAckAnswers, RoomAckAnswers, MessageAckAnswers, DmAckAnswers,
  VoiceAckAnswers, RemoteControlAckAnswers, GameAckAnswers, WalletAckAnswers, AdminAckAnswers {}

export type ServerEvent = keyof ServerEvents;
export type ClientEvent = keyof ClientEvents;
export type AckEvent = keyof AckAnswers & ClientEvent;
/** The events sent without a payload. */
export type BareEvent = { [E in ClientEvent]: ClientEvents[E] extends NoPayload ? E : never }[ClientEvent];
/** The events sent with a payload. */
export type PayloadEvent = Exclude<ClientEvent, BareEvent>;

export type ServerHandler<E extends ServerEvent> = (payload: ServerEvents[E]) => void;
/** A listener on the socket itself, which sees the payload before it is decoded. */
export type RawServerHandler<E extends ServerEvent> = (payload: RawServerEvents[E]) => void;
/** The payload part of a send: nothing for an event without a payload. */
export type EmitArgs<E extends ClientEvent> = ClientEvents[E] extends NoPayload ? [] : [payload: ClientEvents[E]];
/** One event to send, with its payload. */
export type OutgoingEvent = { [E in ClientEvent]: [event: E, ...payload: EmitArgs<E>] }[ClientEvent];
export type AckAnswerOf<E extends AckEvent> = AckAnswers[E];

/** Registers a handler on every socket of the window; the disposer removes it. */
export type AddSocketHandler = <E extends ServerEvent>(event: E, handler: ServerHandler<E>) => Disposer;

/** Sends one event. */
export interface Emit {
  <E extends ClientEvent>(event: E, ...payload: EmitArgs<E>): void;
  (...event: OutgoingEvent): void;
}

/** Sends one event that has a payload. */
export type EmitPayload = <E extends PayloadEvent>(event: E, payload: ClientEvents[E]) => void;

/** Sends a request and waits for its acknowledgement. */
export type EmitAck = <E extends AckEvent>(event: E, payload: ClientEvents[E], timeoutMs?: number) => Promise<AckAnswerOf<E>>;
