// The Room Options window: one per page, for one room, with its tabs, the lists of disabled,
// banned and kicked users with their undo buttons, and the moderation log.
import { element } from '../../ui/element';
import { toggleModal } from '../owner/modal';
import { avatarTab } from './avatar-tab';
import type { ServerEvents } from '../../net/socket-events';
import type { RoomOptionsDeps } from './options-deps';
import { LIST_TEXTS, listRow, logRow, nextLogOffset, undoEvent, type ListKind } from './options-rules';
import { renderRoomSettingsPanel } from './settings-panel';

const WINDOW_ID = 'room-options-modal';
const TABS = ['Avatar', 'Settings', 'Disabled', 'Banned', 'Kicked', 'Logs'] as const;
type Tab = (typeof TABS)[number];
const LIST_IDS: Record<ListKind, string> = { disabled: 'room-options-disabled-list', banned: 'room-options-banned-list', kicked: 'room-options-kicked-list' };
/** What the window takes: the room, and each list or the switches only when sent. */
type OptionsData = Pick<ServerEvents['room-options-data'], 'channelCode'> & Partial<Pick<ServerEvents['room-options-data'], 'settings' | 'disabled' | 'bans' | 'kicks'>>;
const LIST_FIELDS: Record<ListKind, 'disabled' | 'bans' | 'kicks'> = { disabled: 'disabled', banned: 'bans', kicked: 'kicks' };

const loading = (doc: Document): HTMLElement => element(doc, 'div', { className: 'room-options-empty', text: 'Loading…' });

export class RoomOptionsWindow {
  constructor(private readonly deps: RoomOptionsDeps) {}

  private openFor(code: string): HTMLElement | null {
    const win = this.deps.doc.getElementById(WINDOW_ID);
    return win && win.dataset.channelCode === code ? win : null;
  }

  /** `openRoomOptions`: opens the window for a room, or closes the open one. */
  open(code: string): void {
    const { doc } = this.deps;
    const modal = toggleModal(doc, WINDOW_ID, 'room-options-', ['Room Options ', element(doc, 'span', { text: '👑', attrs: { 'aria-hidden': 'true' } })]);
    if (!modal) return;
    modal.overlay.classList.add('room-options-modal');
    modal.overlay.dataset.channelCode = code;
    const tabs = TABS.filter((tab) => tab !== 'Logs' || this.deps.rights(code).logs);
    const panels = new Map<Tab, HTMLElement>();
    const tabBar = element(doc, 'div', { className: 'room-options-tabs', attrs: { role: 'tablist' } });
    const body = element(doc, 'div', { className: 'room-options-body' });
    for (const tab of tabs) {
      const panel = element(doc, 'div', { className: `room-options-panel room-options-panel-${tab.toLowerCase()}` });
      panel.style.display = tab === 'Avatar' ? '' : 'none';
      panels.set(tab, panel);
      body.append(panel);
      const btn = element(doc, 'button', { className: `room-options-tab${tab === 'Avatar' ? ' active' : ''}`, text: tab, attrs: { type: 'button', role: 'tab' } });
      btn.dataset.tab = tab;
      btn.addEventListener('click', () => {
        for (const other of tabBar.children) other.classList.toggle('active', other === btn);
        for (const [name, el] of panels) el.style.display = name === tab ? '' : 'none';
        this.chosen(code, tab);
      });
      tabBar.append(btn);
    }
    panels.get('Avatar')!.append(avatarTab(this.deps, code));
    panels.get('Settings')!.id = 'room-options-settings-panel';
    for (const kind of ['disabled', 'banned', 'kicked'] as const) {
      const tab = (kind[0]!.toUpperCase() + kind.slice(1)) as Tab;
      panels.get(tab)!.append(element(doc, 'div', { className: 'room-options-list', attrs: { id: LIST_IDS[kind] } }, [loading(doc)]));
    }
    const logs = panels.get('Logs');
    if (logs) {
      const more = element(doc, 'button', { className: 'room-options-logs-load-more', text: 'Load more', attrs: { type: 'button', id: 'room-options-logs-load-more' } });
      const list = element(doc, 'div', { className: 'room-options-list', attrs: { id: 'room-options-logs-list' } }, [loading(doc)]);
      list.dataset.nextOffset = '0';
      more.addEventListener('click', () => this.deps.emit('get-room-logs', { channelCode: code, offset: Number(list.dataset.nextOffset) || 0 }));
      logs.append(list, element(doc, 'div', { className: 'room-options-logs-more', attrs: { id: 'room-options-logs-more' }, style: { display: 'none' } }, [more]));
    }
    modal.card.append(tabBar, body);
  }

