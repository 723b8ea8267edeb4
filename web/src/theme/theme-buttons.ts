// The sign-in card's theme buttons: a click applies the theme to this window only.
import { restoreAccent } from './accent-picker';
import { applyDarkThemePolicyUI } from './dark-theme-policy';
import { applyThemeLabel } from './home-switcher';
import { isDarkThemeDisabled, isTheme, markThemeButtons, setRootTheme, storedTheme } from './theme-state';

/** The part of a realtime socket that the switcher needs. */
export interface PreferenceSocket {
  connected: boolean;
  emit(event: string, payload: unknown): unknown;
}

/**
 * Applies a theme as a click would, without telling the server. A refused "nord" is ignored. The
 * theme's own accent replaces the inline one of the old theme, and the home label follows.
 */
export function applyThemeFromServer(theme: unknown): void {
  if (!isTheme(theme) || (theme === 'nord' && isDarkThemeDisabled())) return;
  setRootTheme(theme, true);
  markThemeButtons(theme);
  restoreAccent(document, theme);
  applyThemeLabel(document, theme);
}

export function initThemeSwitcher(containerId: string, socket?: PreferenceSocket | null): void {
  const container = document.getElementById(containerId);
  if (container && container.dataset.themeSwitcher !== 'ready') {
    container.dataset.themeSwitcher = 'ready';
    container.addEventListener('click', (event) => {
      const btn = (event.target as Element | null)?.closest<HTMLElement>('.theme-btn');
      const theme = btn?.dataset.theme;
      if (!btn || !container.contains(btn) || !isTheme(theme)) return;
      if (theme === 'nord' && isDarkThemeDisabled()) return;
      applyThemeFromServer(theme);
      if (socket?.connected) socket.emit('set-preference', { key: 'theme', value: theme });
    });
  }
  markThemeButtons(storedTheme() ?? '');
  applyDarkThemePolicyUI();
}
