// The appearance choices of the Settings view (density, font size, reaction size, image display)
// and the cross-window theme and font-size changes.
import { element } from '../ui/element';
import { storageGet, storageSet } from '../util/storage';
import { ACCENT_KEYS, themeAccent } from './accents';
import { isDarkThemeDisabled, isTheme, markThemeButtons, setRootTheme, type Theme } from './theme-state';

export interface Picker {
  id: string;
  title: string;
  key: string;
  /** The data attribute of the picker's buttons. */
  attr: string;
  fallback: string;
  options: ReadonlyArray<readonly [value: string, label: string]>;
}

export const PICKERS: readonly Picker[] = [
  { id: 'density-picker', title: 'Density', key: 'jorvo-density', attr: 'density', fallback: 'cozy', options: [['compact', 'Compact'], ['cozy', 'Cozy'], ['spacious', 'Spacious']] },
  { id: 'font-size-picker', title: 'Font Size', key: 'jorvo-fontsize', attr: 'fontsize', fallback: 'normal', options: [['small', 'Small'], ['normal', 'Normal'], ['large', 'Large'], ['x-large', 'XL']] },
  { id: 'emoji-size-picker', title: 'Reaction Size', key: 'jorvo-emojisize', attr: 'emojisize', fallback: 'normal', options: [['small', 'Small'], ['normal', 'Normal'], ['large', 'Large'], ['x-large', 'XL']] },
  { id: 'image-mode-picker', title: 'Image Display', key: 'jorvo-image-mode', attr: 'image-mode', fallback: 'thumbnail', options: [['thumbnail', 'Thumbnail'], ['full', 'Full']] },
];

const FONT_SIZES = new Set(PICKERS[1]!.options.map(([value]) => value));

/** The stored value when it is one of the picker's, else its default. */
export function pickerValue(picker: Picker, stored: string | null): string {
  return picker.options.some(([value]) => value === stored) ? stored! : picker.fallback;
}

/** Applies a picker's value to this window; a changed font size is announced to the others. */
function applyChoice(doc: Document, picker: Picker, value: string, announceFontSize: (size: string) => void): void {
  const root = doc.documentElement;
  if (picker.attr === 'density') root.setAttribute('data-density', value);
  else if (picker.attr === 'emojisize') root.setAttribute('data-emojisize', value);
  else if (picker.attr === 'image-mode') doc.body.classList.toggle('image-mode-full', value === 'full');
  else if (picker.attr === 'fontsize') {
    const changed = root.getAttribute('data-fontsize') !== value;
    root.setAttribute('data-fontsize', value);
    if (changed) announceFontSize(value);
  }
}

function mark(buttons: HTMLElement[], picker: Picker, value: string): void {
  for (const button of buttons) button.classList.toggle('active', button.dataset[dataKey(picker)] === value);
}

const dataKey = (picker: Picker): string => picker.attr.replace(/-(\w)/g, (_, c: string) => c.toUpperCase());

/** Builds the four pickers, each showing and applying its stored value at once. */
export function buildAppearancePickers(doc: Document, announceFontSize: (size: string) => void): HTMLElement[] {
  return PICKERS.map((picker) => {
    const buttons = picker.options.map(([value, label]) => {
      const button = element(doc, 'button', {
        className: picker.attr === 'density' ? 'density-btn' : 'appearance-btn',
        text: label,
        attrs: { type: 'button', [`data-${picker.attr}`]: value },
      });
      button.addEventListener('click', () => {
        storageSet(picker.key, value);
        mark(buttons, picker, value);
        applyChoice(doc, picker, value, announceFontSize);
      });
      return button;
    });
    const value = pickerValue(picker, storageGet(picker.key));
    mark(buttons, picker, value);
    applyChoice(doc, picker, value, announceFontSize);
    return element(doc, 'div', { className: 'settings-row' }, [
      element(doc, 'span', { className: 'settings-row-label', text: picker.title }),
      element(doc, 'div', { className: picker.attr === 'density' ? 'density-picker' : 'appearance-picker', attrs: { id: picker.id } }, buttons),
    ]);
  });
}

/**
 * Another window stored a layout choice: density, reaction size and image display apply at once
 * (the font size travels on the bus). Unknown keys and values change nothing.
 */
export function applyStoredChoice(doc: Document, key: string, stored: string | null): void {
  const picker = PICKERS.find((p) => p.key === key && p.attr !== 'fontsize');
  if (picker) applyChoice(doc, picker, pickerValue(picker, stored), () => undefined);
}

/**
 * This window's start: density, reaction size and image display as stored, so a window opened
 * after a choice shows it at once (the font size is set by the head script, before the first paint).
 */
export function applyStoredLayout(doc: Document): void {
  for (const picker of PICKERS) if (picker.attr !== 'fontsize') applyStoredChoice(doc, picker.key, storageGet(picker.key));
}

/** Another window's font size; an unknown value is ignored. */
export function applyFontSizeEvent(doc: Document, payload: { fontsize?: unknown }): void {
  if (typeof payload.fontsize === 'string' && FONT_SIZES.has(payload.fontsize)) doc.documentElement.setAttribute('data-fontsize', payload.fontsize);
}

export interface ThemeEvent {
  theme?: unknown;
  nordAccent?: unknown;
  cloudyAccent?: unknown;
}

/** What a window tells the others after the user changed its theme or accent. */
export function themeEventOf(doc: Document): { theme: string; nordAccent: string | null; cloudyAccent: string | null } {
  return {
    theme: doc.documentElement.getAttribute('data-theme') || 'nord',
    nordAccent: storageGet(ACCENT_KEYS.nord),
    cloudyAccent: storageGet(ACCENT_KEYS.daylight),
  };
}

/**
 * Another window's theme: taken with its accents (only ones of each theme's six are kept), then
 * the accent and label redrawn without an echo. A barred dark theme arrives as daylight.
 */
export function applyThemeEvent(payload: ThemeEvent, redraw: (theme: Theme) => void): void {
  if (!isTheme(payload.theme)) return;
  const theme: Theme = payload.theme === 'nord' && isDarkThemeDisabled() ? 'daylight' : payload.theme;
  setRootTheme(theme, true);
  const nord = themeAccent('nord', payload.nordAccent);
  if (nord) storageSet(ACCENT_KEYS.nord, nord);
  const cloudy = themeAccent('daylight', payload.cloudyAccent);
  if (cloudy) storageSet(ACCENT_KEYS.daylight, cloudy);
  markThemeButtons(theme);
  redraw(theme);
}
