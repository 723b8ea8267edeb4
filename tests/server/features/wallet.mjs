// Wallet and payments: each user's balance (hundredths and whole coins) pushed to every socket of
// the user, the transaction history, the payment packages and methods, and payments whose outcome
// a test scripts per method: paid, failed, expired or cancelled after a number of status polls,
// never settling, or a slow create. A create's `requestId` starts one payment: a repeat of it is
// answered with the payment it started.
import { requestLedger } from '../request-ledger.mjs';

/** The methods whose price without an entry of their own is the base raised by the markup. */
const MARKED_UP = new Set(['paymongo', 'paypal', 'wise']);

/**
 * What a package costs with a method: its own `prices` entry, in the method's currency, else the
 * base in pesos, raised by `markupPercent` for card, PayPal and Wise: { centavos, currency }.
 */
export function packagePrice(pkg, method, answer) {
  if (pkg.prices && Object.hasOwn(pkg.prices, method)) {
    const currency = method === 'paypal' ? answer.paypalCurrency ?? 'PHP' : method === 'wise' ? answer.wiseCurrency ?? 'USD' : 'PHP';
    return { centavos: pkg.prices[method], currency };
  }
  const markup = MARKED_UP.has(method) && typeof answer.markupPercent === 'number' ? answer.markupPercent : 0;
  return { centavos: Math.round(pkg.basePhpCentavos * (1 + markup / 100)), currency: 'PHP' };
}

/** The packages answer of a fresh server. */
export function defaultPayments() {
  return {
    packages: [
      { id: 1, basePhpCentavos: 10000, qnAwardCentavos: 10000 },
      { id: 2, basePhpCentavos: 50000, prices: { paypal: 1000, paymongo: 52500 }, qnAwardCentavos: 52550 },
    ],
    methods: { gcash: true, gcash_manual: true, paymongo: true, paypal: true, wise: true },
    paypalCurrency: 'USD',
    wiseCurrency: 'USD',
    manualMethods: [{ method: 'manual:bank', name: 'Bank Transfer', icon: '🏦' }],
    markupPercent: 5,
  };
}

