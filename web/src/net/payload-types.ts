// The shapes the socket events share: a server record as it arrives, an acknowledgement, and the
// small payloads many requests send.

/**
 * A server object as it arrives: each field may be missing or of any type, and the payload
 * itself may be missing; handlers check what they use.
 */
export type ServerRecord<Field extends string> = { [F in Field]?: unknown } | null | undefined;

/** An acknowledgement as the client reads it; a request's own answer type adds fields to it. */
export interface AckAnswer {
  success?: boolean;
  ok?: boolean;
  error?: string;
  [field: string]: unknown;
}

/** A message named by its conversation and id. */
export type MessageRef = 'channelCode' | 'messageId';

export type Code = { code: string };

/** What an event sent without a payload carries. */
export type NoPayload = undefined;
