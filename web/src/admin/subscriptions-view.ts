// The Subscriptions window: active user, room and crown subscriptions with revoke, the richest
// wallets and the GCash payments awaiting approval. Every server value goes in as text.
import { element } from '../ui/element';
import type { Emit, OutgoingEvent } from '../net/socket-events';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import { buildStaffFrame } from './staff-frame';
import {
  capitalised, classToken, countText, expiryOf, groupSubscriptions, isActive, isPendingPayment, matchesSearch,
  paymentTime, rankOf, richBalance, richBars, SUB_KINDS, text, tierChip, userIdOf,
  type FindTier, type PaymentRecord, type RichRecord, type SubKind, type SubscriptionRecord,
} from './subscription-rules';

export interface SubscriptionsDeps {
  doc: Document;
  clock: Clock;
  /** The server's time: expiries are its dates. */
  serverNow(): number;
  emit: Emit;
  connected(): boolean;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  findTier: FindTier;
  ownWindow: boolean;
  close(): void;
  minimize(): void;
}

type Tab = SubKind | 'wallet' | 'gcash';
const TABS: ReadonlyArray<[Tab, string]> = [['user', 'User'], ['room', 'Room'], ['crown', 'Crown'], ['wallet', 'Wallets'], ['gcash', 'GCash']];
/** The list is asked again this long after a revoke, once the server has applied it. */
export const REVOKE_RELOAD_MS = 400;

export class SubscriptionsView {
  private groups: Record<SubKind, SubscriptionRecord[]> = { user: [], room: [], crown: [] };
  private pendingGcashCount = 0;
  private root: HTMLElement | null = null;
  /** The server's list has come: until then the lists read "Loading…". */
  private listed = false;
  private search: HTMLInputElement | null = null;

  constructor(private readonly deps: SubscriptionsDeps) {}

  /** Shows the view and asks for the subscriptions. */
  open(): void {
    this.build();
    this.send('admin-get-subscriptions');
  }

  get isOpen(): boolean {
    return !!this.root?.isConnected;
  }

  /** The catalogue came or changed: the tier chips take its names and colours. */
  tiersChanged(): void {
    if (this.isOpen && this.listed) this.drawSubscriptions();
  }

  private send(...event: OutgoingEvent): void {
    if (this.deps.connected()) this.deps.emit(...event);
  }

  private el(id: string): HTMLElement | null {
    return this.deps.doc.getElementById(id);
  }

  private build(): void {
    const { doc } = this.deps;
    const refresh = element(doc, 'button', { className: 'staff-window-btn', text: '⟳', attrs: { id: 'subs-admin-refresh-btn', type: 'button', title: 'Refresh', 'aria-label': 'Refresh' } });
    listenDom(refresh, 'click', () => this.send('admin-get-subscriptions'));
    const frame = buildStaffFrame({
      doc, id: 'subscriptions-modal', title: 'Active Subscriptions', subtitle: 'View and manage user, room, and crown subscriptions',
      minimizeId: 'subs-admin-min-btn', ownWindow: this.deps.ownWindow, close: this.deps.close, minimize: this.deps.minimize, actions: [refresh],
    });
    this.root = frame.root;
    const search = element(doc, 'input', { className: 'subs-admin-search', attrs: { id: 'subs-admin-search', type: 'text', placeholder: 'Search by username or tier…' } });
    const clear = element(doc, 'button', { className: 'subs-admin-search-clear', text: '✕', attrs: { id: 'subs-admin-search-clear', type: 'button', title: 'Clear' }, style: { display: 'none' } });
    this.search = search;
    listenDom(search, 'input', () => {
      clear.style.display = search.value ? '' : 'none';
      this.drawSubscriptions();
    });
    listenDom(clear, 'click', () => {
      search.value = '';
      clear.style.display = 'none';
      this.drawSubscriptions();
      search.focus();
    });
    const tabs = TABS.map(([key, label]) => {
      const tab = element(doc, 'button', { className: 'subs-admin-tab', attrs: { type: 'button', 'data-subs-tab': key } }, [
        element(doc, 'span', { text: label }),
        element(doc, 'span', { className: 'subs-badge', text: '0', attrs: { id: `subs-badge-${key}` } }),
      ]);
      listenDom(tab, 'click', () => this.choose(key));
      return tab;
    });
    const panels = TABS.map(([key]) => element(doc, 'div', { className: 'subs-panel', attrs: { id: `subs-panel-${key}` } }, [
      element(doc, 'div', { className: 'subs-list', text: 'Loading…', attrs: { id: `subs-list-${key}` } }),
    ]));
    frame.body.append(
      element(doc, 'div', { className: 'subs-admin-hero', attrs: { id: 'subs-admin-hero' } }),
      element(doc, 'div', { className: 'subs-admin-tabs' }, tabs),
      element(doc, 'div', { className: 'subs-admin-search-row' }, [search, clear]),
      ...panels,
    );
    this.choose('user');
    this.drawHero();
  }

