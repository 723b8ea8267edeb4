// The shop's panels from one snapshot of the catalogue, the user's subscriptions and wallet, and
// the room it was opened for. Purchases and gifts are handled by the shop through the buttons'
// data attributes.
import { element } from '../ui/element';
import { currentTier, findTier, offered, tierLabel, tierName, type ServiceCatalog, type ServiceTier, type Subscription } from '../tiers/catalog';
import type { OwnSubscriptions } from '../app/window-state';
import { cardFooter, badgeCard, crownCard, highlightCard, idCard, subscriptionCard, type CardContext } from './shop-cards';
import {
  SHOP_DURATIONS, badgeButton, badgeChoices, baseCost, cardButton, expiresText, giftRoomTargets, groupByPrice, hexToRgbTriplet,
  tierColor, type RoomTarget,
} from './shop-rules';

export interface ShopModel {
  doc: Document;
  now: number;
  catalog: ServiceCatalog;
  subs: OwnSubscriptions;
  wallet: { balance: number; coins: number };
  totalCoins: number;
  salesOn: boolean;
  roomManager: boolean;
  roomCode: string | null;
  channels: Parameters<typeof giftRoomTargets>[0];
  myId: unknown;
  badgeDisplay: unknown[];
  mark(tier: ServiceTier): HTMLElement | null;
  crownIcon(tier: ServiceTier): HTMLElement | null;
  canAfford(total: number): boolean;
}

const DISABLED_TEXT = 'Subscription services are currently disabled by the server admin.';

function panel(doc: Document, name: string, intro: string, salesOn: boolean, body: Array<Node | null>): HTMLElement {
  return element(doc, 'div', { className: 'svc-type-panel', attrs: { 'data-panel': name } }, [
    salesOn ? null : element(doc, 'div', { className: 'svc-disabled-notice', text: DISABLED_TEXT }),
    element(doc, 'p', { className: 'svc-panel-intro', text: intro }),
    ...body,
  ]);
}

const expiresOf = (sub: Subscription | null | undefined): string => expiresText(sub?.expires_at);

