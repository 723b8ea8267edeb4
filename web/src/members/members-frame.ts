// The All Members window's frame: the header with its count, the stat pills, the search, the
// filter pills (mirrored by a hidden select) and the list.
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import type { MemberFilter } from './member-rules';

export interface MembersFrame {
  root: HTMLElement;
  search: HTMLInputElement;
  count: HTMLElement;
  list: HTMLElement;
  setStats(stats: Record<Exclude<MemberFilter, 'all'>, number>): void;
  setFilter(filter: MemberFilter): void;
}

export interface FrameActions {
  search(): void;
  filter(filter: MemberFilter): void;
  close(): void;
  minimize(): void;
}

const STATS: Array<[Exclude<MemberFilter, 'all'>, string]> = [['online', 'Online'], ['offline', 'Offline'], ['new', 'New · 7 days'], ['banned', 'Banned']];
const FILTERS: Array<[MemberFilter, string]> = [['all', 'All'], ['online', 'Online'], ['offline', 'Offline'], ['new', 'New'], ['banned', 'Banned']];

export function buildMembersFrame(doc: Document, actions: FrameActions): MembersFrame {
  doc.getElementById('all-members-modal')?.remove();
  const button = (id: string, text: string, className: string, title?: string): HTMLButtonElement =>
    element(doc, 'button', { className, text, attrs: { id, type: 'button', ...(title ? { title, 'aria-label': title } : {}) } });
  const count = element(doc, 'span', { className: 'aml-count', attrs: { id: 'all-members-count' } });
  const minimize = button('all-members-min-btn', '–', 'aml-window-btn', 'Minimize');
  const closeX = button('close-all-members-x-btn', '✕', 'aml-window-btn', 'Close');
  const counters = new Map<string, HTMLElement>();
  const statPills = STATS.map(([filter, label]) => {
    const counter = element(doc, 'span', { className: 'aml-stat-count', text: '0', attrs: { id: `aml-stat-${filter}` } });
    counters.set(filter, counter);
    return element(doc, 'button', { className: 'aml-stat-pill', attrs: { type: 'button', 'data-filter': filter } }, [counter, element(doc, 'span', { text: label })]);
  });
  const search = element(doc, 'input', { className: 'aml-search', attrs: { id: 'all-members-search', type: 'search', placeholder: 'Search name, role, room, country…', maxlength: '40' } });
  const select = element(doc, 'select', { attrs: { id: 'all-members-filter', hidden: '' } }, FILTERS.map(([value, label]) => element(doc, 'option', { text: label, attrs: { value } })));
  const filterPills = FILTERS.map(([filter, label]) => element(doc, 'button', { className: 'aml-filter-pill', text: label, attrs: { type: 'button', 'data-filter': filter } }));
  const list = element(doc, 'div', { className: 'aml-list', attrs: { id: 'all-members-list' } });
  const root = element(doc, 'div', { className: 'all-members-modal', attrs: { id: 'all-members-modal' } }, [
    element(doc, 'header', { className: 'aml-header', attrs: { 'data-drag-region': '' } }, [
      element(doc, 'div', { className: 'aml-titles', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'h2', { className: 'aml-title' }, ['All Members ', count]),
        element(doc, 'p', { className: 'aml-subtitle', text: 'Browse, search, and manage everyone in this server' }),
      ]),
      minimize, closeX,
    ]),
    element(doc, 'div', { className: 'aml-stats', attrs: { id: 'all-members-stats' } }, statPills),
    search,
    element(doc, 'div', { className: 'aml-filter-pills', attrs: { id: 'all-members-filter-pills' } }, filterPills),
    select,
    list,
    element(doc, 'footer', { className: 'aml-footer' }, [button('close-all-members-btn', 'Close', 'admin-btn btn-secondary')]),
  ]);
  doc.body.append(root);

  let current: MemberFilter = 'all';
  const setFilter = (filter: MemberFilter): void => {
    current = filter;
    select.value = filter;
    for (const pill of filterPills) pill.classList.toggle('active', pill.dataset.filter === filter);
    for (const pill of statPills) pill.classList.toggle('is-active', pill.dataset.filter === filter);
  };
  listenDom(search, 'input', () => actions.search());
  listenDom(select, 'change', () => actions.filter(select.value as MemberFilter));
  for (const pill of filterPills) {
    listenDom(pill, 'click', () => {
      select.value = pill.dataset.filter ?? 'all';
      select.dispatchEvent(new Event('change'));
    });
  }
  for (const pill of statPills) {
    listenDom(pill, 'click', () => actions.filter(current === pill.dataset.filter ? 'all' : (pill.dataset.filter as MemberFilter)));
  }
  listenDom(closeX, 'click', () => actions.close());
  listenDom(minimize, 'click', () => actions.minimize());
  listenDom(root.querySelector<HTMLElement>('#close-all-members-btn')!, 'click', () => actions.close());
  return {
    root, search, count, list, setFilter,
    setStats(stats) {
      for (const [filter, counter] of counters) counter.textContent = String(stats[filter as keyof typeof stats]);
    },
  };
}
