// The shop's cards: subscription, crown, badge, ID and highlight cards and their footers. Every
// catalogue text goes in as text and every colour through the colour check.
import { element } from '../ui/element';
import { inkOn } from '../util/colors';
import { tierName, type ServiceTier } from '../tiers/catalog';
import {
  baseCost, capacityChip, featureTexts, periodText, roomLimitFeature, textOf, tierColor, type CardButton,
} from './shop-rules';

export interface CardContext {
  doc: Document;
  /** The tier's mark (emoji or image), or null. */
  mark(tier: ServiceTier): HTMLElement | null;
  balance: number;
}

export interface PayInfo {
  tier: string;
  subType: string;
  cost: number;
  /** IDs keep their one-time price whatever the duration. */
  once?: boolean;
  giftKind?: 'room' | 'room_crown';
}

/** The footer's button (or the need pair) for a card. */
export function cardFooter(ctx: CardContext, state: CardButton, pay: PayInfo, color: string): HTMLElement[] {
  const { doc } = ctx;
  switch (state.kind) {
    case 'unavailable':
      return [element(doc, 'button', { className: 'svc-tier-btn', text: 'Unavailable', attrs: { type: 'button', disabled: '' } })];
    case 'active':
      return [element(doc, 'button', { className: 'svc-tier-btn svc-tier-btn-active', text: state.label, attrs: { type: 'button', disabled: '' } })];
    case 'subscribed':
      return [element(doc, 'button', { className: 'svc-tier-btn', text: 'Already subscribed', attrs: { type: 'button', disabled: '' } })];
    case 'needRoom':
      return [element(doc, 'button', { className: 'svc-tier-btn', text: 'Own a room to apply', attrs: { type: 'button', disabled: '' } })];
    case 'need': {
      const need = element(doc, 'button', { className: 'svc-tier-btn svc-tier-btn-need', attrs: { type: 'button', disabled: '', 'data-base-cost': String(pay.cost) } }, [
        'Need ', element(doc, 'span', { className: 'svc-need-amount', text: pay.cost.toLocaleString() }), ' QN',
        pay.once || pay.giftKind ? '' : ` — Balance: ${ctx.balance.toLocaleString()} QN`,
      ]);
      if (pay.once) need.classList.add('svc-id-btn');
      const topUp = element(doc, 'button', { className: 'svc-wallet-cashin-btn', text: '🪙 Top Up', attrs: { type: 'button' }, style: { '--svc-accent': color } });
      return [need, topUp];
    }
    case 'pay': {
      const gift = !!pay.giftKind;
      const button = element(doc, 'button', {
        className: `svc-tier-btn svc-tier-btn-pay${gift ? ' svc-giftroom-btn' : ''}${pay.once ? ' svc-id-btn' : ''}`,
        attrs: {
          type: 'button', 'data-tier': pay.tier, 'data-sub-type': pay.subType, 'data-base-cost': String(pay.cost), 'data-months': '1',
          'data-action-label': state.action, 'data-cost': String(pay.cost),
        },
        style: { background: color, color: inkOn(color) },
      }, [gift ? '🎁 ' : '', element(doc, 'span', { className: 'svc-tier-btn-cost', text: pay.cost.toLocaleString() }), ' QN']);
      if (gift) button.dataset.giftKind = pay.giftKind;
      if (!gift && state.action !== 'Get') button.prepend(`${state.action} · `);
      return [button];
    }
  }
}

export function priceLine(doc: Document, cost: number, once = false): HTMLElement | null {
  if (cost <= 0) return null;
  return element(doc, 'div', { className: `svc-tier-price${once ? ' svc-id-price' : ''}`, attrs: { 'data-base-cost': String(cost) } }, [
    element(doc, 'span', { className: 'svc-tier-price-amount', text: cost.toLocaleString() }),
    element(doc, 'span', { className: 'svc-tier-price-period', text: once ? ' QN' : periodText(1) }),
  ]);
}

/** A user or room tier card. */
export function subscriptionCard(ctx: CardContext, kind: 'user' | 'room', tier: ServiceTier, footer: HTMLElement[]): HTMLElement {
  const { doc } = ctx;
  const color = tierColor(tier, '#888888');
  const features = kind === 'user' ? [roomLimitFeature(tier), ...featureTexts(tier)] : featureTexts(tier);
  const card = element(doc, 'div', { className: 'svc-tier-card', attrs: { 'data-tier': String(tier.id ?? '') }, style: { '--svc-accent': color } }, [
    element(doc, 'div', { className: 'svc-tier-head' }, [
      ctx.mark(tier),
      // In the text colour: a tier's own colour is made for names on the dark theme (silver read at
      // 1.6 to 1 on the light one); the card's edge and its button carry the colour.
      element(doc, 'span', { className: 'svc-tier-name', text: tierName(tier) }),
      element(doc, 'span', { className: 'svc-tier-chip', text: capacityChip(kind, tier) }),
    ]),
    element(doc, 'ul', { className: 'svc-tier-features' }, features.map((f) => element(doc, 'li', { text: f }))),
    element(doc, 'div', { className: 'svc-tier-foot' }, [priceLine(doc, baseCost(tier)), ...footer]),
  ]);
  return card;
}

