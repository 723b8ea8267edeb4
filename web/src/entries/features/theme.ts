// Themes across windows: the broadcast of this window's theme, other windows' theme and font-size
// changes, the server's extra style sheet and the Settings view's appearance section.
import { element } from '../../messages/element';
import { BUS } from '../../shell/bus';
import type { SettingsFrame } from '../../settings/settings';
import { applyFontSizeEvent, applyThemeEvent, buildAppearancePickers, themeEventOf } from '../../theme/appearance';
import { applyServerTheme, buildThemeList, storedServerTheme } from '../../theme/server-themes';
import type { FeatureContext } from './context';

export function wireTheme(ctx: FeatureContext): void {
  const { doc, bus, teardown } = ctx;
  window.velmorinBroadcastTheme = () => bus.emit(BUS.themeChanged, themeEventOf(doc));
  teardown.add(bus.listen(BUS.themeChanged, (payload) => applyThemeEvent(payload, (theme) => {
    window.jorvoRestoreAccent?.(theme);
    window.jorvoApplyThemeLabel?.(theme);
  })));
  teardown.add(bus.listen(BUS.fontsizeChanged, (payload) => applyFontSizeEvent(doc, payload)));
  // After start-up has settled which chat server this window talks to.
  queueMicrotask(() => void window.__velmorinBoot?.then(() => {
    applyServerTheme(doc, ctx.state.serverUrl, storedServerTheme(), ctx.clock.now());
  }));
}

/** The Settings view's appearance section, rebuilt each time the view opens. */
export function appearanceSection(ctx: FeatureContext): (frame: SettingsFrame) => void {
  return (frame) => {
    const { doc } = ctx;
    const announce = (fontsize: string): void => ctx.bus.emit(BUS.fontsizeChanged, { fontsize });
    const section = element(doc, 'section', { className: 'settings-section', attrs: { id: 'settings-appearance' } }, [
      element(doc, 'h3', { className: 'settings-section-title', text: 'Appearance' }),
      ...buildAppearancePickers(doc, announce),
    ]);
    const themes = element(doc, 'section', { className: 'settings-section', attrs: { id: 'settings-themes' } }, [
      element(doc, 'h3', { className: 'settings-section-title', text: 'Themes' }),
      buildThemeList({
        doc,
        serverUrl: () => ctx.state.serverUrl,
        now: () => ctx.clock.now(),
        async load() {
          const result = await ctx.api('GET', '/api/themes', { auth: false });
          if (!result.ok) throw new Error(result.error ?? 'themes');
          return result.data;
        },
      }),
    ]);
    frame.body.append(section, themes);
    const group = frame.addGroup('Appearance');
    frame.addEntry(group, 'Appearance', 'settings-appearance');
    frame.addEntry(group, 'Themes', 'settings-themes');
  };
}
