// The home card's theme switcher and accents; exposes the accent restore and label functions that
// the application script calls on another window's theme change.
import { restoreAccent } from '../theme/accent-picker';
import { applyThemeLabel, initStatusThemeSwitcher } from '../theme/home-switcher';

window.jorvoApplyThemeLabel = (theme) => applyThemeLabel(document, theme);
window.jorvoRestoreAccent = (theme) => restoreAccent(document, theme);

const start = (): void => initStatusThemeSwitcher(document, () => window.velmorinBroadcastTheme?.());
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
