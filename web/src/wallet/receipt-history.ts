// The purchase receipt and the History tab's rows.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { button, openOverlay, type WalletHost } from './wallet-dialog';
import { coinText, historyAmount, historyDate, historyIcon, receiptDate, receiptSubLine, wholeOf } from './wallet-rules';

const text = (value: unknown): string => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

/**
 * `showPurchaseReceipt`. `newBalance` is the whole-coin total the balance chip shows after the
 * purchase, so the receipt and the chip never disagree.
 */
export function showPurchaseReceipt(host: WalletHost, clock: Clock, receipt: Record<string, unknown>, newBalance: number,
  copyText: (text: string) => Promise<boolean>): void {
  const doc = host.doc;
  // The receipt is shown over whatever is open; it never closes the window.
  const frame = openOverlay({ ...host, inWalletWindow: false }, 'wallet-receipt-modal');
  const row = (label: string, value: Node | string): HTMLElement =>
    element(doc, 'div', { className: 'wallet-receipt-row' }, [element(doc, 'span', { text: label }), element(doc, 'span', { className: 'wallet-receipt-value' }, [value])]);
  const ref = text(receipt.ref) || '—';
  // An emoji: the app's emoji font draws it everywhere, where its text fonts lack most symbols.
  const copy = button(doc, '📋', 'wallet-receipt-copy', () => {
    void copyText(ref).then((ok) => {
      copy.textContent = ok ? '✓' : '✗';
      clock.setTimeout(() => { copy.textContent = '📋'; }, 1500);
    });
  });
  copy.title = 'Copy reference number';
  const until = receiptDate(receipt.expiresAt);
  frame.card.classList.add('wallet-receipt');
  frame.card.append(...[
    element(doc, 'div', { className: 'wallet-receipt-icon', text: '✓' }),
    element(doc, 'h3', { className: 'wallet-modal-title', text: 'Purchase Successful!' }),
    element(doc, 'div', { className: 'wallet-receipt-sub', text: receiptSubLine(receipt) }),
    row('Amount Paid', coinText(wholeOf(receipt.cost))),
    until ? row('Active Until', until) : null,
    row('New Balance', coinText(newBalance)),
    element(doc, 'hr', { className: 'wallet-receipt-divider' }),
    row('Reference #', element(doc, 'span', {}, [element(doc, 'span', { className: 'wallet-receipt-ref', text: ref }), copy])),
    button(doc, 'Great!', 'wallet-pay-btn', () => frame.overlay.remove()),
  ].filter((node): node is HTMLElement => node !== null));
}

/** `renderWalletHistory`: one row per transaction, server text as text. */
export function renderWalletHistory(doc: Document, list: HTMLElement, items: Array<Record<string, unknown>>): void {
  if (items.length === 0) {
    list.replaceChildren(element(doc, 'div', { className: 'wallet-history-empty', text: 'No transactions yet.' }));
    return;
  }
  list.replaceChildren(...items.map((item) => {
    const amount = historyAmount(item.amount);
    const ref = text(item.ref);
    return element(doc, 'div', { className: 'wallet-history-row' }, [
      element(doc, 'span', { className: 'wallet-history-icon', text: historyIcon(item.type) }),
      element(doc, 'div', { className: 'wallet-history-main' }, [
        element(doc, 'div', { className: 'wallet-history-desc', text: text(item.description) || text(item.type) }),
        element(doc, 'div', { className: 'wallet-history-meta', text: `${ref ? `${ref} · ` : ''}${historyDate(item.created_at)}` }),
      ]),
      element(doc, 'div', { className: 'wallet-history-amounts' }, [
        element(doc, 'div', { className: 'wallet-history-amount', text: amount.text, style: amount.color ? { color: amount.color } : {} }),
        element(doc, 'div', { className: 'wallet-history-after', text: coinText(wholeOf(item.balance_after)) }),
      ]),
    ]);
  }));
}
