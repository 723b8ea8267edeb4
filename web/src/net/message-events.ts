// Messages in rooms and DMs: history, sends, edits, reactions and the global announcements.
import { anything, fields, objectOf, text, type DecodedEvents } from './decode-rules';
import type { AckAnswer, ServerRecord } from './payload-types';
import type { Message } from './records';

/** A message sent to a room or DM: without its conversation's code or the message, none is shown. */
const postedMessage = fields({ channelCode: text, message: objectOf<Message>() });
/** An event about one message of a conversation; the views look the message up by its id. */
const aboutMessage = fields({ channelCode: text, messageId: anything });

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
};

/** Server to client. */
export interface MessageServerEvents extends DecodedEvents<typeof messageDecoders> {
  'link-preview-ready': ServerRecord<'messageId' | 'preview'>;
  /** The announcement, shown in every room. */
  'global-announcement': unknown;
  'global-announcement-rescinded': ServerRecord<'id'>;
}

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
