// The wallet's pure rules: the balance the server pushes, coin and money figures, package prices
// per payment method, the texts of the top-up and its end results. The client never computes a
// balance of its own; it only shows what the server sent.

export interface WalletBalance {
  /** QN Coins in hundredths. */
  balance: number;
  /** Whole QN Coins. */
  coins: number;
  conversionRate: number;
}

export function freshWallet(): WalletBalance {
  return { balance: 0, coins: 0, conversionRate: 1 };
}

const integer = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? Math.trunc(n) : 0;
};

/** The wallet of a window, read from its state (fresh while nothing arrived). */
export function walletOf(value: unknown): WalletBalance {
  const record = (value && typeof value === 'object' ? value : {}) as Partial<WalletBalance>;
  const rate = Number(record.conversionRate);
  return { balance: integer(record.balance), coins: integer(record.coins), conversionRate: Number.isFinite(rate) && rate !== 0 ? rate : 1 };
}

/** A "wallet-balance": missing pools count as 0; the rate only when present and non-zero. */
export function applyBalance(current: WalletBalance, payload: unknown): WalletBalance {
  const record = (payload && typeof payload === 'object' ? payload : {}) as Record<string, unknown>;
  const rate = Number(record.conversionRate);
  return {
    balance: integer(record.balance),
    coins: integer(record.coins),
    conversionRate: record.conversionRate !== undefined && record.conversionRate !== null && Number.isFinite(rate) && rate !== 0
      ? rate : current.conversionRate,
  };
}

/** One field of an event replaced when the event carries it as a number. */
export function withField(current: WalletBalance, field: 'balance' | 'coins', value: unknown): WalletBalance {
  if (value === undefined || value === null || !Number.isFinite(Number(value))) return current;
  return { ...current, [field]: integer(value) };
}

/** Whole coins shown for a balance: floor(hundredths / 100) + whole coins. */
export function walletTotalCoins(wallet: WalletBalance): number {
  return Math.floor(wallet.balance / 100) + wallet.coins;
}

export function canAfford(wallet: WalletBalance, priceCoins: number): boolean {
  return wallet.balance + 100 * wallet.coins >= 100 * priceCoins;
}

/** Hundredths as whole coins, rounded down. */
export function wholeOf(hundredths: unknown): number {
  return Math.floor(integer(hundredths) / 100);
}

/** A package's award: hundredths rounded to the nearest coin. */
export function awardCoins(hundredths: unknown): number {
  return Math.round(integer(hundredths) / 100);
}

export function grouped(value: number, locale?: string): string {
  return value.toLocaleString(locale);
}

/** "1,250 QN". */
export function coinText(value: number, locale?: string): string {
  return `${grouped(value, locale)} QN`;
}

/** "₱" and the value / 100 with en-PH grouping and at most two decimals (₱9.5 for 950). */
export function formatPeso(hundredths: unknown): string {
  return `₱${(integer(hundredths) / 100).toLocaleString('en-PH', { maximumFractionDigits: 2 })}`;
}