/** A crown card: the tinted icon, name, priority, label and price. */
export function crownCard(ctx: CardContext, tier: ServiceTier, icon: HTMLElement | null, priority: string, label: string, footer: HTMLElement[], tint: string): HTMLElement {
  const { doc } = ctx;
  return element(doc, 'div', { className: 'svc-crown-item', attrs: { 'data-tier': String(tier.id ?? '') }, style: { '--svc-accent': tierColor(tier, '#888888') } }, [
    element(doc, 'div', { className: 'svc-crown-icon', style: { background: `rgba(${tint},0.13)` } }, [icon]),
    element(doc, 'div', { className: 'svc-crown-body' }, [
      element(doc, 'div', { className: 'svc-crown-name', text: tierName(tier) }),
      element(doc, 'div', { className: 'svc-crown-priority', text: priority }),
      element(doc, 'div', { className: 'svc-crown-label', text: label }),
    ]),
    element(doc, 'div', { className: 'svc-tier-foot' }, [priceLine(doc, baseCost(tier)), ...footer]),
  ]);
}

/** A badge card; `owned` carries its chip and end. */
export function badgeCard(ctx: CardContext, tier: ServiceTier, owned: { displaying: boolean; expires: string } | null, footer: HTMLElement[]): HTMLElement {
  const { doc } = ctx;
  return element(doc, 'div', { className: 'svc-badge-card', attrs: { 'data-tier': String(tier.id ?? '') } }, [
    element(doc, 'div', { className: 'svc-badge-mark' }, [ctx.mark(tier) ?? '🏅']),
    element(doc, 'div', { className: 'svc-badge-name', text: tierName(tier) }),
    element(doc, 'div', { className: 'svc-badge-desc', text: textOf(tier.description) }),
    owned ? element(doc, 'div', { className: 'svc-badge-owned' }, [
      element(doc, 'span', { className: 'svc-badge-chip', text: owned.displaying ? '✦ Displaying' : '✓ Owned' }),
      element(doc, 'span', { className: 'svc-badge-expires', text: `Expires ${owned.expires}` }),
    ]) : null,
    element(doc, 'div', { className: 'svc-tier-foot' }, [priceLine(doc, baseCost(tier)), ...footer]),
  ]);
}

export function idCard(ctx: CardContext, tier: ServiceTier, footer: HTMLElement[]): HTMLElement {
  const { doc } = ctx;
  const description = textOf(tier.description);
  return element(doc, 'div', { className: 'svc-id-card', attrs: { 'data-tier': String(tier.id ?? '') } }, [
    element(doc, 'div', { className: 'svc-id-head' }, [ctx.mark(tier), element(doc, 'span', { className: 'svc-id-name', text: tierName(tier) })]),
    description ? element(doc, 'div', { className: 'svc-id-desc', text: description }) : null,
    element(doc, 'ul', { className: 'svc-tier-features' }, featureTexts(tier).map((f) => element(doc, 'li', { text: f }))),
    element(doc, 'div', { className: 'svc-tier-foot' }, [priceLine(doc, baseCost(tier), true), ...footer]),
  ]);
}

export function highlightCard(ctx: CardContext, tier: ServiceTier, footer: HTMLElement[]): HTMLElement {
  const { doc } = ctx;
  const color = tierColor(tier, '#F5B301');
  return element(doc, 'div', { className: 'svc-highlight-card', attrs: { 'data-tier': String(tier.id ?? '') }, style: { '--svc-accent': color } }, [
    element(doc, 'div', { className: 'svc-tier-name', text: tierName(tier) }),
    element(doc, 'div', { className: 'svc-highlight-preview premium-highlight', style: { '--premium-highlight': color } }, [
      element(doc, 'b', { text: 'You' }), element(doc, 'span', { className: 'svc-highlight-time', text: 'now' }),
      element(doc, 'div', { text: 'Your messages shine like this ✨' }),
    ]),
    element(doc, 'ul', { className: 'svc-tier-features' }, featureTexts(tier).map((f) => element(doc, 'li', { text: f }))),
    element(doc, 'div', { className: 'svc-tier-foot' }, [priceLine(doc, baseCost(tier)), ...footer]),
  ]);
}
