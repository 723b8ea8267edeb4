// The top-up dialog: packages and payment methods from the server, the price per method, and
// the start of a payment, which hands over to a transfer dialog or to the pending dialog.
import { element } from '../ui/element';
import { newRequestId, sendKey } from '../net/request-id';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { closeButton, openOverlay, type WalletHost } from './wallet-dialog';
import {
  BUILT_IN_METHODS, checkoutUrlOrNull, coinText, awardCoins, enabledMethods, formatPeso, markupNote, NO_CHOICE_LABEL,
  payButtonLabel, paymentMethodLabel, priceText, readPackages, summaryParts, type PackagesAnswer, type PaymentPackage,
} from './wallet-rules';

export type Api = (method: string, path: string, options?: RequestOptions) => Promise<ApiResult>;

/** The answer of POST /api/payments/create, as the later dialogs read it. */
export interface PaymentStart {
  mode?: unknown;
  method: string;
  transactionId: string | null;
  redirectUrl?: unknown;
  finalAmountCentavos?: unknown;
  qnAwardCentavos?: unknown;
  manual: Record<string, unknown>;
}

export interface TopUpDeps {
  host: WalletHost;
  clock: Clock;
  api: Api;
  serverUrl(): string;
  balanceText(): string;
  /** The History tab was chosen. */
  showHistory(panel: HTMLElement): void;
  /** The payment started: the transfer dialog or the pending dialog takes over. */
  started(start: PaymentStart, checkoutUrl: string | null): void;
}

const ERROR_SHOWN_MS = 5000;

export function readStart(data: unknown, method: string): PaymentStart {
  const record = (data && typeof data === 'object' ? data : {}) as Record<string, unknown>;
  const id = record.transactionId;
  return {
    mode: record.mode,
    method: typeof record.method === 'string' && record.method !== '' ? record.method : method,
    transactionId: (typeof id === 'string' && id !== '') || (typeof id === 'number' && Number.isFinite(id)) ? String(id) : null,
    redirectUrl: record.redirectUrl,
    finalAmountCentavos: record.finalAmountCentavos,
    qnAwardCentavos: record.qnAwardCentavos,
    manual: record.manual && typeof record.manual === 'object' ? record.manual as Record<string, unknown> : {},
  };
}

/** The GCash logo beside its methods. */
export function gcashLogo(doc: Document, serverUrl: string): HTMLImageElement {
  return element(doc, 'img', { className: 'wallet-method-logo', attrs: { alt: '', src: absoluteUrl(serverUrl, '/images/gcash-logo.svg') ?? '' } });
}

export class TopUpDialog {
  private answer: PackagesAnswer | null = null;
  private pkg: PaymentPackage | null = null;
  private method: string | null = null;
  /** A payment is being started: a second click must not start another. */
  private starting = false;
  /** The request id of each package and method tried in this dialog: a retry of the same start keeps it. */
  private requestIds = new Map<string, string>();
  private errorTimer: unknown = null;
  private parts: { overlay: HTMLElement; packages: HTMLElement; methods: HTMLElement; custom: HTMLElement; note: HTMLElement;
    summary: HTMLElement; pay: HTMLButtonElement; error: HTMLElement } | null = null;

  constructor(private readonly deps: TopUpDeps) {}

  get overlay(): HTMLElement | null {
    return this.parts?.overlay.isConnected ? this.parts.overlay : null;
  }