export function buildShopPanels(m: ShopModel): { tabs: Array<[string, string]>; panels: HTMLElement[] } {
  const { doc } = m;
  const ctx: CardContext = { doc, mark: m.mark, balance: m.totalCoins };
  const tabs: Array<[string, string]> = [['user', '👤 User']];
  const panels: HTMLElement[] = [];
  const current = (sub: Subscription | null | undefined): string | null => currentTier(sub, m.now);

  const subCard = (kind: 'user' | 'room', tier: ServiceTier): HTMLElement => {
    const sub = kind === 'user' ? m.subs.user : m.subs.room;
    const cost = baseCost(tier);
    const state = cardButton({ salesOn: m.salesOn, current: current(sub), tierId: String(tier.id), mark: typeof tier.badge === 'string' && !tier.badge.startsWith('/') && !/^https?:/i.test(tier.badge) ? tier.badge : '✨', expires: expiresOf(sub), canAfford: m.canAfford(cost) });
    return subscriptionCard(ctx, kind, tier, cardFooter(ctx, state, { tier: String(tier.id), subType: kind, cost }, tierColor(tier, '#888888')));
  };
  panels.push(panel(doc, 'user', 'Stand out with a colored nickname and exclusive in-room features.', m.salesOn,
    [element(doc, 'div', { className: 'svc-tier-grid' }, offered(m.catalog.user, 'user').map((t) => subCard('user', t)))]));
  if (m.roomManager) {
    tabs.push(['room', '🏠 Room']);
    panels.push(panel(doc, 'room', 'Give your room a distinctive color glow, expanded capacity, and more. Applies to this room.', m.salesOn,
      [element(doc, 'div', { className: 'svc-tier-grid' }, offered(m.catalog.room, 'room').map((t) => subCard('room', t)))]));
  }

  const crowns = offered(m.catalog.crown, 'crown');
  const crownCards = (room: boolean, gift: boolean): HTMLElement[] => crowns.map((tier, i) => {
    const cost = baseCost(tier);
    const sub = room ? m.subs.roomCrown : m.subs.crown;
    const state = gift
      ? (m.salesOn ? (m.canAfford(cost) ? { kind: 'pay' as const, action: 'Gift' } : { kind: 'need' as const }) : { kind: 'unavailable' as const })
      : cardButton({ salesOn: m.salesOn, current: current(sub), tierId: String(tier.id), mark: '👑', expires: expiresOf(sub), needsRoom: room && !m.roomManager, canAfford: m.canAfford(cost) });
    const label = room || gift ? (typeof tier.description === 'string' ? tier.description : '') : 'Personal crown display';
    const pay = { tier: String(tier.id), subType: room || gift ? 'room_crown' : 'crown', cost, giftKind: gift ? 'room_crown' as const : undefined };
    return crownCard(ctx, tier, m.crownIcon(tier), `#${crowns.length - i} Priority`, label, cardFooter(ctx, state, pay, tierColor(tier, '#facc15')), hexToRgbTriplet(tier.color));
  });
  tabs.push(['crown', '👑 Crown']);
  panels.push(element(doc, 'div', { className: 'svc-type-panel', attrs: { 'data-panel': 'crown' } }, [
    m.salesOn ? null : element(doc, 'div', { className: 'svc-disabled-notice', text: DISABLED_TEXT }),
    element(doc, 'div', { className: 'svc-subtabs' }, [
      element(doc, 'button', { className: 'svc-crown-subtab', text: '🏠 Room', attrs: { type: 'button', 'data-sub': 'room' } }),
      element(doc, 'button', { className: 'svc-crown-subtab active', text: '👤 User', attrs: { type: 'button', 'data-sub': 'user' } }),
    ]),
    element(doc, 'div', { className: 'svc-crown-subpanel', attrs: { 'data-sub': 'room', hidden: '' } }, [
      element(doc, 'p', { className: 'svc-panel-intro', text: 'Crowns appear alongside room names and rank rooms in the browser — highest tier listed first.' }),
      m.roomManager ? null : element(doc, 'p', { className: 'svc-panel-note', text: 'Create a room and open Services from within it to apply a crown to your room.' }),
      element(doc, 'div', { className: 'svc-crown-list' }, crownCards(true, false)),
    ]),
    element(doc, 'div', { className: 'svc-crown-subpanel', attrs: { 'data-sub': 'user' } }, [
      element(doc, 'p', { className: 'svc-panel-intro', text: 'Add a personal crown that displays next to your name in chat and voice.' }),
      element(doc, 'div', { className: 'svc-crown-list' }, crownCards(false, false)),
    ]),
  ]));

  tabs.push(['giftroom', '🎁 Gift Room']);
  panels.push(giftRoomPanel(m, ctx, crownCards(false, true)));

  tabs.push(['badge', '🏅 Badge']);
  const ownedBadges = new Map(m.subs.badges.map((b) => b as Subscription).filter((b) => current(b)).map((b) => [String(b.tier), b]));
  panels.push(panel(doc, 'badge', 'Collect custom badges to display next to your name. Manage which ones to show in ⚙️ Settings.', m.salesOn,
    groupByPrice(offered(m.catalog.badge, 'badge')).map((group) => element(doc, 'div', { className: 'svc-price-group' }, [
      element(doc, 'div', { className: 'svc-price-label', text: `${group.price.toLocaleString()} QN` }),
      element(doc, 'div', { className: 'svc-badge-grid' }, group.tiers.map((tier) => {
        const owned = ownedBadges.get(String(tier.id));
        const cost = baseCost(tier);
        const footer = cardFooter(ctx, badgeButton(m.salesOn, !!owned, m.canAfford(cost)), { tier: String(tier.id), subType: 'badge', cost }, tierColor(tier, '#a78bfa'));
        return badgeCard(ctx, tier, owned ? { displaying: m.badgeDisplay.map(String).includes(String(tier.id)), expires: expiresOf(owned) } : null, footer);
      })),
    ]))));

  tabs.push(['id', '🪪 ID']);
  const ids = offered(m.catalog.id, 'id');
  panels.push(panel(doc, 'id', 'Purchase a special ID — each type comes with its own price and perks. Message the operator privately about ID availability before purchasing.', m.salesOn,
    ids.length ? groupByPrice(ids).map((group) => element(doc, 'div', { className: 'svc-price-group' }, [
      element(doc, 'div', { className: 'svc-price-label', text: `${group.price.toLocaleString()} QN` }),
      element(doc, 'div', { className: 'svc-id-grid' }, group.tiers.map((tier) => {
        const cost = baseCost(tier);
        const state = m.salesOn ? (m.canAfford(cost) ? { kind: 'pay' as const, action: 'Buy' } : { kind: 'need' as const }) : { kind: 'unavailable' as const };
        return idCard(ctx, tier, cardFooter(ctx, state, { tier: String(tier.id), subType: 'id', cost, once: true }, tierColor(tier, '#888888')));
      })),
    ])) : [element(doc, 'div', { className: 'svc-empty', text: 'No ID types available yet — check back soon.' })]));

  const highlights = offered(m.catalog.highlight, 'highlight');
  if (highlights.length) {
    tabs.push(['highlight', '✨ Highlight']);
    panels.push(panel(doc, 'highlight', 'Wrap every message you send in a premium accent — pick the look that fits you.', m.salesOn,
      [element(doc, 'div', { className: 'svc-tier-grid' }, highlights.map((tier) => {
        const cost = baseCost(tier);
        const state = cardButton({ salesOn: m.salesOn, current: current(m.subs.highlight), tierId: String(tier.id), mark: '✨', expires: expiresOf(m.subs.highlight), switchable: true, canAfford: m.canAfford(cost) });
        return highlightCard(ctx, tier, cardFooter(ctx, state, { tier: String(tier.id), subType: 'highlight', cost }, tierColor(tier, '#F5B301')));
      }))]));
  }

  tabs.push(['settings', '⚙️ Settings']);
  panels.push(settingsPanel(m));
  return { tabs, panels };
}

