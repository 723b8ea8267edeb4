// The accent: its properties on the root element, its stored copy and the home card's pickers
// (a hub that opens a half ring of six swatches).
import { storageGet, storageSet } from '../util/storage';
import { ACCENTS, ACCENT_KEYS, ACCENT_PROPERTIES, accentOrDefault, accentProperties, swatchPosition, themeAccent } from './accents';
import { isTheme, type Theme } from './theme-state';

const PICKER = '.accent-orbit';

/**
 * Applies one of the theme's six accents (anything else gives the theme's default), stores it and
 * marks the pickers; `broadcast` tells the other windows.
 */
export function applyAccent(doc: Document, theme: Theme, hex: unknown, broadcast?: () => void): void {
  const accent = accentOrDefault(theme, hex);
  const root = doc.documentElement;
  for (const [name, value] of Object.entries(accentProperties(theme, accent))) root.style.setProperty(name, value);
  storageSet(ACCENT_KEYS[theme], accent);
  doc.querySelectorAll<HTMLElement>(PICKER).forEach((picker) => {
    picker.querySelector<HTMLElement>('.accent-orbit-hub')?.style.setProperty('--hub-color', accent);
    picker.querySelectorAll<HTMLElement>('.accent-orbit-swatch').forEach((swatch) => {
      swatch.classList.toggle('active', (swatch.dataset.hex ?? '').toLowerCase() === accent.toLowerCase());
    });
  });
  broadcast?.();
}

/** `jorvoRestoreAccent`: the stored accent of the theme, without telling other windows. */
export function restoreAccent(doc: Document, theme: unknown): void {
  if (isTheme(theme)) applyAccent(doc, theme, storageGet(ACCENT_KEYS[theme]));
  else clearAccent(doc);
}

function clearAccent(doc: Document): void {
  for (const name of ACCENT_PROPERTIES) doc.documentElement.style.removeProperty(name);
}

export function setPickerOpen(picker: HTMLElement, open: boolean): void {
  picker.classList.toggle('open', open);
  picker.querySelector('.accent-orbit-hub')?.setAttribute('aria-expanded', String(open));
}

export function closeAccentPickers(doc: Document): void {
  doc.querySelectorAll<HTMLElement>(PICKER).forEach((picker) => setPickerOpen(picker, false));
}

function buildPicker(doc: Document, picker: HTMLElement, pick: (hex: string) => void): void {
  const hub = doc.createElement('button');
  hub.type = 'button';
  hub.className = 'accent-orbit-hub';
  hub.title = 'Accent color';
  hub.setAttribute('aria-label', 'Change accent color');
  hub.setAttribute('aria-haspopup', 'true');
  hub.setAttribute('aria-expanded', 'false');
  hub.addEventListener('click', (event) => {
    event.stopPropagation();
    setPickerOpen(picker, !picker.classList.contains('open'));
  });
  const ring = doc.createElement('div');
  ring.className = 'accent-orbit-ring';
  ring.setAttribute('role', 'menu');
  ACCENTS.forEach((accent, index) => {
    const swatch = doc.createElement('button');
    swatch.type = 'button';
    swatch.className = 'accent-orbit-swatch';
    swatch.setAttribute('role', 'menuitemradio');
    swatch.dataset.key = accent.key;
    const { x, y } = swatchPosition(index, ACCENTS.length);
    swatch.style.setProperty('--sx', `${x}px`);
    swatch.style.setProperty('--sy', `${y}px`);
    swatch.style.setProperty('--i', String(index));
    swatch.addEventListener('click', (event) => {
      event.stopPropagation();
      pick(swatch.dataset.hex ?? '');
      setPickerOpen(picker, false);
    });
    ring.append(swatch);
  });
  picker.replaceChildren(hub, ring);
  picker.dataset.built = 'true';
}

/** Builds the pickers once, then shows the theme's six swatches and applies its stored accent. */
export function setUpAccentPickers(doc: Document, theme: unknown, broadcast: () => void): void {
  const pickers = [...doc.querySelectorAll<HTMLElement>(PICKER)];
  if (!isTheme(theme)) {
    pickers.forEach((picker) => {
      setPickerOpen(picker, false);
      picker.style.display = 'none';
    });
    clearAccent(doc);
    return;
  }
  for (const picker of pickers) {
    if (picker.dataset.built !== 'true') {
      buildPicker(doc, picker, (hex) => {
        const current = doc.documentElement.getAttribute('data-theme');
        if (isTheme(current) && themeAccent(current, hex)) applyAccent(doc, current, hex, broadcast);
      });
    }
    picker.style.display = 'flex';
    picker.querySelectorAll<HTMLElement>('.accent-orbit-swatch').forEach((swatch) => {
      const accent = ACCENTS.find((a) => a.key === swatch.dataset.key)!;
      swatch.style.setProperty('--sw-color', accent[theme]);
      swatch.dataset.hex = accent[theme];
      swatch.title = accent.label;
      swatch.setAttribute('aria-label', accent.label);
    });
  }
  applyAccent(doc, theme, storageGet(ACCENT_KEYS[theme]));
}
