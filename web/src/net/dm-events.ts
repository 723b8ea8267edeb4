// Direct messages: opening and closing them, buzzes, calls and the end-to-end keys.
import { anything, fields, filledText, listOf, maybe, nothing, text, userId, type DecodedEvents, type Decoder } from './decode-rules';
import type { AckAnswer, Code, NoPayload } from './payload-types';
import type { User } from './records';
import { classifyBackupAnswer, storedAnswer } from './key-backup-answers';

/** A conversation with messages that came while the user was away. */
export interface OfflineThread {
  code?: unknown;
  dm_target?: Partial<User> | null;
}

/** A usable public key of P-256, or none. */
export const publicJwk: Decoder<JsonWebKey | null> = (value) => {
  if (!value || typeof value !== 'object') return null;
  const jwk = value as JsonWebKey;
  return jwk.kty === 'EC' && jwk.crv === 'P-256' && typeof jwk.x === 'string' && typeof jwk.y === 'string' ? jwk : null;
};

/** A key the server holds, when it is a record at all; checked where it is used. */
const heldKey: Decoder<JsonWebKey | null> = (value) => (value && typeof value === 'object' ? (value as JsonWebKey) : null);

/** Server to client, decoded where they arrive. */
export const dmDecoders = {
  /** The partner read up to this message of the DM. */
  'dm-message-read': fields({ channelCode: filledText, messageId: anything }),
  'dm-buzz': fields({ channelCode: filledText, fromUserId: anything, fromUsername: maybe(text) }),
  'offline-dms': fields({ threads: listOf<OfflineThread>() }),
  /** A key answer names whose key it is: one for nobody answers no request. */
  'public-key-result': fields({ userId, jwk: publicJwk }),
  /** The key the server holds instead. */
  'public-key-conflict': fields({ existing: heldKey }),
  'public-key-published': nothing,
  /** The key backup was replaced from another device. */
  'e2e-key-sync': nothing,
  /** The key backup, none, or an answer that tells nothing: never dropped, since a dropped error would read as silence. */
  'encrypted-key-result': classifyBackupAnswer,
  'encrypted-key-stored': storedAnswer,
  /** A call signal is routed by its conversation, so one without any is for no call; its other fields are checked where it is routed. */
  'dm-call-signal': fields({ channelCode: filledText }),
  /** The partner's socket left the call's conversation: without both there is no call it ends. */
  'dm-call-gone': fields({ channelCode: filledText, fromSocketId: filledText }),
  /** Someone rang while the user's calls are off; the note says who when the name is known. */
  'dm-call-auto-declined': fields({ channelCode: maybe(text), fromUsername: maybe(filledText) }),
};

/** Server to client. */
export interface DmServerEvents extends DecodedEvents<typeof dmDecoders> {
  'dm-opened': { code?: unknown; id?: unknown; name?: unknown; is_dm?: unknown; dm_target?: Partial<User> | null; silent?: unknown } | null | undefined;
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
