// The whitelist and the gatekeeper's invitations, with the gatekeeper's user search: typed
// text is searched 220 ms after the last keystroke, and results for an older query are dropped.
import { element } from '../ui/element';
import type { AccessEntry } from '../net/admin-events';
import type { SocketPort } from '../net/socket-port';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';

export const SEARCH_DEBOUNCE_MS = 220;
const BLUR_HIDE_MS = 150;

interface AccessDeps {
  doc: Document;
  clock: Clock;
  socket: Pick<SocketPort, 'emit' | 'on'>;
}

const usernames = (list: AccessEntry[]): string[] => list.map((entry) => entry.username).filter((name): name is string => typeof name === 'string' && name !== '');

function drawList(doc: Document, list: HTMLElement | null, names: string[], empty: string, rowClass: string, removeClass: string, remove: (name: string) => void): void {
  if (!list) return;
  if (names.length === 0) {
    list.replaceChildren(element(doc, 'div', { className: 'admin-empty', text: empty }));
    return;
  }
  list.replaceChildren(...names.map((name) => {
    const button = element(doc, 'button', { className: removeClass, text: 'Remove', attrs: { type: 'button' } });
    listenDom(button, 'click', () => remove(name));
    return element(doc, 'div', { className: rowClass }, [element(doc, 'span', { className: 'admin-list-name', text: name }), button]);
  }));
}

/** Wires the two sections inside `root`; the disposer removes the socket handlers and timers. */
export function wireAccessLists(root: HTMLElement, deps: AccessDeps): Disposer {
  const { doc, clock } = deps;
  const { emit } = deps.socket;
  const store = new DisposableStore();
  const el = <T extends HTMLElement>(id: string): T | null => root.querySelector<T>(`#${id}`);
  const on = (target: HTMLElement | null, type: string, run: (event: Event) => void): void => {
    if (target) store.add(listenDom(target, type as 'click', run));
  };

  store.add(deps.socket.on('whitelist-list', (list) => {
    drawList(doc, el('whitelist-list'), usernames(list), 'No whitelisted usernames.', 'whitelist-row', 'whitelist-remove-btn',
      (username) => emit('whitelist-remove', { username }));
  }));
  store.add(deps.socket.on('gatekeeper-list', (list) => {
    drawList(doc, el('gatekeeper-list'), usernames(list), 'No invited users yet.', 'whitelist-row gatekeeper-row', 'gatekeeper-remove-btn',
      (username) => emit('gatekeeper-invite-remove', { username }));
  }));

  const whitelistInput = el<HTMLInputElement>('whitelist-username-input');
  const addWhitelisted = (): void => {
    const username = whitelistInput?.value.trim() ?? '';
    if (!username || !whitelistInput) return;
    emit('whitelist-add', { username });
    whitelistInput.value = '';
  };
  on(el('whitelist-add-btn'), 'click', addWhitelisted);
  on(whitelistInput, 'keydown', (event) => {
    if ((event as KeyboardEvent).key === 'Enter') addWhitelisted();
  });

  const input = el<HTMLInputElement>('gatekeeper-username-input');
  const results = el('gatekeeper-search-results');
  let searchTimer: unknown = null;
  let blurTimer: unknown = null;
  const hideResults = (): void => {
    if (results) results.style.display = 'none';
  };
  const invite = (name: string): void => {
    const username = name.trim();
    if (!username || !input) return;
    emit('gatekeeper-invite-add', { username });
    input.value = '';
    clock.clearTimeout(searchTimer);
    hideResults();
  };
  on(input, 'input', () => {
    clock.clearTimeout(searchTimer);
    const query = input!.value.trim();
    if (query === '') {
      results?.replaceChildren();
      hideResults();
      return;
    }
    searchTimer = clock.setTimeout(() => emit('gatekeeper-user-search', { query }), SEARCH_DEBOUNCE_MS);
  });
  on(input, 'keydown', (event) => {
    const key = (event as KeyboardEvent).key;
    if (key === 'Enter') invite(input!.value);
    else if (key === 'Escape') hideResults();
  });
  on(input, 'blur', () => {
    clock.clearTimeout(blurTimer);
    blurTimer = clock.setTimeout(hideResults, BLUR_HIDE_MS);
  });
  on(el('gatekeeper-invite-btn'), 'click', () => invite(input?.value ?? ''));
  store.add(deps.socket.on('gatekeeper-user-search-results', (payload) => {
    // Only the answer for what the field holds now counts.
    if (!results || !input || payload.query !== input.value.trim()) return;
    const rows = payload.users.filter((u) => typeof u?.username === 'string').map((user) => {
      const name = user.username as string;
      const invited = user.invited === true;
      const row = element(doc, 'div', { className: `gk-search-row${invited ? ' gk-invited' : ''}` }, [
        element(doc, 'span', { className: 'gk-search-name', text: name }),
        element(doc, 'span', { className: 'gk-search-action', text: invited ? 'invited' : '+ invite' }),
      ]);
      if (!invited) listenDom(row, 'mousedown', () => invite(name));
      return row;
    });
    results.replaceChildren(...(rows.length > 0 ? rows : [element(doc, 'div', { className: 'gk-search-empty', text: 'No matching users' })]));
    results.style.display = '';
  }));
  store.add(() => {
    clock.clearTimeout(searchTimer);
    clock.clearTimeout(blurTimer);
  });
  return () => store.dispose();
}