/** Pesos for PHP (the default); any other code as "USD 9.50". */
export function formatMoney(hundredths: unknown, currency: unknown, locale?: string): string {
  const code = (typeof currency === 'string' && currency !== '' ? currency : 'PHP').toUpperCase();
  if (code === 'PHP') return formatPeso(hundredths);
  const amount = (integer(hundredths) / 100).toLocaleString(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `${code} ${amount}`;
}

export interface PaymentPackage {
  id: number;
  basePhpCentavos: number;
  prices?: Record<string, unknown>;
  qnAwardCentavos: number;
}

export interface ManualMethod {
  method: string;
  name: string;
  icon: string;
}

export interface PackagesAnswer {
  packages: PaymentPackage[];
  methods: Record<string, boolean>;
  paypalCurrency: string;
  wiseCurrency: string;
  manualMethods: ManualMethod[];
  markupPercent: number | null;
}

const textOr = (value: unknown, fallback: string): string => (typeof value === 'string' && value !== '' ? value : fallback);

/** The packages answer as the dialog reads it; null without a `packages` list. */
export function readPackages(data: unknown): PackagesAnswer | null {
  const record = (data && typeof data === 'object' ? data : {}) as Record<string, unknown>;
  if (!Array.isArray(record.packages)) return null;
  const packages = record.packages
    .filter((p): p is Record<string, unknown> => !!p && typeof p === 'object')
    .map((p) => ({
      id: integer(p.id),
      basePhpCentavos: integer(p.basePhpCentavos),
      prices: p.prices && typeof p.prices === 'object' ? p.prices as Record<string, unknown> : undefined,
      qnAwardCentavos: integer(p.qnAwardCentavos),
    }));
  const methods: Record<string, boolean> = {};
  if (record.methods && typeof record.methods === 'object') {
    for (const [key, on] of Object.entries(record.methods as Record<string, unknown>)) methods[key] = on === true;
  }
  const manualMethods = (Array.isArray(record.manualMethods) ? record.manualMethods : [])
    .filter((m): m is Record<string, unknown> => !!m && typeof m === 'object' && typeof m.method === 'string' && m.method.startsWith('manual:'))
    .map((m) => ({ method: m.method as string, name: textOr(m.name, m.method as string), icon: textOr(m.icon, '💳') }));
  return {
    packages,
    methods,
    paypalCurrency: textOr(record.paypalCurrency, 'PHP'),
    wiseCurrency: textOr(record.wiseCurrency, 'USD'),
    manualMethods,
    markupPercent: typeof record.markupPercent === 'number' && Number.isFinite(record.markupPercent) ? record.markupPercent : null,
  };
}

/** The built-in methods, in their order in the dialog. */
export const BUILT_IN_METHODS = ['gcash', 'gcash_manual', 'paymongo', 'paypal', 'wise'] as const;

const BUILT_IN_LABELS: Record<string, string> = {
  gcash: 'GCash', gcash_manual: 'GCash Direct', paymongo: 'Card', paypal: 'PayPal', wise: 'Wise',
};

export function paymentMethodLabel(method: string, manual: readonly ManualMethod[] = []): string {
  return BUILT_IN_LABELS[method] ?? manual.find((m) => m.method === method)?.name ?? 'Card';
}

export function methodCurrency(method: string, answer: Pick<PackagesAnswer, 'paypalCurrency' | 'wiseCurrency'>): string {
  if (method === 'paypal') return answer.paypalCurrency;
  if (method === 'wise') return answer.wiseCurrency;
  return 'PHP';
}

/** The methods that may be chosen: those the server marks on, and every manual method. */
export function enabledMethods(answer: Pick<PackagesAnswer, 'methods' | 'manualMethods'>): string[] {
  return [...BUILT_IN_METHODS.filter((m) => answer.methods[m] === true), ...answer.manualMethods.map((m) => m.method)];
}

/** The methods that cost `markupPercent` more than GCash when a package has no price of their own for them. */
const MARKED_UP = new Set(['paymongo', 'paypal', 'wise']);

export interface MethodPrice {
  centavos: number;
  currency: string;
}

/**
 * What a package costs with a method, the one rule for every figure the top-up shows: the
 * method's own `prices` entry, in the method's currency; else the base price, which is in pesos
 * (never relabelled as another currency), raised by `markupPercent` for card, PayPal and Wise as
 * the note says.
 */
export function packagePriceFor(pkg: PaymentPackage, method: string, answer: Pick<PackagesAnswer, 'paypalCurrency' | 'wiseCurrency' | 'markupPercent'>): MethodPrice {
  const prices = pkg.prices;
  if (prices && Object.prototype.hasOwnProperty.call(prices, method)) return { centavos: integer(prices[method]), currency: methodCurrency(method, answer) };
  const markup = MARKED_UP.has(method) && answer.markupPercent !== null ? answer.markupPercent : 0;
  return { centavos: Math.round(pkg.basePhpCentavos * (1 + markup / 100)), currency: 'PHP' };
}

/** The price of a package with a method as shown. */
export function priceText(pkg: PaymentPackage, method: string, answer: Pick<PackagesAnswer, 'paypalCurrency' | 'wiseCurrency' | 'markupPercent'>): string {
  const price = packagePriceFor(pkg, method, answer);
  return formatMoney(price.centavos, price.currency);
}

const isTransferMethod = (method: string): boolean => method === 'gcash_manual' || method === 'wise' || method.startsWith('manual:');

/** The summary's parts: the price, the words between and the award. */
export function summaryParts(pkg: PaymentPackage, method: string, answer: PackagesAnswer): { price: string; via: string; award: string } {
  const label = paymentMethodLabel(method, answer.manualMethods);
  const price = priceText(pkg, method, answer);
  let via = `via ${label}`;
  if (method === 'gcash_manual' || method.startsWith('manual:')) via = `via ${label} (send to our ${label}, verified by an admin)`;
  else if (method === 'wise') via = 'via Wise (bank transfer, verified automatically)';
  return { price, via, award: coinText(awardCoins(pkg.qnAwardCentavos)) };
}

export function payButtonLabel(pkg: PaymentPackage, method: string, answer: PackagesAnswer): string {
  const { price } = summaryParts(pkg, method, answer);
  return isTransferMethod(method) ? `Continue — ${price}` : `Pay ${price} with ${paymentMethodLabel(method, answer.manualMethods)}`;
}

export const NO_CHOICE_LABEL = 'Select a package & method';

export function markupNote(markupPercent: number | null): string {
  return markupPercent === null ? '' : `Card, PayPal & Wise are ${markupPercent}% higher than the GCash price.`;
}

/** Loopback hosts, where a checkout may be plain http (a local test server). */
function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

/** A checkout page may be opened only when it is https, or http on this machine. */
export function checkoutUrlOrNull(url: unknown): string | null {
  if (typeof url !== 'string' || url === '') return null;
  try {
    const parsed = new URL(url);
    if (parsed.protocol === 'https:') return url;
    if (parsed.protocol === 'http:' && isLoopbackHost(parsed.hostname)) return url;
    return null;
  } catch {
    // Not a URL.
    return null;
  }
}

/** `untracked`: the server started a payment but gave no id to follow it by. */
export type PaymentEnd = 'paid' | 'failed' | 'expired' | 'cancelled' | 'pending' | 'untracked';

/** A status answer that ends the wait, else null. */
export function paymentEndOf(status: unknown): Exclude<PaymentEnd, 'pending' | 'untracked'> | null {
  return status === 'paid' || status === 'failed' || status === 'expired' || status === 'cancelled' ? status : null;
}

export const MAX_POLLS = 100;
export const POLL_MS = 3000;

export function paymentEndView(end: PaymentEnd, awardHundredths: unknown): { icon: string; title: string; text: string } {
  switch (end) {
    case 'paid':
      return { icon: '✅', title: 'Payment successful!', text: `${coinText(awardCoins(awardHundredths))} has been added to your wallet.` };
    case 'failed':
      return { icon: '⚠️', title: 'Payment failed', text: 'No charge was completed. You can try again.' };
    case 'expired':
      return { icon: '⚠️', title: 'Payment expired', text: 'The checkout timed out. Please start a new top-up.' };
    case 'cancelled':
      return { icon: '⏳', title: 'Payment cancelled', text: 'Nothing was charged.' };
    case 'untracked':
      return { icon: '⚠️', title: "Can't follow this payment", text: 'The server gave no reference for it. Your wallet will update when the payment clears.' };
    default:
      return { icon: '⏳', title: 'Still processing', text: 'Your wallet will update automatically when the payment clears.' };
  }
}

export type PendingFlow = 'checkout' | 'wise' | 'transfer';

export function pendingFlow(hasUrl: boolean, mode: unknown, method: string): PendingFlow {
  if (hasUrl || !(mode === 'manual' || method === 'gcash_manual' || method === 'wise')) return 'checkout';
  return method === 'wise' ? 'wise' : 'transfer';
}

export function pendingTexts(flow: PendingFlow, method: string, channelName: unknown): { title: string; lines: string[] } {
  if (flow === 'wise') {
    return {
      title: 'Waiting for transfer…',
      lines: ['Submitted! We verify Wise transfers automatically — your QN is credited as soon as it clears. This can take a while.'],
    };
  }
  if (flow === 'transfer') {
    const what = method.startsWith('manual:') ? textOr(channelName, 'payment') : 'GCash payment';
    return {
      title: 'Waiting for verification…',
      lines: [`Submitted! An admin will verify your ${what} — your QN is credited automatically once approved. This can take a while.`],
    };
  }
  return {
    title: 'Waiting for payment…',
    lines: ['Finish the payment in the page that opened in your browser. This updates automatically.', 'Didn’t it open? Use the button below.'],
  };
}

/** The notice of "wallet-insufficient". */
export function insufficientText(payload: unknown): string {
  const record = (payload && typeof payload === 'object' ? payload : {}) as Record<string, unknown>;
  const costQN = Number(record.costQN);
  const cost = Number(record.cost);
  let need: number | null = null;
  if (record.costQN !== undefined && record.costQN !== null && Number.isFinite(costQN)) need = costQN;
  else if (record.cost !== undefined && record.cost !== null && Number.isFinite(cost)) need = Math.floor(cost / 100);
  return need === null ? 'Insufficient balance. Top up first!' : `Insufficient balance (need ${grouped(need)} QN). Top up first!`;
}

export function creditedText(amount: unknown): string {
  const shown = amount === undefined || amount === null || !Number.isFinite(Number(amount)) ? '' : grouped(wholeOf(amount));
  return `🪙 +${shown} QN Coins added to your wallet!`;
}

export function coinsCreditedText(amount: unknown): string {
  return `🪙 +${grouped(integer(amount ?? 0))} QN Coins credited to your account!`;
}

const HISTORY_ICONS: Record<string, string> = {
  deposit_gcash: '📱', deposit_card: '💳', deposit_paypal: '🅿️', deposit_wise: '🌐',
  purchase: '🛒', admin_credit: '🎁', admin_debit: '↩️', coin_gift_color: '🎨',
};

export function historyIcon(type: unknown): string {
  return (typeof type === 'string' && HISTORY_ICONS[type]) || '🪙';
}

/** A history amount: "+" when positive, "-" when negative, no sign for zero; and its colour. */
export function historyAmount(amount: unknown): { text: string; color: string } {
  const value = integer(amount);
  const sign = value > 0 ? '+' : value < 0 ? '-' : '';
  return { text: `${sign}${grouped(Math.floor(Math.abs(value) / 100))} QN`, color: value > 0 ? '#22c55e' : value < 0 ? '#f87171' : '' };
}

export function historyDate(createdAt: unknown): string {
  const date = new Date(typeof createdAt === 'number' || typeof createdAt === 'string' ? createdAt : NaN);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleString('en-PH', { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}

const TYPE_LABELS: Record<string, string> = {
  user: 'Profile Color', room: 'Room Color', crown: 'Crown', room_crown: 'Room Crown', badge: 'Badge', id: 'Special ID',
};

/** The receipt's sub-line: tier and type, then the duration. */
export function receiptSubLine(receipt: { tier?: unknown; subType?: unknown; months?: unknown }): string {
  const tier = typeof receipt.tier === 'string' ? receipt.tier : '';
  const subType = typeof receipt.subType === 'string' ? receipt.subType : '';
  const typeLabel = TYPE_LABELS[subType] ?? 'Subscription';
  const what = `${tier.charAt(0).toUpperCase()}${tier.slice(1)} ${typeLabel}`.trim();
  let duration: string;
  if (subType === 'id') duration = 'One-time purchase';
  else {
    const months = Number.isInteger(Number(receipt.months)) && Number(receipt.months) > 0 ? Number(receipt.months) : 1;
    duration = months === 12 ? '1 Year' : `${months} Month${months > 1 ? 's' : ''}`;
  }
  return [what, duration].join(' · ');
}

export function receiptDate(expiresAt: unknown): string | null {
  if (expiresAt === undefined || expiresAt === null || expiresAt === '') return null;
  const date = new Date(expiresAt as string);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
}
