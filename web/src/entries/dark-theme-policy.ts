// Runs in the head: the policy functions are window globals that the other theme scripts and
// the application script call.
import { applyDarkThemePolicyUI, enforceDarkThemePolicy } from '../theme/dark-theme-policy';
import { isDarkThemeDisabled, setDarkThemeEnabledCache } from '../theme/theme-state';

window.isDarkThemeDisabled = isDarkThemeDisabled;
window.setDarkThemeEnabledCache = setDarkThemeEnabledCache;
window.applyDarkThemePolicyUI = applyDarkThemePolicyUI;
window.enforceDarkThemePolicy = enforceDarkThemePolicy;
