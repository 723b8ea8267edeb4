// The Audit Logs window: the server's record of administrative and moderation actions, filtered
// and paged, with summary figures. Every server value goes in as text.
import { element } from '../ui/element';
import type { ApiResult } from '../net/rest';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import {
  actionIcon, actionText, AUDIT_CATEGORIES, AUDIT_SEVERITIES, auditDetails, auditSearchParams, auditStats, dayLabel, entryDay,
  entryTime, freshAuditQuery, movedPage, relativeTime, severityClass, type AuditEntry, type AuditQuery,
} from './audit-rules';
import { buildStaffFrame } from './staff-frame';
import { classToken, text } from './subscription-rules';

export interface AuditDeps {
  doc: Document;
  clock: Clock;
  api<T = unknown>(method: string, path: string): Promise<ApiResult<T>>;
  ownWindow: boolean;
  close(): void;
  minimize(): void;
}

const SKELETON_ROWS = 6;

export class AuditView {
  private query: AuditQuery = freshAuditQuery();
  private list: HTMLElement | null = null;
  private pagination: HTMLElement | null = null;
  private stats: HTMLElement | null = null;
  /** Only the newest request's answer is drawn. */
  private loads = 0;

  constructor(private readonly deps: AuditDeps) {}

  /** Shows the view with every filter reset, and loads the figures and the first page. */
  open(): Promise<void> {
    this.query = freshAuditQuery();
    this.build();
    void this.loadStats();
    return this.load();
  }

  private build(): void {
    const { doc } = this.deps;
    const frame = buildStaffFrame({
      doc, id: 'audit-logs-modal', title: 'Audit Logs', subtitle: 'Complete record of administrative and moderation actions',
      minimizeId: 'audit-logs-min-btn', ownWindow: this.deps.ownWindow, close: this.deps.close, minimize: this.deps.minimize,
    });
    frame.card.classList.add('audit-card');
    const search = element(doc, 'input', { className: 'audit-search', attrs: { id: 'audit-search', type: 'text', placeholder: 'Search by actor, target, action, or details…' } });
    const severity = element(doc, 'select', { className: 'audit-select', attrs: { id: 'audit-filter-severity' } },
      AUDIT_SEVERITIES.map(([value, label]) => element(doc, 'option', { text: label, attrs: { value } })));
    const from = element(doc, 'input', { className: 'audit-date', attrs: { id: 'audit-filter-from', type: 'date' } });
    const to = element(doc, 'input', { className: 'audit-date', attrs: { id: 'audit-filter-to', type: 'date' } });
    const apply = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Apply', attrs: { id: 'audit-apply-btn', type: 'button' } });
    const clear = element(doc, 'button', { className: 'admin-btn btn-secondary', text: 'Clear', attrs: { id: 'audit-clear-btn', type: 'button' } });
    listenDom(apply, 'click', () => {
      Object.assign(this.query, { search: search.value.trim(), severity: severity.value, from: from.value, to: to.value, page: 1 });
      void this.load();
    });
    listenDom(clear, 'click', () => {
      search.value = '';
      severity.value = '';
      from.value = '';
      to.value = '';
      Object.assign(this.query, { search: '', severity: '', from: '', to: '', page: 1 });
      void this.load();
    });
    const tabs = element(doc, 'div', { className: 'audit-category-tabs', attrs: { id: 'audit-category-tabs' } }, AUDIT_CATEGORIES.map(([key, label]) => {
      const tab = element(doc, 'button', { className: `audit-tab${key === '' ? ' active' : ''}`, text: label, attrs: { type: 'button', 'data-category': key } });
      listenDom(tab, 'click', () => {
        tabs.querySelectorAll('.audit-tab').forEach((el) => el.classList.toggle('active', el === tab));
        this.query.category = key;
        this.query.page = 1;
        void this.load();
      });
      return tab;
    }));
    this.stats = element(doc, 'div', { className: 'audit-stats-bar', attrs: { id: 'audit-stats-bar' }, style: { display: 'none' } });
    this.list = element(doc, 'div', { className: 'audit-list', attrs: { id: 'audit-list' } });
    this.pagination = element(doc, 'div', { className: 'audit-pagination', attrs: { id: 'audit-pagination' }, style: { display: 'none' } });
    frame.body.append(
      this.stats,
      tabs,
      element(doc, 'div', { className: 'audit-filters' }, [search, severity, from, to, apply, clear]),
      this.list,
      this.pagination,
    );
  }

  private async loadStats(): Promise<void> {
    const result = await this.deps.api('GET', '/api/admin/audit-logs/stats');
    const bar = this.stats;
    if (!bar || !result.ok) return;
    const figures = auditStats(result.data);
    const { doc } = this.deps;
    const figure = (icon: string, value: string, label: string): HTMLElement => element(doc, 'div', { className: 'audit-stat' }, [
      element(doc, 'span', { className: 'audit-stat-icon', text: icon }),
      element(doc, 'span', { className: 'audit-stat-value', text: value }),
      element(doc, 'span', { className: 'audit-stat-label', text: label }),
    ]);
    bar.replaceChildren(
      figure('⚡', figures.last24h.toLocaleString(), 'Last 24 hours'),
      figure('📚', figures.total.toLocaleString(), 'Total entries'),
      figure('🚨', figures.critical.toLocaleString(), 'Critical events'),
      figure('🏆', figures.topActor, `Most active · ${figures.topCount.toLocaleString()}`),
    );
    bar.style.display = 'grid';
  }