export default function wallet({ state, record, reply, bearer, userOf, parseJson, scripted }) {
  const requests = requestLedger(record);
  /** Per user id: { balance, coins }. */
  state.wallets = new Map();
  /** Per user id: the history, newest first. */
  state.walletHistory = new Map();
  /** GET /api/payments/packages: the answer, or a Reply. */
  state.payments = defaultPayments();
  /**
   * Per method: { outcome: 'paid' | 'failed' | 'expired' | 'cancelled' | 'pending', afterPolls,
   * createDelayMs, submitDelayMs, redirectUrl, noTransactionId, manual }. Unscripted methods are paid on the first poll.
   */
  state.paymentScripts = {};
  /** Transaction id -> { id, userId, pkg, method, polls, submitted }. */
  state.transactions = new Map();
  let io = null;
  let nextTransaction = 1;
  // The server hosts the GCash logo that the top-up shows.
  state.uploads.set('/images/gcash-logo.svg', {
    type: 'image/svg+xml',
    bytes: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="8" cy="8" r="8" fill="#007dfe"/></svg>'),
  });

  const userBy = (who) => state.users.find((u) => u.id === who || u.username === who) ?? null;
  const walletOf = (userId) => state.wallets.get(userId) ?? { balance: 0, coins: 0 };
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const toUser = (userId, event, payload) => {
    for (const socket of socketsOf(userId)) socket.emit(event, payload);
  };
  const balancePayload = (userId) => ({ ...walletOf(userId), conversionRate: 1 });
  /** Tells every socket of the user their balance as it is. */
  state.pushWallet = (userId) => toUser(userId, 'wallet-balance', balancePayload(userId));

  // Staff approving a manual payment credits the payer through this.
  state.creditWallet = (userId, amount, type, description, ref) => credit(userId, amount, type, description, ref);
  function credit(userId, amount, type, description, ref) {
    const current = walletOf(userId);
    const next = { ...current, balance: current.balance + amount };
    state.wallets.set(userId, next);
    const history = state.walletHistory.get(userId) ?? [];
    history.unshift({ type, amount, balance_after: next.balance, description, ref, created_at: new Date().toISOString() });
    state.walletHistory.set(userId, history);
    toUser(userId, 'wallet-credited', { balance: next.balance, amount });
  }

  /**
   * Spends whole coins from a user's wallet, the coins first and then the hundredths, and pushes the
   * new balance: { ok, need, have } with `have` in whole coins.
   */
  state.chargeWallet = (userId, cost) => {
    const current = walletOf(userId);
    const have = Math.floor(current.balance / 100) + current.coins;
    if (current.balance + 100 * current.coins < 100 * cost) return { ok: false, need: cost, have };
    const fromCoins = Math.min(current.coins, cost);
    const next = { coins: current.coins - fromCoins, balance: current.balance - 100 * (cost - fromCoins) };
    state.wallets.set(userId, next);
    const history = state.walletHistory.get(userId) ?? [];
    history.unshift({ type: 'purchase', amount: -100 * cost, balance_after: next.balance, description: 'Services', created_at: new Date().toISOString() });
    state.walletHistory.set(userId, history);
    toUser(userId, 'wallet-balance', balancePayload(userId));
    return { ok: true, need: cost, have: have - cost, ...next };
  };

  const authed = (handler) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    return handler({ ...request, user, json: parseJson(request.body) ?? {} });
  };

  const scriptOf = (method) => state.paymentScripts[method] ?? {};

  const routes = {
    'GET /api/payments/packages': authed((request) => scripted(state.payments, request)),
    'POST /api/payments/create': authed(async ({ user, json }) => {
      const pkg = (state.payments.packages ?? []).find((p) => p.id === json.packageId);
      const method = String(json.method ?? '');
      if (!pkg) return reply(400, { error: 'Unknown package' });
      const script = scriptOf(method);
      if (script.createError) return reply(400, { error: script.createError }, { delayMs: script.createDelayMs ?? 0 });
      let answer = null;
      await requests.once(user.id, json.requestId, 'payments/create', (remember) => {
        const id = `tx${nextTransaction++}`;
        state.transactions.set(id, { id, userId: user.id, pkg, method, polls: 0, submitted: null });
        const manual = method === 'gcash_manual' || method === 'wise' || method.startsWith('manual:');
        const price = packagePrice(pkg, method, state.payments);
        answer = {
          mode: manual ? 'manual' : 'checkout',
          method,
          transactionId: script.noTransactionId ? undefined : id,
          finalAmountCentavos: price.centavos,
          qnAwardCentavos: pkg.qnAwardCentavos,
        };
        if (manual) answer.manual = { referenceCode: `REF-${id}`, currency: price.currency, ...(script.manual ?? {}) };
        else answer.redirectUrl = script.redirectUrl ?? `https://pay.example/checkout/${id}`;
        const first = answer;
        remember(() => { answer = first; });
      });
      if (!answer) return reply(409, { error: 'That payment is already being started.' });
      return reply(200, answer, { delayMs: script.createDelayMs ?? 0 });
    }),
    'POST /api/payments/gcash-manual/submit': authed(({ user, json }) => {
      const tx = state.transactions.get(json.transactionId);
      if (!tx || tx.userId !== user.id) return reply(404, { error: 'Payment not found' });
      const refusal = scriptOf(tx.method).submitError;
      if (refusal) return reply(400, { error: refusal });
      tx.submitted = json.gcashRef;
      if (tx.method === 'gcash_manual') state.paymentSubmitted?.(tx, user);
      return reply(200, { success: true }, { delayMs: scriptOf(tx.method).submitDelayMs ?? 0 });
    }),
    'POST /api/payments/wise/submit': authed(({ user, json }) => {
      const tx = state.transactions.get(json.transactionId);
      if (!tx || tx.userId !== user.id) return reply(404, { error: 'Payment not found' });
      tx.submitted = true;
      return reply(200, { success: true });
    }),
    'GET /api/payments/status': authed(({ user, query }) => {
      const tx = state.transactions.get(query.id);
      if (!tx || tx.userId !== user.id) return reply(404, { error: 'Payment not found' });
      tx.polls += 1;
      const { outcome = 'paid', afterPolls = 1 } = scriptOf(tx.method);
      if (outcome === 'pending' || tx.polls < afterPolls) return reply(200, { status: 'pending' });
      if (outcome === 'paid' && !tx.credited) {
        tx.credited = true;
        credit(tx.userId, tx.pkg.qnAwardCentavos, 'deposit_card', `Top-up via ${tx.method}`, tx.id);
      }
      return reply(200, { status: outcome });
    }),
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('get-wallet-balance', () => socket.emit('wallet-balance', balancePayload(me().id)));
    socket.on('get-wallet-history', () => socket.emit('wallet-history', state.walletHistory.get(me().id) ?? []));
  }

  const api = {
    /** Sets a user's wallet and pushes it to every socket of the user. */
    setWallet(who, { balance = 0, coins = 0 } = {}) {
      const user = userBy(who);
      state.wallets.set(user.id, { balance, coins });
      toUser(user.id, 'wallet-balance', balancePayload(user.id));
    },
    setWalletHistory: (who, rows) => state.walletHistory.set(userBy(who).id, rows),
    /** Sends one wallet event to every socket of a user. */
    pushToUser: (who, event, payload) => toUser(userBy(who).id, event, payload),
  };

  return { routes, connection, api };
}
