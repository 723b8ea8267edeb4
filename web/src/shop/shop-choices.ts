// What the shopper has chosen in the shop: the tab shown and the duration, whose multiplier every
// price but the IDs' follows. The choices outlive a redraw; a shop opened afresh starts over.
import { canAfford, type BalanceRecord } from '../wallet/wallet';
import { durationTotal, periodText } from './shop-rules';

export class ShopChoices {
  tab = 'user';
  months = 1;
  private multiplier = 1;

  constructor(private readonly balance: Pick<BalanceRecord, 'value' | 'totalCoins'>) {}

  reset(): void {
    this.tab = 'user';
    this.months = 1;
    this.multiplier = 1;
  }

  /** A tab the shop does not have shows the user's. */
  showTab(root: HTMLElement, name: string): void {
    const known = [...root.querySelectorAll<HTMLElement>('.svc-type-tab')].some((t) => t.dataset.tab === name);
    const tab = known ? name : 'user';
    this.tab = tab;
    root.querySelectorAll<HTMLElement>('.svc-type-tab').forEach((t) => t.classList.toggle('active', t.dataset.tab === tab));
    root.querySelectorAll<HTMLElement>('.svc-type-panel').forEach((p) => { p.hidden = p.dataset.panel !== tab; });
    const bar = root.querySelector<HTMLElement>('.svc-duration-bar');
    if (bar) bar.hidden = tab === 'settings' || tab === 'id';
  }

  /** A newly drawn shop takes the chosen duration's multiplier from its pill. */
  drawn(root: HTMLElement): void {
    this.showTab(root, this.tab);
    const pill = [...root.querySelectorAll<HTMLElement>('.svc-duration-pill')].find((p) => Number(p.dataset.months) === this.months);
    this.multiplier = Number(pill?.dataset.multiplier ?? 1);
    this.applyDuration(root);
  }

  pickDuration(root: HTMLElement, pill: HTMLElement): void {
    this.months = Number(pill.dataset.months) || 1;
    this.multiplier = Number(pill.dataset.multiplier) || 1;
    this.applyDuration(root);
  }

  /** `applyShopDuration`: every price but the IDs' follows the duration. */
  private applyDuration(root: HTMLElement): void {
    const { months, multiplier, balance } = this;
    root.querySelectorAll<HTMLElement>('.svc-duration-pill').forEach((p) => p.classList.toggle('active', Number(p.dataset.months) === months));
    root.querySelectorAll<HTMLElement>('[data-base-cost]').forEach((el) => {
      if (el.classList.contains('svc-id-btn') || el.classList.contains('svc-id-price')) return;
      const sum = durationTotal(Number(el.dataset.baseCost), multiplier);
      el.querySelectorAll('.svc-tier-price-amount, .svc-tier-btn-cost, .svc-need-amount').forEach((n) => { n.textContent = sum.toLocaleString(); });
      el.querySelectorAll('.svc-tier-price-period').forEach((n) => { n.textContent = periodText(months); });
      if (el.classList.contains('svc-tier-btn-pay') && !el.classList.contains('svc-busy')) {
        const button = el as HTMLButtonElement;
        button.dataset.months = String(months);
        button.dataset.cost = String(sum);
        const ok = canAfford(balance.value, sum);
        button.disabled = !ok;
        button.style.opacity = ok ? '' : '0.45';
        button.title = ok ? '' : `Need ${sum.toLocaleString()} QN (Balance: ${balance.totalCoins.toLocaleString()} QN)`;
      }
    });
  }
}
