// A press held down on a drawn view: redrawing the view before the release would take the pressed
// control away, and its click with it.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

export class HeldPress {
  private held = false;
  private readonly store = new DisposableStore();

  constructor(doc: Document) {
    for (const end of ['pointerup', 'pointercancel'] as const) this.store.add(listenDom(doc, end, () => this.release()));
    // A release outside a window that lost the focus never reaches it.
    if (doc.defaultView) this.store.add(listenDom(doc.defaultView, 'blur', () => this.release()));
  }

  /** Presses that begin on `view` count. */
  watch(view: HTMLElement): Disposer {
    return listenDom(view, 'pointerdown', () => {
      this.held = true;
    });
  }

  get isHeld(): boolean {
    return this.held;
  }

  release(): void {
    this.held = false;
  }

  dispose(): void {
    this.store.dispose();
  }
}
