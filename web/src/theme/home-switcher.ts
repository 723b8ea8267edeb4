// The home card's theme switcher and its accent pickers. A change here is the user's, so it is
// broadcast to the other windows; it is never sent to the server.
import { storageSet } from '../util/storage';
import { closeAccentPickers, setPickerOpen, setUpAccentPickers } from './accent-picker';
import { applyDarkThemePolicyUI } from './dark-theme-policy';
import { isDarkThemeDisabled, isTheme, markThemeButtons, setRootTheme, storedTheme, type Theme } from './theme-state';

const THEMES: Record<Theme, { label: string; icon: string }> = {
  nord: { label: 'Dark', icon: '❄' },
  daylight: { label: 'Light', icon: '☀' },
};

/** The only theme that an unknown stored value falls back to, here as at start-up. */
export const FALLBACK_THEME: Theme = 'daylight';

function span(doc: Document, className: string, text: string): HTMLSpanElement {
  const el = doc.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

/** `jorvoApplyThemeLabel`. */
export function applyThemeLabel(doc: Document, theme: unknown): void {
  if (!isTheme(theme)) return;
  const other = theme === 'nord' ? 'daylight' : 'nord';
  doc.querySelectorAll<HTMLElement>('.status-theme-switcher').forEach((el) => {
    el.setAttribute('data-active-theme', theme);
    el.replaceChildren(span(doc, 'sts-icon', THEMES[theme].icon), span(doc, 'sts-label', THEMES[theme].label));
    el.title = `Switch to ${THEMES[other].label}`;
  });
}

/** The theme a switch click asks for: the other one, never "nord" while the dark theme is barred. */
export function nextTheme(current: unknown, darkDisabled: boolean): Theme {
  const next: Theme = current === 'nord' ? 'daylight' : 'nord';
  return next === 'nord' && darkDisabled ? 'daylight' : next;
}

export function switchTheme(doc: Document, theme: Theme, broadcast: () => void): void {
  const applied: Theme = theme === 'nord' && isDarkThemeDisabled() ? 'daylight' : theme;
  setRootTheme(applied, true);
  storageSet('jorvo_effects', 'none');
  markThemeButtons(applied);
  applyThemeLabel(doc, applied);
  setUpAccentPickers(doc, applied, broadcast);
  broadcast();
}

/** Starts the switcher once the document is ready. */
export function initStatusThemeSwitcher(doc: Document, broadcast: () => void): void {
  if (!isTheme(storedTheme())) setRootTheme(FALLBACK_THEME, true);
  const theme = doc.documentElement.getAttribute('data-theme');
  applyThemeLabel(doc, theme);
  setUpAccentPickers(doc, theme, broadcast);
  doc.querySelectorAll<HTMLElement>('.status-theme-switcher').forEach((el) => {
    el.addEventListener('click', () => {
      switchTheme(doc, nextTheme(doc.documentElement.getAttribute('data-theme'), isDarkThemeDisabled()), broadcast);
    });
  });
  doc.addEventListener('click', (event) => {
    const target = event.target as Node | null;
    doc.querySelectorAll<HTMLElement>('.accent-orbit.open').forEach((picker) => {
      if (!target || !picker.contains(target)) setPickerOpen(picker, false);
    });
  });
  doc.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') closeAccentPickers(doc);
  });
  applyDarkThemePolicyUI();
}
