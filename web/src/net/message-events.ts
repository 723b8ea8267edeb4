// Messages in rooms and DMs: history, sends, edits, reactions and the global announcements.
import type { AckAnswer, MessageRef, ServerRecord } from './payload-types';

/** Server to client. */
export interface MessageServerEvents {
  'new-message': ServerRecord<'channelCode' | 'message'>;
  'whisper-message': ServerRecord<'channelCode' | 'message'>;
  'message-history': ServerRecord<'channelCode' | 'messages' | 'dmReadReceipts' | 'enforcers' | 'seniorEnforcers' | 'settings' | 'restrictions'>;
  'message-edited': ServerRecord<MessageRef | 'content'>;
  'message-deleted': ServerRecord<MessageRef>;
  'reactions-updated': ServerRecord<MessageRef | 'reactions'>;
  'message-pinned': ServerRecord<MessageRef>;
  'message-unpinned': ServerRecord<MessageRef>;
  'message-archived': ServerRecord<MessageRef>;
  'message-unarchived': ServerRecord<MessageRef>;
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
