// Staff tools: active subscriptions with revoke, manual GCash payments awaiting approval (a
// submitted manual top-up lands here; approving it credits the payer), the wallet rich list, and
// the audit log that staff actions write, with its figures, filters and paging.

const isStaff = (user) => user?.isAdmin === true || user?.isDev === true;
const mayReview = (user) => user?.isAdmin === true || Number(user?.effectiveLevel ?? 0) >= 99;

export default function staff({ state, reply, bearer, userOf }) {
  /** Records as the client gets them: { user_id, username, tier, expires_at, sub_type }. */
  state.activeSubscriptions = [];
  /** { ref_code, gcash_ref, status, tier, sub_type, username, amount_php, created_at, txId?, userId? }. */
  state.gcashPayments = [];
  /** Newest first: { id, action, severity, category, actor_name, target_user_name, target_channel_name, ip_address, metadata, created_at }. */
  state.auditLog = [];
  let nextAudit = 1;
  let io = null;

  state.recordAudit = (entry) => {
    state.auditLog.unshift({
      id: nextAudit++, severity: 'info', category: 'content', actor_name: null, target_user_name: null,
      target_channel_name: null, ip_address: '127.0.0.1', metadata: {}, created_at: new Date().toISOString(), ...entry,
    });
  };
  const staffSockets = () => (io ? [...io.of('/').sockets.values()].filter((s) => mayReview(s.data.user)) : []);
  state.paymentSubmitted = (tx, user) => {
    state.gcashPayments.unshift({
      ref_code: `REF-${tx.id}`, gcash_ref: tx.submitted, status: 'submitted', tier: 'top-up', sub_type: 'wallet',
      username: user.username, amount_php: (tx.pkg.basePhpCentavos / 100).toFixed(2), created_at: new Date().toISOString(),
      txId: tx.id, userId: user.id,
    });
    for (const socket of staffSockets()) socket.emit('admin-gcash-payment-submitted');
  };

  const richList = () => [...(state.wallets ?? new Map()).entries()]
    .map(([userId, wallet]) => ({ username: state.users.find((u) => u.id === userId)?.username ?? '?', balance: wallet.balance }))
    .sort((a, b) => b.balance - a.balance);
  const paymentRecord = ({ txId, userId, ...shown }) => shown;

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const staffOnly = (handler) => (...args) => {
      if (!isStaff(me())) return socket.emit('error-msg', 'Staff only.');
      handler(...args);
    };
    const reviewerOnly = (handler) => (...args) => {
      if (!mayReview(me())) return socket.emit('error-msg', 'Not allowed.');
      handler(...args);
    };
    socket.on('admin-get-subscriptions', staffOnly(() => socket.emit('admin-subscriptions', state.activeSubscriptions)));
    socket.on('admin-revoke-subscription', staffOnly((payload) => {
      const userId = payload?.userId;
      const kind = payload?.subType;
      const gone = state.activeSubscriptions.find((s) => s.user_id === userId && (s.sub_type ?? 'user') === kind);
      state.activeSubscriptions = state.activeSubscriptions.filter((s) => s !== gone);
      if (gone) state.recordAudit({ action: 'revoke_subscription', category: 'user_mgmt', actor_name: me().username, target_user_name: gone.username });
    }));
    socket.on('admin-get-wallet-richlist', staffOnly(() => socket.emit('admin-wallet-richlist', richList())));
    socket.on('admin-get-gcash-payments', reviewerOnly(() => socket.emit('admin-gcash-payments', state.gcashPayments.map(paymentRecord))));
    const settle = (status, action, severity) => reviewerOnly((payload) => {
      const payment = state.gcashPayments.find((p) => p.ref_code === payload?.refCode);
      if (!payment || (payment.status !== 'submitted' && payment.status !== 'pending')) return socket.emit('error-msg', 'Payment not found.');
      payment.status = status;
      if (status === 'approved' && payment.txId) {
        const tx = state.transactions?.get(payment.txId);
        if (tx) state.creditWallet?.(payment.userId, tx.pkg.qnAwardCentavos, 'deposit_gcash', 'GCash top-up', payment.ref_code);
      }
      if (status === 'rejected' && payment.userId) {
        for (const s of io.of('/').sockets.values()) if (s.data.user?.id === payment.userId) s.emit('gcash-payment-rejected', { refCode: payment.ref_code });
      }
      state.recordAudit({
        action, severity, category: 'content', actor_name: me().username, target_user_name: payment.username,
        metadata: status === 'rejected' && payload?.notes ? { reason: String(payload.notes) } : {},
      });
      for (const s of staffSockets()) s.emit('admin-gcash-payments-refresh');
    });
    socket.on('admin-approve-gcash-payment', settle('approved', 'gcash_approve', 'warning'));
    socket.on('admin-reject-gcash-payment', settle('rejected', 'gcash_reject', 'warning'));
  }

  const authedStaff = (handler) => (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    if (!isStaff(user)) return reply(403, { error: 'Staff only.' });
    return handler(request);
  };

  function filtered(query) {
    const q = String(query.q ?? '').toLowerCase();
    const from = query.from ? Date.parse(query.from) : -Infinity;
    const to = query.to ? Date.parse(query.to) : Infinity;
    const newestFirst = [...state.auditLog].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at));
    return newestFirst.filter((e) => {
      if (query.category && e.category !== query.category) return false;
      if (query.severity && e.severity !== query.severity) return false;
      const at = Date.parse(e.created_at);
      if (at < from || at > to) return false;
      if (!q) return true;
      return [e.action, e.actor_name, e.target_user_name, e.target_channel_name, JSON.stringify(e.metadata)]
        .some((field) => String(field ?? '').toLowerCase().includes(q));
    });
  }

  const routes = {
    'GET /api/admin/audit-logs': authedStaff(({ query }) => {
      const limit = Math.min(200, Math.max(1, Number(query.limit) || 50));
      const page = Math.max(1, Number(query.page) || 1);
      const all = filtered(query);
      const logs = all.slice((page - 1) * limit, page * limit).map(({ id, ...entry }) => entry);
      return reply(200, { logs, total: all.length, pages: Math.max(1, Math.ceil(all.length / limit)) });
    }),
    'GET /api/admin/audit-logs/stats': authedStaff(() => {
      const bySeverity = ['critical', 'warning', 'info'].map((severity) => ({ severity, cnt: state.auditLog.filter((e) => e.severity === severity).length }));
      const dayAgo = Date.now() - 86_400_000;
      const actors = new Map();
      for (const e of state.auditLog) if (e.actor_name) actors.set(e.actor_name, (actors.get(e.actor_name) ?? 0) + 1);
      const topActors = [...actors].map(([actor_name, cnt]) => ({ actor_name, cnt })).sort((a, b) => b.cnt - a.cnt);
      return reply(200, { bySeverity, last24h: state.auditLog.filter((e) => Date.parse(e.created_at) >= dayAgo).length, topActors });
    }),
  };

  return { routes, connection };
}