  private chosen(code: string, tab: Tab): void {
    if (tab === 'Avatar') return;
    if (tab === 'Logs') {
      this.deps.emit('get-room-logs', { channelCode: code });
      return;
    }
    if (tab === 'Settings') this.renderSettings(code);
    this.deps.emit('get-room-options-data', { channelCode: code });
  }

  private renderSettings(code: string): void {
    const panel = this.openFor(code)?.querySelector<HTMLElement>('#room-options-settings-panel');
    if (panel) renderRoomSettingsPanel(this.deps, code, panel);
  }

  /** `applyRoomOptionsData`: the room's records always; the lists when its window is open. */
  applyData(data: OptionsData): void {
    const { channelCode: code, settings } = data;
    if (data.disabled) {
      this.deps.applyDisabled(code, data.disabled.map((entry) => String((entry as { user_id?: unknown } | null)?.user_id ?? '')).filter((id) => id !== ''));
    }
    if (settings) this.deps.applySettings(code, settings);
    const win = this.openFor(code);
    if (!win) return;
    // Only the lists the payload carries: a settings or disabled-list update leaves the others.
    for (const kind of ['disabled', 'banned', 'kicked'] as const) {
      const entries = data[LIST_FIELDS[kind]];
      const list = win.querySelector<HTMLElement>(`#${LIST_IDS[kind]}`);
      if (list && entries) this.renderList(code, kind, list, entries);
    }
    if (settings) this.renderSettings(code);
  }

  private renderList(code: string, kind: ListKind, list: HTMLElement, items: unknown[]): void {
    const { doc } = this.deps;
    if (items.length === 0) {
      list.replaceChildren(element(doc, 'div', { className: 'room-options-empty', text: LIST_TEXTS[kind].empty }));
      return;
    }
    list.replaceChildren(...items.map((entry) => {
      const row = listRow(kind, entry);
      const undo = element(doc, 'button', { className: 'room-options-undo', text: LIST_TEXTS[kind].button, attrs: { type: 'button' } });
      undo.addEventListener('click', () => {
        const event = undoEvent(kind, code, row.userId);
        if (event) this.deps.emit(...event);
      });
      return element(doc, 'div', { className: 'room-options-row' }, [
        element(doc, 'div', { className: 'room-options-row-text' }, [
          element(doc, 'div', { className: 'room-options-row-name', text: row.name }),
          element(doc, 'div', { className: 'room-options-row-by', text: row.byLine }),
          element(doc, 'div', { className: 'room-options-row-reason', text: row.reason }),
        ]),
        undo,
      ]);
    }));
  }

  /** "room-logs-data", for the open window's room only. */
  applyLogs({ channelCode, logs, offset: from, hasMore }: ServerEvents['room-logs-data']): void {
    const { doc } = this.deps;
    const win = this.openFor(channelCode);
    const list = win?.querySelector<HTMLElement>('#room-options-logs-list');
    if (!win || !list) return;
    const offset = from !== undefined && from > 0 ? from : 0;
    const rows = logs.map((entry) => {
      const row = logRow(entry);
      return element(doc, 'div', { className: 'room-options-log' }, [
        element(doc, 'div', { className: 'room-options-log-line' }, [
          element(doc, 'span', { className: 'room-options-log-actor', text: row.actor }),
          ` ${row.label}`,
          row.target !== '' && ' ',
          row.target !== '' && element(doc, 'span', { className: 'room-options-log-target', text: row.target }),
          element(doc, 'span', { className: 'room-options-log-when', text: ` · ${row.when}` }),
        ]),
        row.reason !== null && element(doc, 'div', { className: 'room-options-log-reason', text: row.reason }),
      ]);
    });
    if (offset > 0) list.append(...rows);
    else list.replaceChildren(...(rows.length > 0 ? rows : [element(doc, 'div', { className: 'room-options-empty', text: 'No log entries yet' })]));
    list.dataset.nextOffset = String(nextLogOffset(offset, logs.length));
    const more = win.querySelector<HTMLElement>('#room-options-logs-more');
    if (more) more.style.display = hasMore === true ? '' : 'none';
  }
}
