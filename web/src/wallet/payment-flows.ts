// After a payment started: the transfer dialogs (GCash Direct, a server's manual method, Wise)
// and the pending dialog that follows the payment until it settles.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { gcashLogo, type Api, type PaymentStart } from './top-up';
import { button, closeButton, dialogHeader, openOverlay, serverImage, step, type WalletHost } from './wallet-dialog';
import {
  awardCoins, coinText, formatMoney, formatPeso, MAX_POLLS, paymentEndOf, paymentEndView, pendingFlow, pendingTexts, POLL_MS,
  type PaymentEnd,
} from './wallet-rules';

export interface FlowDeps {
  host: WalletHost;
  clock: Clock;
  api: Api;
  serverUrl(): string;
  /** Opens a checkout page (already checked) in the system browser. */
  openPaymentUrl(url: string): void;
  copyText(text: string): Promise<boolean>;
}

const text = (value: unknown, fallback = ''): string =>
  typeof value === 'string' && value !== '' ? value : typeof value === 'number' ? String(value) : fallback;

/** The amount a transfer dialog asks for: the instructions' amount before the final amount. */
function amountOf(start: PaymentStart): unknown {
  return start.manual.amountCentavos ?? start.finalAmountCentavos ?? 0;
}

const value = (doc: Document, content: string, className = 'gcash-value'): HTMLElement => element(doc, 'div', { className, text: content });

export class PaymentFlows {
  private pendingTimer: unknown = null;

  constructor(private readonly deps: FlowDeps) {}

  /** Hands a started payment to the dialog of its flow. */
  started(start: PaymentStart, checkoutUrl: string | null): void {
    if (start.mode !== 'manual') {
      if (!checkoutUrl) return;
      this.deps.openPaymentUrl(checkoutUrl);
      this.showPending(start, checkoutUrl);
    } else if (start.method === 'wise') this.showWise(start);
    else if (start.method === 'gcash_manual') this.showTransfer(start, 'gcash');
    else this.showTransfer(start, 'manual');
  }

  private qr(caption: string, start: PaymentStart): HTMLElement | null {
    const doc = this.deps.host.doc;
    const img = serverImage(doc, absoluteUrl(this.deps.serverUrl(), start.manual.qrImage), 'gcash-qr', 'QR code');
    return img ? element(doc, 'div', { className: 'gcash-qr-wrap' }, [img, element(doc, 'div', { className: 'gcash-qr-caption', text: caption })]) : null;
  }

  /** `showGcashDirect` and `showManualTransfer`. */
  private showTransfer(start: PaymentStart, kind: 'gcash' | 'manual'): void {
    const { host } = this.deps;
    const doc = host.doc;
    const gcash = kind === 'gcash';
    const frame = openOverlay(host, gcash ? 'wallet-gcashdirect-modal' : 'wallet-manualdirect-modal');
    const m = start.manual;
    const input = element(doc, 'input', {
      className: 'gcash-input', attrs: { id: gcash ? 'gd-txn' : 'md-txn', type: 'text', maxlength: '40', ...(gcash ? { placeholder: 'e.g. 1234567890' } : {}) },
    });
    const error = element(doc, 'div', { className: 'gcash-error' });
    const submit = element(doc, 'button', { className: 'wallet-pay-btn', text: 'Submit for verification', attrs: { type: 'button' } });
    const sendTo = gcash
      ? [value(doc, text(m.gcashNumber, '—') + (text(m.gcashName) ? ` · ${text(m.gcashName)}` : '')), this.qr('or scan with the GCash app', start)]
      : [value(doc, text(m.accountDetails), 'gcash-value gcash-account'), this.qr('or scan to pay', start)];
    const award = coinText(awardCoins(start.qnAwardCentavos));
    frame.card.append(
      gcash
        ? dialogHeader(doc, gcashLogo(doc, this.deps.serverUrl()), 'GCash Direct', () => frame.close())
        : dialogHeader(doc, text(m.channelIcon, '💳'), text(m.channelName, 'Direct Transfer'), () => frame.close()),
      element(doc, 'div', { className: 'gcash-steps' }, [
        step(doc, 1, gcash ? 'Open GCash and send exactly' : 'Send exactly', [value(doc, formatPeso(amountOf(start)), 'gcash-value gcash-amount')]),
        step(doc, 2, 'Send to', sendTo),
        step(doc, 3, 'Put this reference in the message', [value(doc, text(m.referenceCode, '—'), 'gcash-value gcash-ref')]),
        step(doc, 4, gcash ? 'Paste your GCash transaction number' : 'Paste your transaction/reference number', [input]),
      ]),
      error, submit,
      element(doc, 'div', {
        className: 'gcash-note',
        text: gcash ? `An admin verifies GCash Direct payments manually. Your ${award} is credited on approval.`
          : `An admin verifies these payments manually. Your ${award} is credited on approval.`,
      }),
    );
    this.wireSubmit({ start, frame, button: submit, error, busyLabel: 'Submitting…', path: '/api/payments/gcash-manual/submit' }, () => {
      const ref = input.value.trim();
      if (ref.length >= 3) return { transactionId: start.transactionId, gcashRef: ref };
      error.textContent = gcash ? 'Enter your GCash transaction number.' : 'Enter your transaction/reference number.';
      return null;
    });
  }

