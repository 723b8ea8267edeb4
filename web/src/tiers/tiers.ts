// The catalogue, the user's own subscriptions and the rankings in every window, with the checks
// other parts make of them and the leaderboard window.
import type { UpdateUser } from '../session/current-user';
import type { WindowEvents } from '../app/window-events';
import type { WindowState, OwnSubscriptions } from '../app/window-state';
import type { ApiResult, RequestOptions } from '../net/rest';
import { serverTime } from '../net/server-clock';
import type { SocketPort } from '../net/socket-port';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { catalogFrom, crownsOf, currentTier, emptyCatalog, findTier, highlightColor, iconBadge, roomRenameAllowance, shownBadgeId, tierBadge, toolbarSharesScreen, userTierAllows, type RenameAllowance, type ServiceCatalog, type TierFeature } from './catalog';
import { crownBadge, crownName, crownSortKey, type CrownTier } from './crowns';
import { patronPositions, patronsFrom, renderLeaderboard, type Patron } from './leaderboard';

export interface TiersDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  socket: Pick<SocketPort, 'on'>;
  /** The signed-in user's record, changed through its owner (its tiers are derived, never stored). */
  updateUser: UpdateUser;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  setWindowTitle(title: string): void;
  windowAction(action: 'close' | 'minimize'): void;
  random(): number;
}

export interface Tiers {
  catalog(): ServiceCatalog;
  crowns(): CrownTier[];
  crownSortKey(tier: unknown): number;
  crownName(tier: unknown): string | null;
  crownBadge(tier: unknown, className?: string): HTMLElement | null;
  /** The badge drawn next to a user's name in lists, with its title; null when none is shown. */
  shownBadge(user: { badgeTiers?: unknown; badgeDisplay?: unknown } | null | undefined): { mark: HTMLElement; title: string } | null;
  /** A named icon of the catalogue, else the fallback (none when empty). */
  iconBadge(id: string, fallback: string): HTMLElement | null;
  /** The user's own user tier allows a feature; an expired subscription allows nothing. */
  ownTierAllows(feature: TierFeature): boolean;
  /** The room toolbar's screen button acts for this user. */
  toolbarSharesScreen(): boolean;
  /** What the user's own room subscription allows in renaming a room. */
  renameAllowance(): RenameAllowance | null;
  patronRank(userId: unknown): number | null;
  loadCatalog(): Promise<void>;
  dispose: Disposer;
}

type SubscriptionKey = Exclude<keyof OwnSubscriptions, 'badges' | 'ids'>;

const SINGLE: ReadonlyArray<[event: 'my-subscription' | 'my-room-subscription' | 'my-crown-subscription' | 'my-room-crown-subscription' | 'my-highlight-subscription', key: SubscriptionKey]> = [
  ['my-subscription', 'user'], ['my-room-subscription', 'room'], ['my-crown-subscription', 'crown'],
  ['my-room-crown-subscription', 'roomCrown'], ['my-highlight-subscription', 'highlight'],
];


/** Every drawn message of the user takes the highlight of the tier, or loses it. */
export function restyleHighlights(doc: Document, userId: unknown, tier: string | null): void {
  if (userId === undefined || userId === null) return;
  doc.querySelectorAll<HTMLElement>('.message[data-user-id], .dm-float-msg-wrap[data-user-id]').forEach((el) => {
    if (el.dataset.userId !== String(userId)) return;
    if (tier) {
      el.dataset.hlTier = tier;
      el.style.setProperty('--premium-highlight', `var(--hl--${tier}, #F5B301)`);
      el.classList.add('premium-highlight');
    } else {
      delete el.dataset.hlTier;
      el.style.removeProperty('--premium-highlight');
      el.classList.remove('premium-highlight');
    }
  });
}

