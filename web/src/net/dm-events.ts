// Direct messages: opening and closing them, buzzes, calls and the end-to-end keys.
import { anything, fields, filledText, listOf, maybe, text, type DecodedEvents } from './decode-rules';
import type { AckAnswer, Code, NoPayload, ServerRecord } from './payload-types';
import type { User } from './records';

/** A conversation with messages that came while the user was away. */
export interface OfflineThread {
  code?: unknown;
  dm_target?: Partial<User> | null;
}

/** Server to client, decoded where they arrive. */
export const dmDecoders = {
  /** The partner read up to this message of the DM. */
  'dm-message-read': fields({ channelCode: filledText, messageId: anything }),
  'dm-buzz': fields({ channelCode: filledText, fromUserId: anything, fromUsername: maybe(text) }),
  'offline-dms': fields({ threads: listOf<OfflineThread>() }),
};

/** Server to client. */
export interface DmServerEvents extends DecodedEvents<typeof dmDecoders> {
  'dm-call-signal': unknown;
  'dm-call-gone': ServerRecord<'channelCode' | 'fromSocketId'>;
  'dm-call-auto-declined': ServerRecord<'channelCode' | 'fromUsername'>;
  'dm-opened': { code?: unknown; id?: unknown; name?: unknown; is_dm?: unknown; dm_target?: Partial<User> | null; silent?: unknown } | null | undefined;
  /** The key backup; one without both fields means there is none. */
  'encrypted-key-result': ServerRecord<'encryptedKey' | 'salt'>;
  'encrypted-key-stored': unknown;
  'public-key-published': unknown;
  'public-key-conflict': ServerRecord<'existing'>;
  'public-key-result': ServerRecord<'userId' | 'jwk'>;
  /** The key backup was replaced from another device. */
  'e2e-key-sync': unknown;
}

/** Client to server. */
export interface DmClientEvents {
  'get-encrypted-key': NoPayload;
  'store-encrypted-key': { encryptedKey: string; salt: string };
  'publish-public-key': { jwk: JsonWebKey; force: boolean };
  'get-public-key': { userId: unknown };
  'start-dm': { targetUserId: unknown };
  'dm-window-open': Code;
  'dm-window-close': Code;
  'delete-dm': Code;
  'dm-buzz': Code;
  /** A call signal; the fields beyond these depend on its kind. */
  'dm-call-signal': { code: string; kind: string; callId: string | null; toSocketId: string | null; [field: string]: unknown };
  'dm-call-invite': { code: string; callId: string };
}

/** The requests answered by acknowledgement. */
export interface DmAckAnswers {
  'dm-buzz': AckAnswer;
  'dm-call-invite': AckAnswer;
}