function giftRoomPanel(m: ShopModel, ctx: CardContext, crownGiftCards: HTMLElement[]): HTMLElement {
  const { doc } = m;
  const targets = giftRoomTargets(m.channels, m.myId);
  const select = element(doc, 'select', { className: 'svc-giftroom-select', attrs: { 'aria-label': 'Target Room' } }, [
    element(doc, 'option', { text: 'Choose a room…', attrs: { value: '' } }),
    ...targets.map((t) => element(doc, 'option', { text: t.name, attrs: { value: t.code } })),
  ]);
  if (m.roomCode && targets.some((t) => t.code === m.roomCode)) select.value = m.roomCode;
  const hint = element(doc, 'div', { className: 'svc-giftroom-hint' });
  const showHint = (): void => {
    const target: RoomTarget | undefined = targets.find((t) => t.code === select.value);
    if (!target) {
      hint.textContent = targets.length ? 'Select a room to see its current color & crown.' : 'No other rooms available to gift to yet.';
      return;
    }
    const named = (kind: 'room' | 'crown', id: string | null): string => (id ? tierName(findTier(m.catalog, kind, id) ?? { id, name: id }) : 'None');
    hint.textContent = `Current color: ${named('room', target.subTier)} · Current crown: ${named('crown', target.crownTier)}`;
  };
  select.addEventListener('change', showHint);
  showHint();
  const colorCards = offered(m.catalog.room, 'room').map((tier) => {
    const cost = baseCost(tier);
    const state = m.salesOn ? (m.canAfford(cost) ? { kind: 'pay' as const, action: 'Gift' } : { kind: 'need' as const }) : { kind: 'unavailable' as const };
    return subscriptionCard(ctx, 'room', tier, cardFooter(ctx, state, { tier: String(tier.id), subType: 'room', cost, giftKind: 'room' }, tierColor(tier, '#888888')));
  });
  return panel(doc, 'giftroom', "Gift a color or crown subscription to another room — it applies for all of that room's members.", m.salesOn, [
    element(doc, 'label', { className: 'svc-giftroom-label', text: 'Target Room' }), select, hint,
    element(doc, 'div', { className: 'svc-subtabs' }, [
      element(doc, 'button', { className: 'svc-giftroom-subtab active', text: '🎨 Color', attrs: { type: 'button', 'data-sub': 'color' } }),
      element(doc, 'button', { className: 'svc-giftroom-subtab', text: '👑 Crown', attrs: { type: 'button', 'data-sub': 'crown' } }),
    ]),
    element(doc, 'div', { className: 'svc-giftroom-subpanel svc-tier-grid', attrs: { 'data-sub': 'color' } }, colorCards),
    element(doc, 'div', { className: 'svc-giftroom-subpanel svc-crown-list', attrs: { 'data-sub': 'crown', hidden: '' } }, crownGiftCards),
    element(doc, 'div', { className: 'svc-giftroom-status', attrs: { role: 'status' } }),
  ]);
}

