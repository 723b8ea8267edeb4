// Themes across windows: the broadcast of this window's theme, other windows' theme and font-size
// changes, the server's extra style sheet and the Settings view's layout and theme sections.
import { element } from '../../ui/element';
import { BUS } from '../../shell/bus';
import type { AppearanceParts } from '../../settings/settings';
import { PERF_MODE_KEY, perfModeFor } from '../../boot/perf-mode';
import { applyFontSizeEvent, applyStoredChoice, applyStoredLayout, applyThemeEvent, buildAppearancePickers, themeEventOf } from '../../theme/appearance';
import { listenDom } from '../../util/disposable';
import { applyServerTheme, buildThemeList, storedServerTheme } from '../../theme/server-themes';
import type { FeatureContext } from './context';

export function wireTheme(ctx: FeatureContext): void {
  const { doc, bus, teardown } = ctx;
  applyStoredLayout(doc);
  window.velmorinBroadcastTheme = () => bus.emit(BUS.themeChanged, themeEventOf(doc));
  teardown.add(bus.listen(BUS.themeChanged, (payload) => applyThemeEvent(payload, (theme) => {
    window.jorvoRestoreAccent?.(theme);
    window.jorvoApplyThemeLabel?.(theme);
  })));
  teardown.add(bus.listen(BUS.fontsizeChanged, (payload) => applyFontSizeEvent(doc, payload)));
  // The other layout choices and the performance mode reach this window as local storage changes.
  teardown.add(listenDom(window, 'storage', (event) => {
    if (event.storageArea !== ctx.local || event.key === null) return;
    if (event.key === PERF_MODE_KEY) void ctx.perfTier().then((tier) => doc.documentElement.classList.toggle('perf-mode', perfModeFor(tier, event.newValue)));
    else applyStoredChoice(doc, event.key, event.newValue);
  }));
  // A font size or density chosen later changes the card's size: the main window (the only one
  // the fit acts on) follows it where it stands, rather than cutting the card off.
  if (typeof MutationObserver === 'function') {
    const refit = new MutationObserver(() => void ctx.chrome.fitMainWindowToCard({ center: false }));
    refit.observe(doc.documentElement, { attributes: true, attributeFilter: ['data-fontsize', 'data-density'] });
    teardown.add(() => refit.disconnect());
  }
  // After start-up has settled which chat server this window talks to.
  queueMicrotask(() => void window.__velmorinBoot?.then(() => {
    applyServerTheme(doc, ctx.state.serverUrl, storedServerTheme(), ctx.clock.now());
  }));
}

/** The Settings view's layout pickers, one section each, and the community themes. */
export function appearanceParts(ctx: FeatureContext): AppearanceParts {
  const { doc } = ctx;
  const section = (id: string, title: string, children: HTMLElement[]): HTMLElement =>
    element(doc, 'section', { className: 'settings-section', attrs: { id } }, [element(doc, 'h3', { className: 'settings-section-title', text: title }), ...children]);
  return {
    layout() {
      const announce = (fontsize: string): void => ctx.bus.emit(BUS.fontsizeChanged, { fontsize });
      return buildAppearancePickers(doc, announce).map((row, i) => section(LAYOUT_SECTIONS[i]![0], LAYOUT_SECTIONS[i]![1], [row]));
    },
    themes: () => section('section-themes', 'Community Themes', [buildThemeList({
      doc,
      serverUrl: () => ctx.state.serverUrl,
      now: () => ctx.clock.now(),
      async load() {
        const result = await ctx.api('GET', '/api/themes', { auth: false });
        if (!result.ok) throw new Error(result.error ?? 'themes');
        return result.data;
      },
    })]),
  };
}

const LAYOUT_SECTIONS: ReadonlyArray<[id: string, title: string]> = [
  ['section-density', 'Layout Density'], ['section-font-size', 'Font Size'], ['section-emoji-size', 'Reaction Size'], ['section-image-mode', 'Image Display'],
];