  private async load(): Promise<void> {
    const list = this.list;
    if (!list) return;
    const { doc } = this.deps;
    const load = ++this.loads;
    list.replaceChildren(...Array.from({ length: SKELETON_ROWS }, () => element(doc, 'div', { className: 'audit-row audit-skeleton' })));
    const result = await this.deps.api<{ logs?: unknown; total?: unknown; pages?: unknown }>('GET', `/api/admin/audit-logs?${auditSearchParams(this.query)}`);
    if (load !== this.loads) return;
    if (!result.ok || !result.data) {
      this.showState('Failed to load audit logs.', 'Check your connection and try again.');
      return;
    }
    const logs = Array.isArray(result.data.logs) ? result.data.logs.filter((e): e is AuditEntry => !!e && typeof e === 'object') : [];
    this.query.total = Math.max(0, Number(result.data.total) || 0);
    this.query.pages = Math.max(1, Number(result.data.pages) || 1);
    if (!logs.length) {
      this.showState('No entries match the current filters', 'Try a different category, severity or date range.');
      return;
    }
    const now = this.deps.clock.now();
    const rows: HTMLElement[] = [];
    let day: string | null = null;
    for (const entry of logs) {
      const at = entryTime(entry.created_at);
      const key = entryDay(at);
      if (at !== null && key !== day) rows.push(element(doc, 'div', { className: 'audit-day-sep', text: dayLabel(at, now) }));
      day = key;
      rows.push(this.row(entry, at, now));
    }
    list.replaceChildren(...rows);
    this.drawPagination();
  }

  private showState(title: string, hint: string): void {
    const { doc } = this.deps;
    this.list?.replaceChildren(element(doc, 'div', { className: 'audit-state' }, [
      element(doc, 'div', { className: 'audit-state-title', text: title }),
      element(doc, 'div', { className: 'audit-state-hint', text: hint }),
    ]));
    if (this.pagination) this.pagination.style.display = 'none';
  }

  private row(entry: AuditEntry, at: number | null, now: number): HTMLElement {
    const { doc } = this.deps;
    const severity = severityClass(entry.severity);
    const actor = text(entry.actor_name);
    const target = text(entry.target_user_name)
      ? element(doc, 'span', { className: 'audit-target', text: `→ ${text(entry.target_user_name)}` })
      : text(entry.target_channel_name)
        ? element(doc, 'span', { className: 'audit-target', text: `# ${text(entry.target_channel_name)}` })
        : null;
    const details = auditDetails(entry.metadata);
    return element(doc, 'div', { className: `audit-row audit-row--${severity}` }, [
      element(doc, 'span', { className: 'audit-icon', text: actionIcon(entry.action) }),
      element(doc, 'div', { className: 'audit-main' }, [
        element(doc, 'div', { className: 'audit-line' }, [
          element(doc, 'span', { className: 'audit-action', text: actionText(entry.action) }),
          element(doc, 'span', { className: `audit-pill audit-pill--${severity}`, text: text(entry.severity) }),
          element(doc, 'span', { className: `audit-pill audit-pill-category audit-pill--${classToken(entry.category)}`, text: text(entry.category) }),
        ]),
        element(doc, 'div', { className: 'audit-who' }, [
          actor ? element(doc, 'span', { className: 'audit-actor', text: actor }) : element(doc, 'span', { className: 'audit-actor audit-muted', text: 'System' }),
          target ? ' ' : null,
          target,
        ]),
        details.length ? element(doc, 'div', { className: 'audit-details', text: details.join(' · ') }) : null,
      ]),
      element(doc, 'div', { className: 'audit-meta' }, [
        at !== null ? element(doc, 'span', { className: 'audit-time', text: relativeTime(at, now), attrs: { title: new Date(at).toLocaleString() } }) : null,
        text(entry.ip_address) ? element(doc, 'span', { className: 'audit-ip', text: text(entry.ip_address) }) : null,
      ]),
    ]);
  }

  private drawPagination(): void {
    const bar = this.pagination;
    if (!bar) return;
    const { doc } = this.deps;
    const { page, pages, total } = this.query;
    const prev = element(doc, 'button', { className: 'admin-btn btn-secondary audit-prev', text: '‹ Prev', attrs: { type: 'button' } });
    const next = element(doc, 'button', { className: 'admin-btn btn-secondary audit-next', text: 'Next ›', attrs: { type: 'button' } });
    prev.disabled = page <= 1;
    next.disabled = page >= pages;
    const go = (step: number): void => {
      this.query.page = movedPage(this.query, step);
      void this.load();
    };
    listenDom(prev, 'click', () => go(-1));
    listenDom(next, 'click', () => go(1));
    bar.replaceChildren(
      prev,
      element(doc, 'span', { className: 'audit-page', text: `Page ${page} of ${pages}` }),
      element(doc, 'span', { className: 'audit-total', text: `${total.toLocaleString()} entries` }),
      next,
    );
    bar.style.display = '';
  }
}
