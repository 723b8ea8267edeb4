// The theme functions that the application script calls by their global names.
import { applyThemeFromServer, initThemeSwitcher } from '../theme/theme-buttons';

window.initThemeSwitcher = initThemeSwitcher;
window.applyThemeFromServer = applyThemeFromServer;