function settingsPanel(m: ShopModel): HTMLElement {
  const { doc } = m;
  const now = m.now;
  const plan = (label: string, kind: 'user' | 'crown' | 'room' | 'highlight', sub: Subscription | null | undefined): HTMLElement => {
    const tier = currentTier(sub, now);
    const entry = tier ? findTier(m.catalog, kind, tier) : null;
    return element(doc, 'div', { className: 'svc-my-plan' }, [
      element(doc, 'div', { className: 'svc-my-plan-label', text: label }),
      tier
        ? element(doc, 'div', { className: 'svc-my-plan-on', text: `● Active ${entry ? tierName(entry) : tierLabel(tier)}`, style: { color: tierColor(entry, '#888') } })
        : element(doc, 'div', { className: 'svc-my-plan-off', text: '○ None' }),
      element(doc, 'div', { className: 'svc-my-plan-end', text: tier ? `Expires ${expiresText(sub?.expires_at)}` : 'No active plan' }),
    ]);
  };
  const userTier = currentTier(m.subs.user, now);
  const owned = m.subs.badges.map((b) => b as Subscription).filter((b) => currentTier(b, now)).map((b) => {
    const entry = findTier(m.catalog, 'badge', b.tier);
    return { id: String(b.tier), mark: typeof entry?.badge === 'string' ? entry.badge : '', name: entry ? tierName(entry) : String(b.tier) };
  });
  const userEntry = userTier ? findTier(m.catalog, 'user', userTier) : null;
  const { options, selected } = badgeChoices(userTier, typeof userEntry?.badge === 'string' ? userEntry.badge : '', owned, m.badgeDisplay);
  const count = element(doc, 'span', { className: 'svc-my-badge-count', text: `Badge Display (${selected ? 1 : 0} / 1 showing)` });
  const picker = element(doc, 'div', { className: 'svc-my-badges' }, options.map((o) => element(doc, 'button', {
    className: `svc-my-badge-opt${o.id === selected ? ' selected' : ''}`, attrs: { type: 'button', 'data-badge': o.id },
  }, [element(doc, 'span', { text: o.mark }), element(doc, 'span', { text: o.name })])));
  return element(doc, 'div', { className: 'svc-type-panel', attrs: { 'data-panel': 'settings' } }, [
    element(doc, 'div', { className: 'svc-my-wallet' }, [
      element(doc, 'span', { className: 'svc-my-wallet-bal', text: `${m.totalCoins.toLocaleString()} QN` }),
      element(doc, 'span', { className: 'svc-my-wallet-label', text: 'QN Coins' }),
      element(doc, 'button', { className: 'svc-wallet-cashin-btn', text: 'Top Up', attrs: { type: 'button' } }),
    ]),
    element(doc, 'h4', { text: 'Active Plans' }),
    element(doc, 'div', { className: 'svc-my-plans' }, [
      plan('User', 'user', m.subs.user), plan('Crown', 'crown', m.subs.crown),
      m.roomManager ? plan('Room', 'room', m.subs.room) : null,
      m.catalog.highlight.length ? plan('Message Highlight', 'highlight', m.subs.highlight) : null,
    ]),
    element(doc, 'h4', {}, [count]),
    options.length
      ? element(doc, 'div', { className: 'svc-my-badge-pick' }, [
        element(doc, 'p', { text: 'Choose 1 badge to display next to your name in chat and voice.' }),
        picker,
        element(doc, 'button', { className: 'svc-my-save-btn', text: 'Save Display', attrs: { type: 'button' } }),
        element(doc, 'span', { className: 'svc-my-badge-status', attrs: { role: 'status' } }),
      ])
      : element(doc, 'p', { text: "You don't own any badges yet — visit the 🏅 Badge tab to collect some." }),
  ]);
}

export function durationBar(doc: Document): HTMLElement {
  return element(doc, 'div', { className: 'svc-duration-bar' }, SHOP_DURATIONS.map((d) => element(doc, 'button', {
    className: `svc-duration-pill${d.months === 1 ? ' active' : ''}`,
    attrs: { type: 'button', 'data-months': String(d.months), 'data-multiplier': String(d.multiplier) },
  }, [element(doc, 'span', { text: d.label }), d.saving ? element(doc, 'small', { text: d.saving }) : null])));
}
