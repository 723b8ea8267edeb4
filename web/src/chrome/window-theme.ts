// The shell's theme of this window follows the page's theme: set at load and on every change.
import type { Bridge } from '../shell/bridge';
import type { Disposer } from '../util/disposable';
import { shellThemeOf } from '../popout/kinds';
import { quietly } from './attention';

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
