// The Terms of Use: a modal that must be read to its end before "I Agree & Continue" works, and
// the only way to tick the registration's terms box.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { progressWidth, readingFraction, readToEnd } from './rules';

interface TermsDeps {
  doc: Document;
  /** Opens the server's community guidelines in the system browser. */
  openGuidelines(): void;
}

export class TermsModal {
  termsReadToEnd = false;
  termsAgreed = false;

  constructor(private readonly deps: TermsDeps) {}

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.deps.doc.getElementById(id) as T | null;
  }

  isOpen(): boolean {
    return !!this.el('tou-modal')?.classList.contains('is-open');
  }

  open(): void {
    const modal = this.el('tou-modal');
    if (!modal) return;
    modal.classList.add('is-open');
    modal.setAttribute('aria-hidden', 'false');
    const next = this.deps.doc.defaultView?.requestAnimationFrame?.bind(this.deps.doc.defaultView) ?? ((fn: () => void) => setTimeout(fn, 0));
    next(() => {
      const body = this.el('tou-modal-body');
      if (body) body.scrollTop = 0;
      this.updateProgress();
      body?.focus();
    });
  }

  close(): void {
    const modal = this.el('tou-modal');
    modal?.classList.remove('is-open');
    modal?.setAttribute('aria-hidden', 'true');
  }

  updateProgress(): void {
    const body = this.el('tou-modal-body');
    if (!body) return;
    const { scrollTop, scrollHeight, clientHeight } = body;
    const bar = this.el('tou-modal-progress-bar');
    if (bar) bar.style.width = progressWidth(readingFraction(scrollTop, scrollHeight, clientHeight));
    if (this.termsReadToEnd || !readToEnd(scrollTop, scrollHeight, clientHeight)) return;
    this.termsReadToEnd = true;
    const agree = this.el<HTMLButtonElement>('tou-agree');
    if (agree) agree.disabled = false;
    const hint = this.el('tou-foot-hint');
    if (hint) hint.textContent = 'You have reached the end — you may now agree.';
    this.el('tou-modal')?.classList.add('is-complete');
  }

  agree(): void {
    const agree = this.el<HTMLButtonElement>('tou-agree');
    if (!agree || agree.disabled) return;
    this.termsAgreed = true;
    const box = this.el<HTMLInputElement>('terms-agree-register');
    if (box) {
      box.disabled = false;
      box.checked = true;
    }
    this.el('tou-agree-row')?.classList.add('is-agreed');
    this.close();
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const listeners = new DisposableStore();
    const on = (id: string, handler: (event: MouseEvent) => void): void => {
      const el = this.el(id);
      if (el) listeners.add(listenDom(el, 'click', handler));
    };
    on('tou-open-link', (event) => {
      event.preventDefault();
      this.open();
    });
    on('guidelines-open-link', (event) => {
      event.preventDefault();
      this.deps.openGuidelines();
    });
    on('tou-modal-close', () => this.close());
    on('tou-decline', () => this.close());
    on('tou-agree', () => this.agree());
    const modal = this.el('tou-modal');
    if (modal) listeners.add(listenDom(modal, 'click', (event) => { if (event.target === modal) this.close(); }));
    const body = this.el('tou-modal-body');
    if (body) listeners.add(listenDom(body, 'scroll', () => this.updateProgress()));
    const view = doc.defaultView;
    if (view) listeners.add(listenDom(view, 'resize', () => { if (this.isOpen()) this.updateProgress(); }));
    listeners.add(listenDom(doc, 'keydown', (event) => {
      if (event.key === 'Escape' && this.isOpen()) this.close();
    }));
    // Before agreeing, a click anywhere else on the row opens the terms instead of ticking the box.
    const row = this.el('tou-agree-row');
    if (row) {
      listeners.add(listenDom(row, 'click', (event) => {
        if (this.termsAgreed) return;
        const target = event.target as Element | null;
        if (target?.closest('#tou-open-link, #guidelines-open-link')) return;
        event.preventDefault();
        this.open();
      }, { capture: true }));
    }
    return () => listeners.dispose();
  }
}
