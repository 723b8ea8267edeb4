// The settings window's frame: its header, the navigation column with its groups and the
// scrolling body. Sections come from the features that own them; a click on an entry scrolls its
// section into view and flashes it.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { listenDom } from '../util/disposable';
import { navEntryMatches } from './settings-rules';

export interface SettingsFrame {
  root: HTMLElement;
  body: HTMLElement;
  /** A navigation group with its heading. */
  addGroup(title: string, className?: string): HTMLElement;
  /** An entry of a group that scrolls to the section with id `target`. */
  addEntry(group: HTMLElement, label: string, target: string, className?: string): HTMLElement;
}

export interface FrameDeps {
  doc: Document;
  clock: Clock;
  serverUrl: string;
  close(): void;
  minimize(): void;
}

/** After a click the highlight stays on the clicked entry while the smooth scroll runs. */
const NAV_HOLD_MS = 800;

export function buildSettingsFrame(deps: FrameDeps): SettingsFrame {
  const { doc } = deps;
  doc.getElementById('native-settings-modal')?.remove();
  const minimize = element(doc, 'button', { className: 'settings-window-btn', text: '–', attrs: { id: 'settings-modal-min', type: 'button', title: 'Minimize', 'aria-label': 'Minimize' } });
  const close = element(doc, 'button', { className: 'settings-window-btn', text: '✕', attrs: { id: 'close-native-settings-btn', type: 'button', title: 'Close', 'aria-label': 'Close' } });
  listenDom(minimize, 'click', () => deps.minimize());
  listenDom(close, 'click', () => deps.close());
  const search = element(doc, 'input', { className: 'settings-nav-search', attrs: { id: 'settings-nav-search', type: 'search', placeholder: 'Find a setting…' } });
  const empty = element(doc, 'div', { className: 'settings-nav-empty', text: 'No matches 🤷', attrs: { id: 'settings-nav-empty' }, style: { display: 'none' } });
  const nav = element(doc, 'nav', { className: 'settings-nav', attrs: { id: 'settings-nav' } }, [search, empty]);
  const body = element(doc, 'div', { className: 'settings-body', attrs: { id: 'settings-body' } }, [
    element(doc, 'p', { className: 'settings-server-url', attrs: { id: 'settings-server-url' }, text: `Server: ${deps.serverUrl}` }),
  ]);
  const root = element(doc, 'div', { className: 'settings-modal', attrs: { id: 'native-settings-modal' } }, [
    element(doc, 'div', { className: 'settings-window' }, [
      element(doc, 'header', { className: 'settings-header', attrs: { 'data-drag-region': '' } }, [
        element(doc, 'div', { className: 'settings-titles', attrs: { 'data-drag-region': '' } }, [
          element(doc, 'h2', { className: 'settings-title', text: 'Settings' }),
          element(doc, 'p', { className: 'settings-subtitle', text: 'Account, appearance & preferences' }),
        ]),
        minimize, close,
      ]),
      element(doc, 'div', { className: 'settings-main' }, [nav, body]),
    ]),
  ]);
  listenDom(root, 'click', (event) => {
    if (event.target === root) deps.close();
  });
  doc.body.append(root);

  let holdUntil = 0;
  const entries: HTMLElement[] = [];
  /** `setActiveNavItem`: a change of entry brings it into the navigation's view. */
  const activate = (entry: HTMLElement, reveal: boolean): void => {
    const changed = !entry.classList.contains('active');
    for (const other of entries) other.classList.toggle('active', other === entry);
    if (changed && reveal) entry.scrollIntoView?.({ block: 'nearest' });
  };
  const spy = (): void => {
    if (deps.clock.now() < holdUntil) return;
    const top = body.getBoundingClientRect().top + 48;
    let current: HTMLElement | null = null;
    for (const entry of entries) {
      const section = doc.getElementById(entry.dataset.target ?? '');
      if (entry.offsetParent === null || !section || section.offsetParent === null) continue;
      if (section.getBoundingClientRect().top <= top) current = entry;
    }
    const first = entries.find((entry) => entry.offsetParent !== null && !entry.classList.contains('nav-filtered-out'));
    if (current ?? first) activate((current ?? first)!, true);
  };
  // One update per animation frame however often the body scrolls.
  let framePending = false;
  listenDom(body, 'scroll', () => {
    const view = doc.defaultView;
    if (!view?.requestAnimationFrame) return spy();
    if (framePending) return;
    framePending = true;
    view.requestAnimationFrame(() => {
      framePending = false;
      spy();
    });
  });

  /** Entries hidden for other reasons (rights) take no part in the search. */
  const shownEntry = (entry: HTMLElement): boolean => entry.style.display !== 'none';
  const filter = (): void => {
    const query = search.value.trim().toLowerCase();
    let any = false;
    for (const group of nav.querySelectorAll<HTMLElement>('.settings-nav-group')) {
      let groupMatched = false;
      for (const entry of group.querySelectorAll<HTMLElement>('.settings-nav-item')) {
        const section = doc.getElementById(entry.dataset.target ?? '');
        const matches = navEntryMatches(query, entry.textContent ?? '', section?.textContent ?? '');
        entry.classList.toggle('nav-filtered-out', !matches);
        if (matches && shownEntry(entry)) groupMatched = true;
      }
      group.classList.toggle('nav-filtered-out', query !== '' && !groupMatched);
      any ||= groupMatched;
    }
    empty.style.display = query !== '' && !any ? '' : 'none';
  };
  listenDom(search, 'input', filter);
  listenDom(search, 'keydown', (event) => {
    if (event.key === 'Enter') {
      entries.find((entry) => shownEntry(entry) && !entry.classList.contains('nav-filtered-out'))?.click();
    } else if (event.key === 'Escape' && search.value !== '') {
      event.stopPropagation();
      search.value = '';
      filter();
    }
  });

  return {
    root,
    body,
    addGroup(title, className = '') {
      const group = element(doc, 'div', { className: `settings-nav-group ${className}`.trim() }, [
        element(doc, 'div', { className: 'settings-nav-heading', text: title }),
      ]);
      nav.append(group);
      return group;
    },
    addEntry(group, label, target, className = '') {
      const entry = element(doc, 'button', { className: `settings-nav-item ${className}`.trim(), text: label, attrs: { type: 'button', 'data-target': target } });
      listenDom(entry, 'click', () => {
        const section = doc.getElementById(target);
        if (!section) return;
        section.scrollIntoView({ behavior: 'smooth', block: 'start' });
        section.classList.remove('settings-flash');
        void section.offsetWidth;
        section.classList.add('settings-flash');
        activate(entry, false);
        holdUntil = deps.clock.now() + NAV_HOLD_MS;
      });
      entries.push(entry);
      group.append(entry);
      return entry;
    },
  };
}
