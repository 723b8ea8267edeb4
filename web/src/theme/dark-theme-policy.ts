// The server may forbid the dark theme ("nord"); these keep the page and its switchers in line.
import { isDarkThemeDisabled, setRootTheme } from './theme-state';

const DISABLED_TITLE = 'Disabled by admin';

export function applyDarkThemePolicyUI(): void {
  const disabled = isDarkThemeDisabled();
  const switchers = new Set<HTMLElement>(document.querySelectorAll<HTMLElement>('.status-theme-switcher'));
  const byId = document.getElementById('status-theme-switcher');
  if (byId) switchers.add(byId);
  switchers.forEach((el) => {
    el.style.display = disabled ? 'none' : '';
  });
  document.querySelectorAll<HTMLElement>('.theme-btn[data-theme="nord"]').forEach((btn) => {
    btn.classList.toggle('theme-btn-disabled', disabled);
    btn.title = disabled ? DISABLED_TITLE : '';
  });
}

export function enforceDarkThemePolicy(): void {
  if (isDarkThemeDisabled() && document.documentElement.getAttribute('data-theme') === 'nord') {
    if (typeof window.applyThemeFromServer === 'function') window.applyThemeFromServer('daylight');
    else setRootTheme('daylight', true);
  }
  applyDarkThemePolicyUI();
}
