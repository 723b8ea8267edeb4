// Theme state shared by the theme scripts: the root's `data-theme` and its stored copy.
import { storageGet, storageSet } from '../util/storage';

const THEME_KEY = 'jorvo_theme';
const DARK_THEME_ENABLED_KEY = 'jorvo_dark_theme_enabled';

export type Theme = 'nord' | 'daylight';

export function isTheme(value: unknown): value is Theme {
  return value === 'nord' || value === 'daylight';
}

export function storedTheme(): string | null {
  return storageGet(THEME_KEY);
}

/** The server forbids the dark theme (its setting, cached from the last connection). */
export function isDarkThemeDisabled(): boolean {
  return storageGet(DARK_THEME_ENABLED_KEY) === 'false';
}

/** Caches the server's `dark_theme_enabled`; anything but "true" or "false" is ignored. */
export function setDarkThemeEnabledCache(value: unknown): void {
  if (value === 'true' || value === 'false') storageSet(DARK_THEME_ENABLED_KEY, value);
}

export function setRootTheme(theme: Theme, store: boolean): void {
  document.documentElement.setAttribute('data-theme', theme);
  if (store) storageSet(THEME_KEY, theme);
}

/** Marks the "theme-btn" buttons of the theme as active. */
export function markThemeButtons(theme: string): void {
  document.querySelectorAll<HTMLElement>('.theme-btn').forEach((btn) => {
    btn.classList.toggle('active', btn.dataset.theme === theme);
  });
}
