// Where a click in the shop goes: the type tabs and the gift and crown lists, the durations, the
// wallet, the Badge Display and the pay buttons; a click beside the card closes a shop over the page.
import type { BadgeDisplay } from './shop-badges';
import type { ShopChoices } from './shop-choices';
import type { PayButtons } from './shop-pay-button';
import type { ShopPurchases } from './shop-purchase';
import type { ShopRoomGifts } from './shop-room-gift';

export interface ShopClickTargets {
  popout: boolean;
  choices: ShopChoices;
  badges: BadgeDisplay;
  buttons: PayButtons;
  roomGifts: ShopRoomGifts;
  purchases: ShopPurchases;
  close(): void;
  openTopUp(): void;
}

export class ShopClicks {
  constructor(private readonly to: ShopClickTargets) {}

  async route(root: HTMLElement, event: MouseEvent): Promise<void> {
    const { to } = this;
    const target = event.target as HTMLElement;
    if (target === root && !to.popout) return to.close();
    const hit = <T extends HTMLElement>(selector: string): T | null => target.closest<T>(selector);
    const tabButton = hit('.svc-type-tab');
    if (tabButton) return to.choices.showTab(root, tabButton.dataset.tab ?? 'user');
    const sub = hit('.svc-crown-subtab, .svc-giftroom-subtab');
    if (sub) return this.showList(root, sub);
    const pill = hit('.svc-duration-pill');
    if (pill) return to.choices.pickDuration(root, pill);
    if (hit('.svc-wallet-cashin-btn, .svc-wallet-chip-btn')) {
      if (!to.popout) to.close();
      return to.openTopUp();
    }
    const option = hit('.svc-my-badge-opt');
    if (option) return to.badges.pick(root, option);
    if (hit('.svc-my-save-btn')) return to.badges.save(root);
    const pay = hit<HTMLButtonElement>('.svc-tier-btn-pay');
    if (!pay || pay.disabled || to.buttons.busy) return;
    if (pay.classList.contains('svc-giftroom-btn')) return to.roomGifts.send(root, pay);
    return to.purchases.buy(pay);
  }

  /** A crown or room gift list's sub-tab: the room gift tab keeps the list across redraws. */
  private showList(root: HTMLElement, sub: HTMLElement): void {
    const kind = sub.classList.contains('svc-crown-subtab') ? 'crown' : 'giftroom';
    root.querySelectorAll<HTMLElement>(`.svc-${kind}-subtab`).forEach((b) => b.classList.toggle('active', b === sub));
    root.querySelectorAll<HTMLElement>(`.svc-${kind}-subpanel`).forEach((p) => { p.hidden = p.dataset.sub !== sub.dataset.sub; });
    if (kind === 'giftroom') this.to.roomGifts.listChosen(sub.dataset.sub ?? 'color');
  }
}
