// Reactions on room messages: the quick-reaction popup that toggles one, and the row under a
// message redrawn when the server sends its reactions.
import { renderReactions, type Reaction } from '../../messages/reactions';
import { openQuickReactions } from './message-menu';
import { PopupSlot } from './popup';
import { emitTo, numericId, type RoomChatDeps } from './room-chat-deps';
import type { RoomLists } from './room-lists';

export class RoomReactions {
  private readonly slot: PopupSlot;

  constructor(private readonly deps: RoomChatDeps, private readonly lists: RoomLists) {
    this.slot = new PopupSlot(deps.clock);
  }

  /** Eight quick reactions next to `anchor`; a choice sends "toggle-reaction". */
  open(anchor: HTMLElement, code: string, messageId: unknown): void {
    openQuickReactions(this.slot, anchor, (emoji) => {
      emitTo(this.deps, 'toggle-reaction', { code, messageId: numericId(messageId), emoji });
    }, this.deps.topZ);
  }

  close(): void {
    this.slot.close();
  }

  /** "reactions-updated": the message's row as the server has it; whispers take none. */
  update(code: string, messageId: unknown, reactions: Reaction[]): void {
    const el = this.lists.listOf(code)?.messageElement(messageId);
    const body = el?.querySelector('.message-body');
    if (!el || !body || el.classList.contains('whisper-message')) return;
    body.querySelector(':scope > .reactions-row')?.remove();
    const row = renderReactions(reactions, this.lists.viewOptions(), code);
    if (row) body.append(row);
  }
}
