// Runs in the head, before the body is drawn, so the first paint already has the right theme.
// As the head's first script it also does the page's other head set-up.
import { setUpHead } from '../boot/head';
import { restoreAccent } from '../theme/accent-picker';
import { isDarkThemeDisabled, isTheme, setRootTheme, storedTheme } from '../theme/theme-state';
import { storageGet } from '../util/storage';

const FONT_SIZE_KEY = 'jorvo-fontsize';

setUpHead(document, window);

const stored = storedTheme();
const theme = isTheme(stored) ? stored : 'daylight';
if (!isTheme(stored)) setRootTheme(theme, true);
// A cached server ban on the dark theme wins without overwriting the user's choice.
const shown = theme === 'nord' && isDarkThemeDisabled() ? 'daylight' : theme;
setRootTheme(shown, false);
document.documentElement.setAttribute('data-fx-custom', '');
// The accent too, so that the first paint is in the user's colour.
restoreAccent(document, shown);

function applyFontSize(): void {
  document.documentElement.setAttribute('data-fontsize', storageGet(FONT_SIZE_KEY) || 'normal');
}

applyFontSize();
// Other windows change the font size through the shared storage.
window.addEventListener('storage', (event) => {
  if (event.key === null || event.key === FONT_SIZE_KEY) applyFontSize();
});
