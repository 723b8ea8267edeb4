// The playlists' one-line status at the foot of the music panel: a new text replaces the last,
// and an error stays a little longer.
import { element } from '../ui/element';

export type FlashKind = 'info' | 'success' | 'error';

export class PlaylistFlash {
  private timer: number | null = null;

  constructor(private readonly panel: HTMLElement, private readonly win: Window) {}

  show(text: string, kind: FlashKind = 'info'): void {
    let el = this.panel.querySelector<HTMLElement>('.mpl-flash');
    if (!el) {
      el = element(this.panel.ownerDocument, 'div', { className: 'mpl-flash', attrs: { role: 'status' } });
      this.panel.append(el);
    }
    const shown = el;
    shown.textContent = text;
    shown.dataset.type = kind;
    shown.hidden = false;
    if (this.timer !== null) this.win.clearTimeout(this.timer);
    this.timer = this.win.setTimeout(() => { shown.hidden = true; }, kind === 'error' ? 3600 : 2400);
  }

  /** Shows a failed request's message; false, for the sheets that wait on the answer. */
  readonly failed = (error: unknown): false => {
    this.show(error instanceof Error ? error.message : String(error), 'error');
    return false;
  };
}