  /** `openTopUp`. */
  open(): void {
    const { host } = this.deps;
    const doc = host.doc;
    this.answer = null;
    this.pkg = null;
    this.method = null;
    this.starting = false;
    this.requestIds = new Map();
    const frame = openOverlay(host, 'wallet-cashin-modal');
    const balance = element(doc, 'span', { attrs: { id: 'wm-balance' }, text: this.deps.balanceText() });
    const minimize = element(doc, 'button', { className: 'wallet-min', text: '–', attrs: { type: 'button', title: 'Minimize', 'aria-label': 'Minimize' } });
    listenDom(minimize, 'click', () => host.minimizeWindow());
    const header = element(doc, 'div', { className: 'wallet-modal-header wallet-topup-header', attrs: { 'data-drag-region': '' } }, [
      element(doc, 'span', { className: 'wallet-modal-icon', text: '🪙' }),
      element(doc, 'div', { className: 'wallet-topup-titles', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'h3', { className: 'wallet-modal-title', text: 'QN Coins' }),
        element(doc, 'div', { className: 'wallet-topup-balance' }, ['Balance: ', balance]),
      ]),
      minimize,
      closeButton(doc, () => frame.close()),
    ]);
    const deposit = element(doc, 'div', { className: 'wallet-tab-panel', attrs: { id: 'wtp-deposit' } });
    const history = element(doc, 'div', { className: 'wallet-tab-panel', attrs: { id: 'wtp-history' }, style: { display: 'none' } });
    const tab = (key: string, label: string): HTMLButtonElement =>
      element(doc, 'button', { className: `wallet-tab${key === 'deposit' ? ' active' : ''}`, text: label, attrs: { type: 'button', 'data-wtab': key } });
    const tabs = [tab('deposit', 'Top Up'), tab('history', 'History')];
    for (const t of tabs) {
      listenDom(t, 'click', () => {
        for (const other of tabs) other.classList.toggle('active', other === t);
        const isHistory = t.dataset.wtab === 'history';
        deposit.style.display = isHistory ? 'none' : '';
        history.style.display = isHistory ? '' : 'none';
        if (isHistory) this.deps.showHistory(history);
      });
    }
    const packages = element(doc, 'div', { className: 'wallet-packages', attrs: { id: 'wm-packages' }, text: 'Loading packages…' });
    const methods = element(doc, 'div', { className: 'wallet-methods', attrs: { id: 'wm-methods' } },
      BUILT_IN_METHODS.map((m) => this.methodButton(m, m === 'paymongo' ? '💳' : m === 'wise' ? '🌐' : m === 'paypal' ? null : 'gcash')));
    const custom = element(doc, 'div', { className: 'wallet-methods wallet-methods-custom', attrs: { id: 'wm-methods-custom' } });
    const note = element(doc, 'div', { className: 'wallet-markup-note', attrs: { id: 'wm-markup-note' } });
    const summary = element(doc, 'div', { className: 'wallet-summary', attrs: { id: 'wm-summary' }, style: { display: 'none' } });
    const pay = element(doc, 'button', { className: 'wallet-pay-btn', text: NO_CHOICE_LABEL, attrs: { id: 'wm-pay', type: 'button', disabled: '' } });
    const error = element(doc, 'div', { className: 'wallet-method-error', attrs: { id: 'wm-method-error' } });
    deposit.append(
      element(doc, 'div', { className: 'wallet-section-title', text: 'Choose a package' }), packages,
      element(doc, 'div', { className: 'wallet-section-title', text: 'Payment method' }), methods, custom, note, summary, pay, error,
    );
    frame.card.classList.add('wallet-topup');
    frame.card.append(header, element(doc, 'div', { className: 'wallet-tabs' }, tabs), deposit, history);
    this.parts = { overlay: frame.overlay, packages, methods, custom, note, summary, pay, error };
    void this.load(this.parts);
  }

  private methodButton(method: string, icon: string | null, label = paymentMethodLabel(method)): HTMLButtonElement {
    const doc = this.deps.host.doc;
    const iconNode = icon === 'gcash' ? gcashLogo(doc, this.deps.serverUrl()) : icon ? element(doc, 'span', { className: 'wallet-method-icon', text: icon }) : null;
    const el = element(doc, 'button', { className: 'wallet-method-btn', attrs: { type: 'button', 'data-method': method, disabled: '' } }, [
      iconNode,
      element(doc, 'span', { className: 'wallet-method-name', text: label }),
      element(doc, 'span', { className: 'wallet-method-price', text: '—' }),
    ]);
    listenDom(el, 'click', () => this.chooseMethod(method));
    return el;
  }

  private allMethodButtons(): HTMLButtonElement[] {
    const parts = this.parts;
    if (!parts) return [];
    return [...parts.methods.querySelectorAll<HTMLButtonElement>('.wallet-method-btn'), ...parts.custom.querySelectorAll<HTMLButtonElement>('.wallet-method-btn')];
  }

  private async load(parts: NonNullable<TopUpDialog['parts']>): Promise<void> {
    const doc = this.deps.host.doc;
    const result = await this.deps.api('GET', '/api/payments/packages');
    if (this.parts !== parts) return;
    const answer = result.ok ? readPackages(result.data) : null;
    if (!answer) {
      parts.packages.textContent = 'Could not load packages.';
      return;
    }
    this.answer = answer;
    for (const manual of answer.manualMethods) {
      const el = this.methodButton(manual.method, manual.icon, manual.name);
      el.classList.add('wallet-method-manual');
      parts.custom.append(el);
    }
    if (answer.packages.length === 0) {
      parts.packages.textContent = 'No packages available.';
      return;
    }
    parts.packages.replaceChildren(...answer.packages.map((pkg) => {
      const chip = element(doc, 'button', { className: 'wallet-preset-chip', attrs: { type: 'button', 'data-pkg': String(pkg.id) } }, [
        element(doc, 'span', { className: 'wallet-preset-price', text: formatPeso(pkg.basePhpCentavos) }),
        element(doc, 'span', { className: 'wallet-preset-award', text: coinText(awardCoins(pkg.qnAwardCentavos)) }),
      ]);
      listenDom(chip, 'click', () => this.choosePackage(pkg, chip));
      return chip;
    }));
    parts.note.textContent = markupNote(answer.markupPercent);
    const enabled = new Set(enabledMethods(answer));
    for (const el of this.allMethodButtons()) {
      const on = enabled.has(el.dataset.method ?? '');
      el.dataset.enabled = on ? '1' : '';
      el.style.display = on ? '' : 'none';
    }
    parts.methods.style.gridTemplateColumns = `repeat(${Math.max(1, enabled.size)}, 1fr)`;
    listenDom(parts.pay, 'click', () => void this.pay());
  }

  private choosePackage(pkg: PaymentPackage, chip: HTMLElement): void {
    const parts = this.parts;
    const answer = this.answer;
    if (!parts || !answer) return;
    for (const other of parts.packages.querySelectorAll('.wallet-preset-chip')) other.classList.toggle('active', other === chip);
    this.pkg = pkg;
    for (const el of this.allMethodButtons()) {
      const method = el.dataset.method ?? '';
      const price = el.querySelector('.wallet-method-price');
      if (price) price.textContent = priceText(pkg, method, answer);
      if (el.dataset.enabled === '1') el.disabled = false;
    }
    this.update();
  }

  private chooseMethod(method: string): void {
    const el = this.allMethodButtons().find((b) => b.dataset.method === method);
    if (!el || el.dataset.enabled !== '1' || !this.pkg) return;
    for (const other of this.allMethodButtons()) other.classList.toggle('active', other === el);
    this.method = method;
    this.update();
  }

  private update(): void {
    const parts = this.parts;
    const { pkg, method, answer } = this;
    if (!parts || !answer) return;
    if (!pkg || !method) {
      parts.summary.style.display = 'none';
      parts.pay.disabled = true;
      parts.pay.textContent = NO_CHOICE_LABEL;
      return;
    }
    const doc = this.deps.host.doc;
    const { price, via, award } = summaryParts(pkg, method, answer);
    parts.summary.replaceChildren('You pay ', element(doc, 'b', { text: price }), ` ${via} → receive `, element(doc, 'b', { text: award }));
    parts.summary.style.display = '';
    if (!this.starting) {
      parts.pay.disabled = false;
      parts.pay.textContent = payButtonLabel(pkg, method, answer);
    }
  }

  private async pay(): Promise<void> {
    const parts = this.parts;
    const { pkg, method, answer } = this;
    if (!parts || !pkg || !method || !answer || this.starting) return;
    this.starting = true;
    parts.pay.disabled = true;
    parts.pay.textContent = 'Starting…';
    const key = sendKey([pkg.id, method]);
    const requestId = this.requestIds.get(key) ?? newRequestId();
    this.requestIds.set(key, requestId);
    let failure: string;
    const result = await this.deps.api('POST', '/api/payments/create', { body: { packageId: pkg.id, method, requestId } });
    // Closed while starting: the payment is dropped, and nothing opens after it.
    if (this.parts !== parts || !parts.overlay.isConnected) return;
    if (result.ok) {
      const start = readStart(result.data, method);
      const checkout = checkoutUrlOrNull(start.redirectUrl);
      if (start.mode === 'manual' || checkout) {
        parts.overlay.remove();
        this.parts = null;
        this.deps.started(start, checkout);
        return;
      }
      // A checkout page that is not https (plain http only on this machine) is never opened.
      failure = start.redirectUrl ? 'The payment page address is not secure.' : 'No checkout URL returned';
    } else {
      failure = result.status === 0 ? 'Could not start payment.' : result.error ?? 'Failed to start payment';
    }
    this.starting = false;
    // The button names what a click starts now, which may have changed while starting.
    this.update();
    parts.error.textContent = failure;
    this.deps.clock.clearTimeout(this.errorTimer);
    this.errorTimer = this.deps.clock.setTimeout(() => {
      if (parts.error.textContent === failure) parts.error.textContent = '';
    }, ERROR_SHOWN_MS);
  }

  /** Writes the balance into the open dialog. */
  setBalance(text: string): void {
    const el = this.parts?.overlay.querySelector('#wm-balance');
    if (el) el.textContent = text;
  }
}
