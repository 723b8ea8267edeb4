// The staff tool windows, Subscriptions and Audit Logs: their views when their window shows,
// the answers that fill them, and the buttons that open them.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { ApiResult } from '../net/rest';
import { serverTime } from '../net/server-clock';
import type { OutgoingEvent } from '../net/socket-events';
import type { SessionSocketPort } from '../net/socket-port';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { AuditView } from './audit-view';
import type { FindTier } from './subscription-rules';
import { SubscriptionsView } from './subscriptions-view';

export type StaffWindow = 'subscriptions' | 'auditlogs';

export interface StaffWindowsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  socket: Pick<SessionSocketPort, 'emit' | 'on' | 'connected' | 'onConnect'>;
  api<T = unknown>(method: string, path: string): Promise<ApiResult<T>>;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  windowAction(action: 'close' | 'minimize'): void;
  setWindowTitle(title: string): void;
  /** Opens or focuses a staff tool window (nothing for other users). */
  openStaffWindow(kind: StaffWindow): void;
  /** The service catalogue's tier, for names and colours. */
  findTier: FindTier;
  /** Loads the service catalogue when the window has none; "catalogChanged" follows. */
  ensureCatalog(): void;
}

/** Payments are reviewed by administrators and by users of this effective level or more. */
export const PAYMENT_REVIEW_LEVEL = 99;

export function mayReviewPayments(user: WindowState['account']['currentUser']): boolean {
  return !!user && (user.isAdmin === true || (typeof user.effectiveLevel === 'number' && user.effectiveLevel >= PAYMENT_REVIEW_LEVEL));
}

export function setUpStaffWindows(deps: StaffWindowsDeps): Disposer {
  const { doc, state } = deps;
  const store = new DisposableStore();
  const ownWindow = (kind: StaffWindow): boolean => state.isToolWindow && state.windowKind === kind;
  const frameActions = (kind: StaffWindow) => ({
    ownWindow: ownWindow(kind),
    close: () => {
      if (ownWindow(kind)) deps.windowAction('close');
      else doc.getElementById(kind === 'subscriptions' ? 'subscriptions-modal' : 'audit-logs-modal')?.remove();
    },
    minimize: () => deps.windowAction('minimize'),
  });
  const emit = (...event: OutgoingEvent): void => {
    if (deps.socket.connected()) deps.socket.emit(...event);
  };
  const subscriptions = new SubscriptionsView({
    doc, clock: deps.clock, serverNow: () => serverTime(deps.state.connection.serverTime, deps.clock),
    emit: deps.socket.emit, connected: () => deps.socket.connected(), dialog: deps.dialog, findTier: deps.findTier, ...frameActions('subscriptions'),
  });
  const audit = new AuditView({ doc, clock: deps.clock, api: deps.api, ...frameActions('auditlogs') });

  store.add(deps.events.on('toolWindowShown', (kind) => {
    if (kind === 'subscriptions') {
      deps.setWindowTitle('Subscriptions');
      subscriptions.open();
      deps.ensureCatalog();
    } else if (kind === 'auditlogs') {
      deps.setWindowTitle('Audit Logs');
      void audit.open();
    }
  }));
  store.add(deps.events.on('catalogChanged', () => subscriptions.tiersChanged()));
  // A pop-out shows its view before its socket connects: each connect asks for the list.
  store.add(deps.socket.onConnect(() => {
    if (subscriptions.isOpen) emit('admin-get-subscriptions');
  }));
  store.add(deps.socket.on('admin-subscriptions', (list) => subscriptions.subscriptions(list)));
  store.add(deps.socket.on('admin-gcash-payments', (list) => subscriptions.payments(list)));
  store.add(deps.socket.on('admin-wallet-richlist', (list) => subscriptions.richList(list)));
  const paymentsChanged = (): void => {
    if (mayReviewPayments(state.account.currentUser)) emit('admin-get-gcash-payments');
  };
  store.add(deps.socket.on('admin-gcash-payment-submitted', paymentsChanged));
  store.add(deps.socket.on('admin-gcash-payments-refresh', paymentsChanged));

  const onClick = (id: string, kind: StaffWindow): void => {
    const button = doc.getElementById(id);
    if (button) store.add(listenDom(button, 'click', () => deps.openStaffWindow(kind)));
  };
  onClick('home-link-subscriptions', 'subscriptions');
  onClick('home-link-logs', 'auditlogs');
  return () => store.dispose();
}