  /** `showWiseTransfer`. */
  private showWise(start: PaymentStart): void {
    const { host } = this.deps;
    const doc = host.doc;
    const frame = openOverlay(host, 'wallet-wisedirect-modal');
    const m = start.manual;
    const error = element(doc, 'div', { className: 'gcash-error' });
    const sent = element(doc, 'button', { className: 'wallet-pay-btn', text: "I've sent it", attrs: { type: 'button' } });
    frame.card.append(
      dialogHeader(doc, '🌐', 'Wise Transfer', () => frame.close()),
      element(doc, 'div', { className: 'gcash-steps' }, [
        step(doc, 1, 'Send exactly', [value(doc, formatMoney(amountOf(start), m.currency), 'gcash-value gcash-amount')]),
        step(doc, 2, text(m.accountHolderName, '—'), [value(doc, text(m.accountDetails), 'gcash-value gcash-account')]),
        step(doc, 3, 'Include this reference in the transfer note', [value(doc, text(m.referenceCode, '—'), 'gcash-value gcash-ref')]),
      ]),
      error, sent,
      element(doc, 'div', {
        className: 'gcash-note',
        text: `We check the Wise account automatically and credit your ${coinText(awardCoins(start.qnAwardCentavos))} as soon as the transfer lands — usually within minutes, occasionally longer for bank transfers.`,
      }),
    );
    this.wireSubmit({ start, frame, button: sent, error, busyLabel: 'Checking…', path: '/api/payments/wise/submit' },
      () => ({ transactionId: start.transactionId }));
  }

  /**
   * A transfer dialog's submit button: one request at a time; success hands over to the pending
   * dialog, a failure restores the button and says why inline. `body` gives null to stop.
   */
  private wireSubmit(parts: { start: PaymentStart; frame: { overlay: HTMLElement }; button: HTMLButtonElement; error: HTMLElement; busyLabel: string; path: string },
    body: () => unknown): void {
    const { start, frame, button: el, error } = parts;
    const label = el.textContent ?? '';
    let busy = false;
    listenDom(el, 'click', () => {
      if (busy) return;
      const payload = body();
      if (payload === null) return;
      busy = true;
      error.textContent = '';
      el.textContent = parts.busyLabel;
      void this.submit(parts.path, payload).then((failure) => {
        busy = false;
        // Closed while submitting: nothing opens after it.
        if (!frame.overlay.isConnected) return;
        if (failure === null) {
          frame.overlay.remove();
          this.showPending(start, null);
          return;
        }
        el.textContent = label;
        error.textContent = failure;
      });
    });
  }

  /** null on success, else the text to show. */
  private async submit(path: string, body: unknown): Promise<string | null> {
    const result = await this.deps.api('POST', path, { body });
    if (result.ok) return null;
    return result.status === 0 ? 'Network error.' : result.error ?? 'Failed to submit';
  }

  /** `showPaymentPending`: follows the payment until it settles (a payment without an id is never polled). */
  showPending(start: PaymentStart, checkoutUrl: string | null): void {
    const { host, clock } = this.deps;
    const doc = host.doc;
    this.stopPolling();
    const frame = openOverlay(host, 'wallet-pending-modal', () => this.stopPolling());
    const flow = pendingFlow(checkoutUrl !== null, start.mode, start.method);
    const texts = pendingTexts(flow, start.method, start.manual.channelName);
    const icon = element(doc, 'div', { className: 'wallet-pending-icon' }, [element(doc, 'div', { className: 'wallet-spinner' })]);
    const title = element(doc, 'h3', { className: 'wallet-modal-title', text: texts.title });
    const body = element(doc, 'p', { className: 'wallet-pending-text' });
    texts.lines.forEach((line, i) => body.append(...(i > 0 ? [element(doc, 'br'), line] : [line])));
    const links: HTMLElement[] = [];
    if (checkoutUrl) {
      links.push(button(doc, 'Open payment page ↗', 'wallet-link-btn', () => this.deps.openPaymentUrl(checkoutUrl)));
      const copy = button(doc, 'Copy payment link', 'wallet-link-btn', () => {
        void this.deps.copyText(checkoutUrl).then((ok) => {
          copy.textContent = ok ? 'Link copied ✓' : 'Could not copy';
          clock.setTimeout(() => { copy.textContent = 'Copy payment link'; }, 2000);
        });
      });
      links.push(copy);
    }
    const linkRow = element(doc, 'div', { className: 'wallet-pending-links' }, links);
    frame.card.append(
      element(doc, 'div', { className: 'wallet-modal-header' }, [closeButton(doc, () => frame.close())]),
      icon, title, body, linkRow,
      button(doc, 'Close', 'wallet-secondary-btn', () => frame.close()),
    );
    frame.card.classList.add('wallet-pending');
    let settled = false;
    const end = (result: PaymentEnd): void => {
      if (settled) return;
      settled = true;
      this.stopPolling();
      const view = paymentEndView(result, start.qnAwardCentavos);
      icon.replaceChildren(view.icon);
      title.textContent = view.title;
      body.textContent = view.text;
      linkRow.style.display = 'none';
      frame.overlay.dataset.result = result;
    };
    const id = start.transactionId;
    if (id === null) {
      end('untracked');
      return;
    }
    let polls = 0;
    const poll = async (): Promise<void> => {
      polls += 1;
      const result = await this.deps.api('GET', `/api/payments/status?id=${encodeURIComponent(id)}`);
      if (settled || !frame.overlay.isConnected) return;
      const ended = result.ok ? paymentEndOf((result.data as { status?: unknown } | null)?.status) : null;
      if (ended) end(ended);
      else if (polls >= MAX_POLLS) end('pending');
      else this.pendingTimer = clock.setTimeout(() => void poll(), POLL_MS);
    };
    this.pendingTimer = clock.setTimeout(() => void poll(), POLL_MS);
  }

  private stopPolling(): void {
    this.deps.clock.clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
  }
}
