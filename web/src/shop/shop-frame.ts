// The shop's frame around its panels: the header with the title, wallet chip and close button,
// the type tabs and the duration bar.
import { element } from '../ui/element';
import { durationBar } from './shop-view';

export const SHOP_MODAL_ID = 'room-services-modal';

export interface ShopFrameParts {
  tabs: Array<[string, string]>;
  panels: HTMLElement[];
  totalCoins: number;
  /** The wallet chip pulses for the balance change that brought the redraw. */
  pulse: boolean;
  popout: boolean;
}

export function drawShopFrame(doc: Document, parts: ShopFrameParts): { root: HTMLElement; close: HTMLButtonElement } {
  const close = element(doc, 'button', { className: 'room-services-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
  const chip = element(doc, 'button', { className: 'svc-wallet-chip-btn', attrs: { id: 'svc-wallet-chip', type: 'button', title: 'My Wallet' } }, [
    '🪙 ', element(doc, 'span', { className: 'svc-wallet-balance', text: `${parts.totalCoins.toLocaleString()} QN` }),
  ]);
  if (parts.pulse) chip.classList.add('wallet-chip-pulse');
  const root = element(doc, 'div', { className: 'room-services-modal', attrs: { id: SHOP_MODAL_ID } }, [
    element(doc, 'div', { className: 'room-services-card' }, [
      element(doc, 'div', { className: 'room-services-header', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'h3', { className: 'room-services-title', text: '✨ Services' }), chip, close,
      ]),
      element(doc, 'div', { className: 'svc-type-tabs' }, parts.tabs.map(([name, label]) => element(doc, 'button', { className: 'svc-type-tab', text: label, attrs: { type: 'button', 'data-tab': name } }))),
      durationBar(doc),
      element(doc, 'div', { className: 'room-services-body' }, parts.panels),
    ]),
  ]);
  if (parts.popout) root.classList.add('popout-modal-frame');
  return { root, close };
}
