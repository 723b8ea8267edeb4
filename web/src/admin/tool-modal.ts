// The overlay every admin tool opens over the settings page: a dialog card with its title,
// subtitle and ✕, closed by that button or a click on the backdrop. One overlay per id: opening
// it again builds it afresh.
import type { WindowState } from '../app/window-state';
import { element } from '../ui/element';
import type { Channel } from '../net/records';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { SocketPort } from '../net/socket-port';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';

/** What the admin tools use of the window. */
export interface ToolDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  api(method: string, path: string, options?: RequestOptions): Promise<ApiResult>;
  socket: Pick<SocketPort, 'emit' | 'on'>;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  confirm(text: string): Promise<boolean>;
}

export interface ToolModal {
  root: HTMLElement;
  body: HTMLElement;
  close(): void;
}

export function openToolModal(doc: Document, id: string, title: string, subtitle: string, onClose?: () => void): ToolModal {
  doc.getElementById(id)?.remove();
  const body = element(doc, 'div', { className: 'admin-tool-body' });
  const closeBtn = element(doc, 'button', { className: 'admin-tool-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
  const root = element(doc, 'div', { className: 'modal-overlay admin-tool-modal', attrs: { id }, style: { display: 'flex' } }, [
    element(doc, 'div', { className: 'admin-tool-card', attrs: { role: 'dialog', 'aria-label': title } }, [
      element(doc, 'header', { className: 'admin-tool-header' }, [
        element(doc, 'div', { className: 'admin-tool-titles' }, [
          element(doc, 'h2', { className: 'admin-tool-title', text: title }),
          subtitle ? element(doc, 'p', { className: 'admin-tool-subtitle', text: subtitle }) : null,
        ]),
        closeBtn,
      ]),
      body,
    ]),
  ]);
  let open = true;
  const close = (): void => {
    if (!open) return;
    open = false;
    root.remove();
    onClose?.();
  };
  listenDom(closeBtn, 'click', close);
  listenDom(root, 'click', (event) => {
    if (event.target === root) close();
  });
  doc.body.append(root);
  return { root, body, close };
}

/** A status line's text and tone ("is-error", "is-success" or muted). */
export function setStatus(el: HTMLElement | null, text: string, tone: 'error' | 'success' | '' = ''): void {
  if (!el) return;
  el.textContent = text;
  el.classList.toggle('is-error', tone === 'error');
  el.classList.toggle('is-success', tone === 'success');
}

/** The server's error text of a failed answer, else the given one. */
export const failureText = (result: ApiResult, fallback: string): string => result.error ?? fallback;

export interface RoomChoice {
  id: number | string;
  code: string;
  name: string;
}

/** The rooms an admin may pick: not DMs, and not inside another room; fetched when the window has none. */
export async function roomChoices(deps: Pick<ToolDeps, 'state' | 'api'>): Promise<RoomChoice[]> {
  const { account } = deps.state;
  let channels: Channel[] = account.channels;
  if (!channels.length) {
    const result = await deps.api('GET', '/api/channels');
    const listed = (result.data as { channels?: unknown } | null)?.channels;
    channels = result.ok && Array.isArray(listed) ? listed.filter((c): c is Channel => !!c && typeof (c as Channel).code === 'string') : [];
  }
  const sub = (c: Channel): boolean => c.parent_channel_id !== null && c.parent_channel_id !== undefined && c.parent_channel_id !== '';
  return channels
    .filter((c) => c.is_dm !== true && !account.knownDmCodes.has(c.code) && !sub(c))
    .map((c) => ({ id: c.id, code: c.code, name: typeof c.name === 'string' && c.name ? c.name : c.code }));
}

/** A room picker's options: the first one empty, then one per room by code. */
export function roomOptions(doc: Document, select: HTMLSelectElement, first: string, rooms: readonly RoomChoice[]): void {
  select.replaceChildren(
    element(doc, 'option', { text: first, attrs: { value: '' } }),
    ...rooms.map((room) => element(doc, 'option', { text: room.name, attrs: { value: room.code } })),
  );
}