  private choose(tab: Tab): void {
    this.root?.querySelectorAll<HTMLElement>('.subs-admin-tab').forEach((el) => el.classList.toggle('active', el.dataset.subsTab === tab));
    this.root?.querySelectorAll<HTMLElement>('.subs-panel').forEach((el) => { el.style.display = el.id === `subs-panel-${tab}` ? '' : 'none'; });
    if (tab === 'gcash') this.send('admin-get-gcash-payments');
    if (tab === 'wallet') this.send('admin-get-wallet-richlist');
  }

  /** "admin-subscriptions". */
  subscriptions(list: unknown): void {
    this.listed = true;
    this.groups = groupSubscriptions(list);
    for (const kind of SUB_KINDS) this.badge(kind, this.groups[kind].length);
    this.drawSubscriptions();
    this.drawHero();
  }

  /** "admin-gcash-payments". */
  payments(payments: PaymentRecord[]): void {
    this.pendingGcashCount = payments.filter(isPendingPayment).length;
    this.badge('gcash', this.pendingGcashCount);
    this.drawHero();
    const holder = this.el('subs-list-gcash');
    if (!holder) return;
    if (!payments.length) {
      holder.replaceChildren(this.empty('No GCash payments yet.'));
      return;
    }
    holder.replaceChildren(...payments.map((payment) => this.paymentCard(payment)));
  }

  /** "admin-wallet-richlist". */
  richList(rich: RichRecord[]): void {
    this.badge('wallet', rich.length);
    const holder = this.el('subs-list-wallet');
    if (!holder) return;
    if (!rich.length) {
      holder.replaceChildren(this.empty('No wallet balances found.'));
      return;
    }
    const { doc } = this.deps;
    const bars = richBars(rich);
    holder.replaceChildren(...rich.map((record, i) => {
      const rank = rankOf(i + 1);
      return element(doc, 'div', { className: 'wallet-rich-row' }, [
        element(doc, 'span', { className: `wallet-rank ${rank.className}`.trim(), text: rank.label }),
        element(doc, 'span', { className: 'wallet-rich-name', text: text(record.username) }),
        element(doc, 'span', { className: 'wallet-rich-balance', text: richBalance(record.balance) }),
        element(doc, 'div', { className: 'wallet-rich-bar' }, [element(doc, 'div', { className: 'wallet-rich-fill', style: { width: `${bars[i]}%` } })]),
      ]);
    }));
  }

  private badge(tab: Tab, count: number): void {
    const badge = this.el(`subs-badge-${tab}`);
    if (badge) badge.textContent = countText(count);
  }

  private empty(message: string | Array<Node | string>): HTMLElement {
    return element(this.deps.doc, 'div', { className: 'subs-empty' }, typeof message === 'string' ? [message] : message);
  }

  private drawHero(): void {
    const hero = this.el('subs-admin-hero');
    if (!hero) return;
    const { doc } = this.deps;
    const now = this.deps.serverNow();
    const active = (kind: SubKind): number => this.groups[kind].filter((r) => isActive(r, now)).length;
    const card = (tab: Tab, icon: string, label: string, value: number, hot = false): HTMLElement => {
      const el = element(doc, 'button', { className: `sa-hero-card${hot ? ' is-hot' : ''}`, attrs: { type: 'button', 'data-subs-tab': tab } }, [
        element(doc, 'span', { className: 'sa-hero-icon', text: icon }),
        element(doc, 'span', { className: 'sa-hero-value', text: countText(value) }),
        element(doc, 'span', { className: 'sa-hero-label', text: label }),
      ]);
      listenDom(el, 'click', () => this.choose(tab));
      return el;
    };
    hero.replaceChildren(
      card('user', '👤', 'Member subs', active('user')),
      card('room', '🏠', 'Room subs', active('room')),
      card('crown', '👑', 'Crowns', active('crown')),
      card('gcash', '⏳', 'Pending GCash', this.pendingGcashCount, this.pendingGcashCount > 0),
    );
  }

  private drawSubscriptions(): void {
    const searchText = this.search?.value ?? '';
    for (const kind of SUB_KINDS) {
      const holder = this.el(`subs-list-${kind}`);
      if (!holder) continue;
      const rows = this.groups[kind].filter((r) => matchesSearch(r, kind, searchText, this.deps.findTier));
      if (rows.length) holder.replaceChildren(...rows.map((r) => this.subscriptionRow(r, kind)));
      else if (searchText.trim()) {
        holder.replaceChildren(this.empty(['No results for "', element(this.deps.doc, 'b', { text: searchText.trim() }), '".']));
      } else holder.replaceChildren(this.empty('No active subscriptions.'));
    }
  }

