// What the message display parts read from the window that shows them. The DM and room views pass one
// of these; everything but the document, the server and the user has a plain default.
import type { MarkupOptions } from '../markup/render-content';
import type { Message } from '../net/records';
import { nameColorOf } from '../util/colors';

export interface MessageViewOptions extends MarkupOptions {
  doc: Document;
  /** The signed-in user's `id`. */
  currentUserId: unknown;
  /** A name as the user sees it: a local nickname for the id, else the fallback. */
  displayNameOf?: (userId: unknown, fallback: string) => string;
  /** A room member's name colour, when the room knows the member. */
  memberColorOf?: (roomCode: string, userId: unknown) => string | null;
  /** A room member's entry in the room's member list. */
  roomMemberOf?: (roomCode: string, userId: unknown) => { online?: boolean } | null;
  /** The colour of a message's author; the message's name colour when not given. */
  authorColorOf?: (message: Message) => string;
}

export function displayName(options: MessageViewOptions, userId: unknown, fallback: string): string {
  return options.displayNameOf ? options.displayNameOf(userId, fallback) : fallback;
}

export function authorColor(options: MessageViewOptions, message: Message): string {
  return options.authorColorOf ? options.authorColorOf(message) : nameColorOf(message);
}
