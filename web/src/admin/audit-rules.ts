// The Audit Logs window's rules, free of the page: the query, icons, details, times and the
// day separators.
import { classToken } from './subscription-rules';

export interface AuditEntry {
  action?: unknown;
  severity?: unknown;
  category?: unknown;
  actor_name?: unknown;
  target_user_name?: unknown;
  target_channel_name?: unknown;
  ip_address?: unknown;
  metadata?: unknown;
  created_at?: unknown;
}

export interface AuditQuery {
  page: number;
  limit: number;
  category: string;
  severity: string;
  search: string;
  /** Dates as the date inputs give them: year-month-day, or "". */
  from: string;
  to: string;
  total: number;
  pages: number;
}

export const freshAuditQuery = (): AuditQuery => ({ page: 1, limit: 50, category: '', severity: '', search: '', from: '', to: '', total: 0, pages: 1 });

export const AUDIT_CATEGORIES: ReadonlyArray<[string, string]> = [
  ['', '✨ All'], ['moderation', '🛡️ Moderation'], ['user_mgmt', '👤 Users'], ['roles', '🏷️ Roles'],
  ['channels', '💬 Channels'], ['content', '📝 Content'], ['auth', '🔐 Auth'],
];

export const AUDIT_SEVERITIES: ReadonlyArray<[string, string]> = [
  ['', 'All severities'], ['critical', '🔴 Critical'], ['warning', '🟡 Warning'], ['info', '🔵 Info'],
];

const ICONS: Record<string, string> = {
  ban_user: '🔨', unban_user: '🔓', kick_user: '👢', mute_user: '🔇', unmute_user: '🔊', room_ban_user: '🚫',
  room_unban_user: '✅', room_kick_user: '🚪', promote_user: '⬆️', demote_user: '⬇️', transfer_admin: '👑', delete_user: '💀',
  change_password: '🔑', create_role: '🏷️', update_role: '✏️', delete_role: '🗑️', assign_role: '✅', revoke_role: '❌',
  create_channel: '📁', delete_channel: '🗂️', rename_channel: '✏️', delete_message: '🗑️', pin_message: '📌', archive_messages: '📦',
  login: '🔐', login_failed: '⚠️', admin_recover: '🚨', server_settings: '⚙️', upload_emoji: '😀', delete_emoji: '🗑️',
  upload_sound: '🔉', gcash_approve: '💰', gcash_reject: '🚫',
};

const str = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

export const actionIcon = (action: unknown): string => (typeof action === 'string' && Object.hasOwn(ICONS, action) ? ICONS[action]! : '📋');
export const actionText = (action: unknown): string => str(action).replace(/_/g, ' ');
/** Severity as a class-name piece; anything else than the three known values still stays [a-z0-9_-]. */
export const severityClass = (severity: unknown): string => classToken(severity);

/** The request's query string: page, limit, and the filters that are set (whole days in UTC). */
export function auditSearchParams(query: AuditQuery): URLSearchParams {
  const params = new URLSearchParams({ page: String(query.page), limit: String(query.limit) });
  if (query.category) params.set('category', query.category);
  if (query.severity) params.set('severity', query.severity);
  if (query.search) params.set('q', query.search);
  if (query.from) params.set('from', `${query.from}T00:00:00Z`);
  if (query.to) params.set('to', `${query.to}T23:59:59Z`);
  return params;
}

/** The metadata pieces present, in order: reason, duration, role (with its level), message. */
export function auditDetails(metadata: unknown): string[] {
  if (!metadata || typeof metadata !== 'object') return [];
  const m = metadata as Record<string, unknown>;
  const pieces: string[] = [];
  if (str(m.reason)) pieces.push(`reason ${str(m.reason)}`);
  if (str(m.durationMinutes)) pieces.push(`duration ${str(m.durationMinutes)}m`);
  if (str(m.roleName)) pieces.push(`role ${str(m.roleName)}${str(m.roleLevel) ? ` · lv.${str(m.roleLevel)}` : ''}`);
  if (str(m.contentPreview)) pieces.push(`msg ${[...str(m.contentPreview)].slice(0, 60).join('')}`);
  return pieces;
}

export function entryTime(value: unknown): number | null {
  if (value === undefined || value === null || value === '') return null;
  const at = typeof value === 'number' ? value : Date.parse(String(value));
  return Number.isFinite(at) ? at : null;
}

export function relativeTime(at: number, now: number, locale?: string): string {
  const seconds = Math.max(0, (now - at) / 1000);
  if (seconds < 60) return 'just now';
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3600)}h ago`;
  if (seconds < 30 * 86_400) return `${Math.floor(seconds / 86_400)}d ago`;
  return new Date(at).toLocaleDateString(locale);
}

const dayKey = (at: Date): string => `${at.getFullYear()}-${at.getMonth()}-${at.getDate()}`;

/** "Today", "Yesterday", else the locale's short weekday, month, day and year (local calendar days). */
export function dayLabel(at: number, now: number, locale?: string): string {
  const day = new Date(at);
  const today = new Date(now);
  if (dayKey(day) === dayKey(today)) return 'Today';
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (dayKey(day) === dayKey(yesterday)) return 'Yesterday';
  return day.toLocaleDateString(locale, { weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' });
}

/** The calendar day an entry belongs to, for the separators; "" for an entry without a time. */
export const entryDay = (at: number | null): string => (at === null ? '' : dayKey(new Date(at)));

export interface AuditStats {
  last24h: number;
  total: number;
  critical: number;
  topActor: string;
  topCount: number;
}

const count = (value: unknown): number => {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The figures bar from the stats answer. */
export function auditStats(answer: unknown): AuditStats {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const bySeverity = Array.isArray(a.bySeverity) ? a.bySeverity as Array<Record<string, unknown>> : [];
  const of = (severity: string): number => count(bySeverity.find((s) => s?.severity === severity)?.cnt);
  const top = Array.isArray(a.topActors) ? (a.topActors[0] as Record<string, unknown> | undefined) : undefined;
  return {
    last24h: count(a.last24h),
    total: of('critical') + of('warning') + of('info'),
    critical: of('critical'),
    topActor: str(top?.actor_name) || '—',
    topCount: count(top?.cnt),
  };
}

/** A page number moved by `step` within 1 and `pages`. */
export const movedPage = (query: AuditQuery, step: number): number => Math.min(Math.max(1, query.pages), Math.max(1, query.page + step));