  private subscriptionRow(record: SubscriptionRecord, kind: SubKind): HTMLElement {
    const { doc } = this.deps;
    const expiry = expiryOf(record.expires_at, this.deps.serverNow());
    const chip = tierChip(kind, record.tier, this.deps.findTier);
    const name = text(record.username);
    const revoke = element(doc, 'button', { className: 'sa-revoke admin-btn btn-danger', text: 'Revoke', attrs: { type: 'button' } });
    listenDom(revoke, 'click', () => void this.revoke(record, kind));
    return element(doc, 'div', { className: `subs-admin-row sa-row sa-row--${expiry.state}`, style: { '--tier-color': chip.color } }, [
      element(doc, 'span', { className: 'sa-avatar', text: name ? [...name][0]!.toUpperCase() : '?' }),
      element(doc, 'span', { className: 'sa-name', text: name }),
      element(doc, 'span', { className: 'sa-tier-chip', text: chip.name, style: { color: chip.color } }),
      element(doc, 'span', { className: 'sa-expiry' }, [
        element(doc, 'span', { className: 'sa-expiry-text', text: expiry.text }),
        element(doc, 'span', { className: 'sa-meter' }, [element(doc, 'span', { className: 'sa-meter-fill', style: { width: `${expiry.meter}%` } })]),
      ]),
      revoke,
    ]);
  }

  private async revoke(record: SubscriptionRecord, kind: SubKind): Promise<void> {
    const userId = userIdOf(record.user_id);
    if (userId === null) return;
    const answer = await this.deps.dialog({ title: 'Revoke Subscription', text: 'Revoke this subscription?', okLabel: 'Revoke', danger: true });
    if (answer !== true) return;
    this.send('admin-revoke-subscription', { userId, subType: kind });
    this.deps.clock.setTimeout(() => this.send('admin-get-subscriptions'), REVOKE_RELOAD_MS);
  }

  private paymentCard(payment: PaymentRecord): HTMLElement {
    const { doc } = this.deps;
    const ref = text(payment.ref_code);
    const status = text(payment.status);
    const pending = isPendingPayment(payment);
    const actions: HTMLElement[] = [];
    if (pending) {
      const approve = element(doc, 'button', { className: 'gcash-approve admin-btn btn-accent', text: 'Approve', attrs: { type: 'button' } });
      const reject = element(doc, 'button', { className: 'gcash-reject admin-btn btn-danger', text: 'Reject', attrs: { type: 'button' } });
      listenDom(approve, 'click', () => void this.approve(ref));
      listenDom(reject, 'click', () => void this.reject(ref));
      actions.push(element(doc, 'div', { className: 'gcash-actions' }, [approve, reject]));
    }
    return element(doc, 'div', { className: `gcash-admin-card gcash-admin-card--${classToken(status)}` }, [
      element(doc, 'div', { className: 'gcash-tier' }, [
        element(doc, 'b', { text: capitalised(text(payment.tier)) }), ' ', element(doc, 'span', { className: 'gcash-kind', text: text(payment.sub_type) }),
      ]),
      element(doc, 'div', { className: 'gcash-user', text: text(payment.username) }),
      element(doc, 'div', { className: 'gcash-ref' }, [element(doc, 'span', { text: 'Ref' }), ' ', element(doc, 'code', { text: ref })]),
      element(doc, 'div', { className: 'gcash-txn' }, [element(doc, 'span', { text: 'TXN' }), ' ', element(doc, 'code', { text: text(payment.gcash_ref) || 'awaiting' })]),
      element(doc, 'div', { className: 'gcash-amount', text: `₱${text(payment.amount_php)} · ${paymentTime(payment.created_at)}` }),
      element(doc, 'span', { className: 'gcash-status', text: status }),
      ...actions,
    ]);
  }

  private async approve(ref: string): Promise<void> {
    const answer = await this.deps.dialog({ title: 'Approve GCash Payment', text: `Approve GCash payment ${ref}?`, okLabel: 'Approve' });
    if (answer === true) this.send('admin-approve-gcash-payment', { refCode: ref });
  }

  private async reject(ref: string): Promise<void> {
    const notes = await this.deps.dialog({
      title: 'Reject GCash Payment', text: `Reason for rejecting ${ref} (optional):`, value: '', placeholder: 'Reason (optional)', okLabel: 'Reject', danger: true,
    });
    if (typeof notes === 'string') this.send('admin-reject-gcash-payment', { refCode: ref, notes });
  }
}
