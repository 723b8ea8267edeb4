// The composer's two pop-ups, appended to the page: the font menu and the colour picker. Each
// opens above its button, over the highest room window, and closes on a click outside it.
import { element } from '../ui/element';
import { listenDom, type Disposer } from '../util/disposable';
import { colorPalette, isHexColor, readCustomColors, withCustomColor, writeCustomColors, type ChatFont } from './format';

export interface PopupPlace {
  /** The stacking order of the highest room window. */
  topZ(): number;
}

interface Opened {
  el: HTMLElement;
  close(): void;
}

function place(popup: HTMLElement, anchor: HTMLElement, fallback: { w: number; h: number }, align: 'left' | 'right', at: PopupPlace): void {
  const view = anchor.ownerDocument.defaultView!;
  const box = anchor.getBoundingClientRect();
  const w = popup.offsetWidth || fallback.w;
  const h = popup.offsetHeight || fallback.h;
  const top = align === 'left' ? Math.max(4, box.top - h - 8) : box.top - h - 8;
  const left = align === 'left' ? Math.max(4, Math.min(box.left, view.innerWidth - w - 4)) : Math.max(4, box.right - w);
  popup.style.position = 'fixed';
  popup.style.top = `${top}px`;
  popup.style.left = `${left}px`;
  popup.style.zIndex = String(at.topZ() + 2);
}

/** Shows a pop-up over the page until a click outside it and its button, or `close`. */
function open(popup: HTMLElement, anchor: HTMLElement, onClosed: () => void): Opened {
  const doc = anchor.ownerDocument;
  doc.body.append(popup);
  let stop: Disposer | null = null;
  const close = (): void => {
    stop?.();
    stop = null;
    popup.remove();
    onClosed();
  };
  // Registered after this click has passed, so the click that opened it does not close it.
  const timer = doc.defaultView!.setTimeout(() => {
    stop = listenDom(doc, 'mousedown', (event) => {
      const target = event.target as Node | null;
      if (target && !popup.contains(target) && !anchor.contains(target)) close();
    });
  }, 0);
  const closeAll = close;
  return { el: popup, close: () => { doc.defaultView!.clearTimeout(timer); closeAll(); } };
}

export interface FontMenuOptions extends PopupPlace {
  fonts: readonly ChatFont[];
  stackOf(key: string): string | null;
  current: string | null;
  choose(key: string | null): void;
}

/** The font menu: "Default" and each chat font written in itself, the current one checked. */
export function openFontMenu(anchor: HTMLElement, options: FontMenuOptions, onClosed: () => void): Opened {
  const doc = anchor.ownerDocument;
  const menu = element(doc, 'div', { className: 'rt-font-menu', attrs: { role: 'menu' } }, [element(doc, 'div', { className: 'rt-font-menu-head', text: 'Font' })]);
  const entry = (key: string | null, label: string): HTMLElement => {
    const item = element(doc, 'button', { className: `rt-font-item${key === options.current ? ' active' : ''}`, attrs: { type: 'button', role: 'menuitem' } }, [
      element(doc, 'span', { className: 'rt-font-check', text: key === options.current ? '✓' : '' }),
      element(doc, 'span', { className: 'rt-font-label', text: label }),
    ]);
    if (key) item.style.fontFamily = options.stackOf(key) ?? '';
    item.dataset.font = key ?? '';
    item.addEventListener('mousedown', (event) => event.preventDefault());
    item.addEventListener('click', () => {
      opened.close();
      options.choose(key);
    });
    return item;
  };
  menu.append(entry(null, 'Default'), ...options.fonts.map((font) => entry(font.key, font.label)));
  const opened = open(menu, anchor, onClosed);
  place(menu, anchor, { w: 240, h: 168 }, 'left', options);
  return opened;
}

export interface ColorPickerOptions extends PopupPlace {
  storage: Storage | null;
  /** The page's theme, which picks the palette. */
  theme(): string | null;
  current: string | null;
  /** `close` says whether the picker should close (a swatch) or stay (live edits). */
  apply(color: string | null, close: boolean): void;
}

export function openColorPicker(anchor: HTMLElement, options: ColorPickerOptions, onClosed: () => void): Opened {
  const doc = anchor.ownerDocument;
  const picker = element(doc, 'div', { className: 'fmt-color-picker' });
  const palette = colorPalette(options.theme());
  let current = options.current;
  const nameOf = (color: string | null): string =>
    color === null ? 'Default' : palette.find((s) => s.color === color.toLowerCase())?.label ?? color.toUpperCase();

  const render = (): void => {
    const custom = readCustomColors(options.storage);
    const input = element(doc, 'input', { className: 'fmt-color-input', attrs: { type: 'color', value: current && isHexColor(current) ? current : '#ffffff' } });
    const hex = element(doc, 'input', { className: 'fmt-color-hex', attrs: { type: 'text', placeholder: '#000000', maxlength: '7', value: current ?? '' } });
    const add = element(doc, 'button', { className: 'fmt-color-add', text: '+', attrs: { type: 'button', title: 'Add to custom colors' } });
    input.addEventListener('input', () => {
      hex.value = input.value.toUpperCase();
      current = input.value;
      options.apply(input.value, false);
    });
    hex.addEventListener('input', () => {
      if (hex.value && !hex.value.startsWith('#')) hex.value = `#${hex.value}`;
      if (isHexColor(hex.value)) {
        current = hex.value;
        options.apply(hex.value, false);
      }
    });
    add.addEventListener('click', () => {
      if (!isHexColor(input.value)) return;
      writeCustomColors(options.storage, withCustomColor(readCustomColors(options.storage), input.value));
      render();
    });
    const swatch = (color: string | null, title: string, extra = ''): HTMLElement => {
      const item = element(doc, 'button', { className: `fmt-swatch${extra}${color === current ? ' active' : ''}`, attrs: { type: 'button', title } });
      if (color) item.style.background = color;
      item.addEventListener('mousedown', (event) => event.preventDefault());
      item.addEventListener('click', () => {
        opened.close();
        options.apply(color, true);
      });
      return item;
    };
    const parts: Node[] = [
      element(doc, 'div', { className: 'fmt-color-head' }, [element(doc, 'span', { text: 'Text Color' }), element(doc, 'span', { className: 'fmt-color-name', text: nameOf(current) })]),
      element(doc, 'div', { className: 'fmt-color-custom-row' }, [input, hex, add]),
    ];
    if (custom.length) {
      parts.push(element(doc, 'div', { className: 'fmt-color-section', text: `Custom (${custom.length}/5)` }));
      parts.push(element(doc, 'div', { className: 'fmt-color-grid fmt-color-custom' }, custom.map((color) => {
        const remove = element(doc, 'span', { className: 'fmt-swatch-remove', text: '×', attrs: { title: 'Remove' } });
        remove.addEventListener('click', (event) => {
          event.stopPropagation();
          writeCustomColors(options.storage, readCustomColors(options.storage).filter((c) => c !== color));
          render();
        });
        const item = swatch(color, color.toUpperCase());
        item.append(remove);
        return item;
      })));
    }
    parts.push(element(doc, 'div', { className: 'fmt-color-grid' }, [
      swatch(null, 'Default color', ' fmt-swatch-default'),
      ...palette.map((s) => swatch(s.color, s.label)),
    ]));
    picker.replaceChildren(...parts);
  };
  render();
  const opened = open(picker, anchor, onClosed);
  place(picker, anchor, { w: 220, h: 220 }, 'right', options);
  return opened;
}
