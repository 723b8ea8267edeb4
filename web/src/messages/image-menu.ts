// The context menu of a chat image: Save, Copy, Open. Saving goes through the shell into the
// Downloads folder; without the shell (or for a page-made image) the web view downloads it.
import type { Bridge } from '../shell/bridge';
import { errorText } from '../util/error-text';
import type { NoticeKind } from '../ui/notices';
import { MESSAGE_MENU_ABOVE, ROOM_Z_FLOOR } from '../ui/z-order';
import { element } from '../ui/element';
import { downloadNameOf, isViewableImageUrl } from './image-urls';

export interface ImageMenuDeps {
  doc: Document;
  shell: Pick<Bridge, 'hasShell' | 'invoke'>;
  notice(message: string, kind: NoticeKind): void;
  topRoomZ?: () => number;
  /** Puts an image on the clipboard; the web view's clipboard by default. */
  copyImage?: (blob: Blob) => Promise<void>;
}

export interface ImageMenu {
  /** The open menu, or null. */
  readonly element: HTMLElement | null;
  show(event: MouseEvent, src: string): void;
  close(): void;
}

/** How the menu is kept inside the window. */
const EDGE = 8;
/** The opening click must not close the menu it opened. */
const OUTSIDE_CLICK_DELAY_MS = 10;

function defaultCopy(win: Window): (blob: Blob) => Promise<void> {
  return async (blob) => {
    const Item = (win as unknown as { ClipboardItem?: typeof ClipboardItem }).ClipboardItem;
    if (!Item || !win.navigator.clipboard?.write) throw new Error('no clipboard for images');
    await win.navigator.clipboard.write([new Item({ [blob.type]: blob })]);
  };
}

const menus = new WeakMap<Document, ImageMenu>();

/** Closes the page's image menu when one is open. */
export function closeImageMenu(doc: Document): void {
  menus.get(doc)?.close();
}

/** The page's image menu, so that at most one is ever open: made on the first call, shared after. */
export function createImageMenu(deps: ImageMenuDeps): ImageMenu {
  const existing = menus.get(deps.doc);
  if (existing) return existing;
  const menu = makeImageMenu(deps);
  menus.set(deps.doc, menu);
  return menu;
}

function makeImageMenu(deps: ImageMenuDeps): ImageMenu {
  const { doc } = deps;
  const win = doc.defaultView!;
  const copyImage = deps.copyImage ?? defaultCopy(win);
  const topRoomZ = deps.topRoomZ ?? (() => ROOM_Z_FLOOR);
  let menu: HTMLElement | null = null;
  let stopOutside: (() => void) | null = null;

  const close = (): void => {
    stopOutside?.();
    stopOutside = null;
    menu?.remove();
    menu = null;
  };

  const save = async (src: string): Promise<void> => {
    if (deps.shell.hasShell() && /^https?:\/\//i.test(src)) {
      deps.notice('Saving image…', 'info');
      try {
        await deps.shell.invoke('save_image_to_downloads', { url: src });
        deps.notice('Image saved to your Downloads folder.', 'success');
      } catch (err) {
        deps.notice(`Could not save image: ${errorText(err) || 'unknown error'}`, 'error');
      }
      return;
    }
    // A page-made image is named for its type, which only the image itself tells.
    const type = /^(?:blob|data):/i.test(src) ? await win.fetch(src).then((r) => r.blob()).then((b) => b.type, () => '') : '';
    // A browser ignores `download` on another origin's URL and follows the link instead: in a
    // new tab, so the page is never navigated away.
    const link = element(doc, 'a', {
      attrs: { href: src, download: downloadNameOf(src, type), target: '_blank', rel: 'noopener noreferrer' },
      style: { display: 'none' },
    });
    doc.body.append(link);
    link.click();
    link.remove();
  };

  const copy = async (src: string): Promise<void> => {
    try {
      const response = await win.fetch(src);
      if (!response.ok) throw new Error(`status ${response.status}`);
      await copyImage(await response.blob());
      deps.notice('Image copied.', 'success');
    } catch (err) {
      console.warn('[image] copy failed', err);
      deps.notice('Could not copy image.', 'error');
    }
  };

  const item = (icon: string, label: string, run: () => void): HTMLButtonElement => {
    const btn = element(doc, 'button', { className: 'image-context-menu-item', text: `${icon} ${label}`, attrs: { type: 'button' } });
    btn.addEventListener('click', () => {
      close();
      run();
    });
    return btn;
  };

  const show = (event: MouseEvent, src: string): void => {
    close();
    event.preventDefault();
    if (!isViewableImageUrl(src)) return;
    const opened = element(doc, 'div', {
      className: 'image-context-menu',
      attrs: { role: 'menu' },
      style: { position: 'fixed', 'z-index': String(topRoomZ() + MESSAGE_MENU_ABOVE), 'min-width': '170px', left: '0px', top: '0px' },
    }, [
      item('\u{1F4BE}', 'Save Image', () => void save(src)),
      item('\u{1F4CB}', 'Copy Image', () => void copy(src)),
      item('\u{1F517}', 'Open in New Tab', () => void win.open(src, '_blank', 'noopener,noreferrer')),
    ]);
    doc.body.append(opened);
    menu = opened;
    const maxLeft = win.innerWidth - opened.offsetWidth - EDGE;
    const maxTop = win.innerHeight - opened.offsetHeight - EDGE;
    opened.style.left = `${Math.max(EDGE, Math.min(event.clientX, maxLeft))}px`;
    opened.style.top = `${Math.max(EDGE, Math.min(event.clientY, maxTop))}px`;

    const onOutside = (click: Event): void => {
      if (menu && !(click.target instanceof win.Node && menu.contains(click.target))) close();
    };
    const timer = win.setTimeout(() => {
      doc.addEventListener('click', onOutside, true);
    }, OUTSIDE_CLICK_DELAY_MS);
    stopOutside = () => {
      win.clearTimeout(timer);
      doc.removeEventListener('click', onOutside, true);
    };
  };

  return {
    get element() {
      return menu;
    },
    show,
    close,
  };
}
