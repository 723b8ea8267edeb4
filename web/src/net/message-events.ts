// Messages in rooms and DMs: history, sends, edits, reactions and the global announcements.
import { anything, fields, filledText, key, maybe, objectOf, text, type DecodedEvents, type Decoder } from './decode-rules';
import type { AckAnswer } from './payload-types';
import type { Message } from './records';

/** A message sent to a room or DM: without its conversation's code or the message, none is shown. */
const postedMessage = fields({ channelCode: text, message: objectOf<Message>() });
/** An event about one message of a conversation; the views look the message up by its id. */
const aboutMessage = fields({ channelCode: text, messageId: anything });

type LinkPreviewRecord = NonNullable<Message['link_preview']>;

/** A link's preview: its fields that are texts; what is no record is none. */
const linkPreview: Decoder<LinkPreviewRecord | null> = (value) => {
  if (value === null || typeof value !== 'object') return null;
  const raw = value as Record<string, unknown>;
  const preview: LinkPreviewRecord = {};
  for (const name of ['url', 'title', 'description', 'image', 'siteName'] as const) {
    const field = raw[name];
    if (typeof field === 'string') preview[name] = field;
  }
  return preview;
};

/** Server to client, decoded where they arrive. */
export const messageDecoders = {
  'new-message': postedMessage,
  'whisper-message': postedMessage,
  /** A page of a conversation, with a room's staff, switches and restrictions. */
  'message-history': fields({
    channelCode: text, messages: anything, dmReadReceipts: anything, enforcers: anything, seniorEnforcers: anything, settings: anything, restrictions: anything,
  }),
  'message-edited': fields({ channelCode: text, messageId: anything, content: anything }),
  'message-deleted': aboutMessage,
  'reactions-updated': fields({ channelCode: text, messageId: anything, reactions: anything }),
  'message-pinned': aboutMessage,
  'message-unpinned': aboutMessage,
  'message-archived': aboutMessage,
  'message-unarchived': aboutMessage,
  /** A preview for no message shows nowhere. */
  'link-preview-ready': fields({ messageId: key, preview: linkPreview }),
  /** An announcement is shown only with a text to show. */
  'global-announcement': fields({ id: maybe(key), senderName: maybe(text), content: filledText, createdAt: maybe(key), bannerUrl: maybe(text) }),
  'global-announcement-rescinded': fields({ id: key }),
};

/** Server to client. */
export type MessageServerEvents = DecodedEvents<typeof messageDecoders>;

/** Client to server. */
export interface MessageClientEvents {
  'get-messages': { code: string; after?: number; before?: unknown; limit?: number };
  /** `clientMsgId`: the local id of the pending bubble, which a server may return on its echo. */
  'send-message': { code: string; content: string; replyTo?: unknown; clientMsgId?: string; encrypted?: true };
  'whisper-message': { code: string; targetUserId: unknown; content: string };
  'edit-message': { code: string; messageId: number; content: string };
  'delete-message': { code: string; messageId: unknown };
  'toggle-reaction': { code: string; messageId: unknown; emoji: string };
  'mark-read': { code: string; messageId: unknown };
  'get-active-announcements': Record<string, never>;
  'post-announcement': { message: string; bannerUrl?: string };
  'rescind-announcement': { id: unknown };
}

/** The requests answered by acknowledgement. */
export interface MessageAckAnswers {
  'edit-message': AckAnswer;
  'get-active-announcements': AckAnswer & { announcements?: unknown };
  'post-announcement': AckAnswer;
  'rescind-announcement': AckAnswer;
}
