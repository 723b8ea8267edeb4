// The shell's theme of this window follows the page's theme: set at load and on every change.
import type { Bridge } from '../shell/bridge';
import type { Disposer } from '../util/disposable';
import { quietly } from '../shell/attention';

/** The shell theme of a window: "light" for the daylight theme, "dark" otherwise. */
export function shellThemeOf(pageTheme: string | null | undefined): 'light' | 'dark' {
  return pageTheme === 'daylight' ? 'light' : 'dark';
}

export function followPageTheme(root: HTMLElement, bridge: Pick<Bridge, 'handles'>): Disposer {
  const win = bridge.handles.currentWindow;
  if (!win) return () => {};
  const apply = (): void => quietly(() => win.setTheme(shellThemeOf(root.getAttribute('data-theme'))));
  apply();
  const View = root.ownerDocument.defaultView;
  if (!View || typeof View.MutationObserver !== 'function') return () => {};
  const observer = new View.MutationObserver(apply);
  observer.observe(root, { attributes: true, attributeFilter: ['data-theme'] });
  return () => observer.disconnect();
}
