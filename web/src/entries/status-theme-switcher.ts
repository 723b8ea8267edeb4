// The home card's theme switcher label.
import { isTheme, type Theme } from '../theme/theme-state';

const THEMES: Record<Theme, { label: string; icon: string }> = {
  nord: { label: 'Dark', icon: '❄' },
  daylight: { label: 'Light', icon: '☀' },
};

function span(className: string, text: string): HTMLSpanElement {
  const el = document.createElement('span');
  el.className = className;
  el.textContent = text;
  return el;
}

function jorvoApplyThemeLabel(theme: unknown): void {
  if (!isTheme(theme)) return;
  const other = theme === 'nord' ? 'daylight' : 'nord';
  document.querySelectorAll<HTMLElement>('.status-theme-switcher').forEach((el) => {
    el.setAttribute('data-active-theme', theme);
    el.replaceChildren(span('sts-icon', THEMES[theme].icon), span('sts-label', THEMES[theme].label));
    el.title = `Switch to ${THEMES[other].label}`;
  });
}

window.jorvoApplyThemeLabel = jorvoApplyThemeLabel;
