// The shop's pay buttons while a purchase or gift is under way: one at a time, shown busy, and a
// redraw that came meanwhile made once it is free again. Beside them, the ids of the sends not yet
// answered, so that pressing again retries the same one.
import { newRequestId } from '../net/request-id';

export class PayButtons {
  /** A purchase or gift under way: the shop is not redrawn under it. */
  busy = false;
  /** A redraw that came while busy, made once the shop is free again. */
  private redrawOwed = false;

  constructor(private readonly redraw: () => void) {}

  /** Busy with `text` shown, or free again (null) with its `label` back. */
  set(button: HTMLButtonElement, text: string | null, label: Node[]): void {
    this.busy = text !== null;
    button.classList.toggle('svc-busy', this.busy);
    button.disabled = this.busy;
    if (text !== null) button.textContent = text;
    else button.replaceChildren(...label);
    if (!this.busy && this.redrawOwed) {
      this.redrawOwed = false;
      this.redraw();
    }
  }

  /** Whether a redraw must wait; it is then made once the button is free. */
  holdsRedraw(): boolean {
    if (this.busy) this.redrawOwed = true;
    return this.busy;
  }
}

/** The name of the card a pay button is on, for the confirmation. */
export const cardName = (button: HTMLElement): string =>
  button.closest('.svc-tier-card, .svc-crown-item, .svc-badge-card, .svc-id-card, .svc-highlight-card')
    ?.querySelector('.svc-tier-name, .svc-crown-name, .svc-badge-name, .svc-id-name')?.textContent || button.dataset.tier || '';

/** Purchases and room gifts not yet answered, by what they are: their request ids. */
export class UnansweredSends {
  private readonly ids = new Map<string, string>();

  has(key: string): boolean {
    return this.ids.has(key);
  }

  /** The request id of a send: the one still unanswered for the same thing, else a new one. */
  idFor(key: string): string {
    const kept = this.ids.get(key);
    if (kept) return kept;
    const id = newRequestId();
    this.ids.set(key, id);
    return id;
  }

  answered(key: string, requestId: string): void {
    if (this.ids.get(key) === requestId) this.ids.delete(key);
  }
}