export function setUpTiers(deps: TiersDeps): Tiers {
  const { doc, state, events } = deps;
  const store = new DisposableStore();
  let catalog = emptyCatalog();
  let patrons: Patron[] = [];
  let positions = new Map<string, number>();
  const subs = (): OwnSubscriptions => state.account.subscriptions;
  // Expiries are the server's dates: judged by its clock, not this machine's.
  const now = (): number => serverTime(state.connection.serverTime, deps.clock);
  const isBoard = state.isToolWindow && state.windowKind === 'leaderboard';
  let loading = false;

  const applyHighlightColors = (): void => {
    const root = doc.documentElement;
    for (const entry of catalog.highlight) {
      if (typeof entry.id === 'string' && /^[\w-]+$/.test(entry.id) && typeof entry.color === 'string' && /^#[0-9a-fA-F]{3,8}$/.test(entry.color)) {
        root.style.setProperty(`--hl--${entry.id}`, entry.color);
      }
    }
    const color = highlightColor(catalog);
    if (/^#[0-9a-fA-F]{3,8}$/.test(color)) root.style.setProperty('--premium-highlight', color);
  };

  const loadCatalog = async (): Promise<void> => {
    const result = await deps.api('GET', '/api/services');
    if (!result.ok) return;
    catalog = catalogFrom(result.data);
    applyHighlightColors();
    events.emit('roomsChanged', state.account.channels);
    events.emit('catalogChanged');
  };

  const drawBoard = (): void => {
    if (!isBoard) return;
    renderLeaderboard({
      doc,
      serverUrl: state.serverUrl,
      inWindow: true,
      random: deps.random,
      close: () => deps.windowAction('close'),
      minimize: () => deps.windowAction('minimize'),
    }, patrons);
    state.popoutRendered = true;
  };
  const applyRankings = (list: Patron[]): void => {
    patrons = list;
    positions = patronPositions(patrons);
    events.emit('rankingsChanged');
    if (isBoard && doc.getElementById('leaderboard-modal')) drawBoard();
  };
  const loadRankings = async (): Promise<void> => {
    const result = await deps.api('GET', '/api/rankings');
    if (result.ok) applyRankings(patronsFrom(result.data));
  };

  const on = deps.socket.on;
  for (const [event, key] of SINGLE) {
    store.add(on(event, (subscription) => {
      subs()[key] = subscription;
      if (key === 'highlight') {
        deps.updateUser((user) => ({ ...user, highlightTier: currentTier(subs().highlight, now()) }), { save: false });
      }
      events.emit('subscriptionsChanged');
    }));
  }
  store.add(on('my-badge-subscriptions', (payload) => {
    subs().badges = payload;
    const tiers = payload.flatMap((b) => {
      const tier = (b as { tier?: unknown } | null)?.tier;
      return typeof tier === 'string' ? [tier] : [];
    });
    deps.updateUser((user) => ({ ...user, badgeTiers: tiers }), { save: false });
    events.emit('subscriptionsChanged');
  }));
  store.add(on('my-id-subscriptions', (payload) => {
    subs().ids = payload;
    events.emit('subscriptionsChanged');
  }));
  store.add(on('service-catalog-updated', () => void loadCatalog()));
  store.add(on('user-highlight-updated', ({ userId, tier }) => {
    if (String(state.account.currentUser?.id) === String(userId)) deps.updateUser((user) => ({ ...user, highlightTier: tier }), { save: false });
    restyleHighlights(doc, userId, tier);
  }));
  store.add(on('rankings-updated', (payload) => applyRankings(payload.patrons)));

  store.add(events.on('toolWindowShown', (kind) => {
    // The profile card shows the user's rank.
    if (kind === 'profile' && state.windowKind === 'profile') void loadRankings();
    if (kind !== 'leaderboard' || !isBoard) return;
    deps.setWindowTitle('Leaderboard');
    drawBoard();
    void loadRankings();
  }));
  // The main window shows the rooms directory, whose order follows the crowns; a room window
  // draws crowns and badges in its member list and reads its room tiers (games, renaming); the
  // profile card draws the user's crown.
  if (!state.isPopout || (state.isToolWindow && (state.windowKind === 'rooms' || state.windowKind === 'profile')) || state.windowKind === 'room') {
    store.add(events.on('currentUserChanged', () => {
      if (catalog.crown.length === 0 && !loading) {
        loading = true;
        void loadCatalog();
      }
    }));
  }

  return {
    catalog: () => catalog,
    crowns: () => crownsOf(catalog),
    crownSortKey: (tier) => crownSortKey(crownsOf(catalog), tier),
    crownName: (tier) => crownName(catalog.crown, tier),
    crownBadge(tier, className) {
      const crown = findTier(catalog, 'crown', tier);
      return crown ? crownBadge(doc, crown, state.serverUrl, className) : null;
    },
    shownBadge(user) {
      const id = shownBadgeId(user, String(state.connection.serverSettings.services_enabled) === 'true');
      const entry = findTier(catalog, 'badge', id);
      const mark = entry ? tierBadge(doc, state.serverUrl, entry.badge, entry.badgeScale) : null;
      if (!id || !mark) return null;
      const name = typeof entry?.name === 'string' && entry.name ? entry.name : id.charAt(0).toUpperCase() + id.slice(1);
      return { mark, title: name };
    },
    iconBadge: (id, fallback) => iconBadge(doc, catalog, state.serverUrl, id, fallback),
    ownTierAllows: (feature) => userTierAllows(catalog, currentTier(subs().user, now()), feature),
    toolbarSharesScreen: () => toolbarSharesScreen(state.account.currentUser, currentTier(subs().user, now())),
    renameAllowance: () => roomRenameAllowance(catalog, subs().room, now()),
    patronRank: (userId) => positions.get(String(userId)) ?? null,
    loadCatalog,
    dispose: () => store.dispose(),
  };
}
