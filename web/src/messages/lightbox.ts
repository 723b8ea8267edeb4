// The image viewer: one overlay per page with zoom, and very large images replaced by a JPEG
// copy that fits 3000 px so the web view does not hold a huge bitmap.
import { LIGHTBOX_ABOVE, ROOM_Z_FLOOR } from '../ui/z-order';
import type { Disposer } from '../util/disposable';
import { element } from '../ui/element';
import { isGifUrl, isViewableImageUrl } from './image-urls';

const MAX_SIDE = 3000;
const ZOOM_MIN = 0.2;
const ZOOM_MAX = 5;
const ZOOM_STEP = 0.25;

/** The size of the copy, or null when the image fits as it is. */
export function downscaleSize(width: number, height: number): { width: number; height: number } | null {
  if (width <= MAX_SIDE && height <= MAX_SIDE) return null;
  const factor = Math.min(MAX_SIDE / width, MAX_SIDE / height);
  return { width: Math.round(width * factor), height: Math.round(height * factor) };
}

const clampZoom = (factor: number): number => Math.min(Math.max(factor, ZOOM_MIN), ZOOM_MAX);

/**
 * Makes the smaller copy of an image: a JPEG blob, or null when none is needed or possible.
 * `current` tells whether the viewer still wants it; it is asked before each costly step.
 */
export type Shrinker = (src: string, current: () => boolean) => Promise<Blob | null>;

function loadImage(win: Window, src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const probe = win.document.createElement('img');
    probe.onload = () => resolve(probe);
    probe.onerror = () => reject(new Error('image failed to load'));
    probe.src = src;
  });
}

/** The web view's own shrinker: fetch without credentials, resize while decoding, encode JPEG 0.9. */
function browserShrinker(win: Window): Shrinker {
  return async (src, current) => {
    if (isGifUrl(src) || typeof win.createImageBitmap !== 'function') return null;
    const probe = await loadImage(win, src);
    const size = downscaleSize(probe.naturalWidth, probe.naturalHeight);
    if (!size || !current()) return null;
    const response = await win.fetch(src, { credentials: 'omit' });
    if (!response.ok) return null;
    const bitmap = await win.createImageBitmap(await response.blob(), {
      resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high',
    });
    if (!current()) return null;
    const canvas = win.document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    canvas.getContext('2d')!.drawImage(bitmap, 0, 0);
    bitmap.close();
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
  };
}

interface LightboxDeps {
  doc: Document;
  /** The highest room window's z-index. */
  topRoomZ?: () => number;
  shrink?: Shrinker;
}

export interface Lightbox {
  readonly overlay: HTMLElement;
  readonly zoom: number;
  /** The source shown, or null while closed. */
  readonly source: string | null;
  open(src: string): void;
  close(): void;
  setZoom(factor: number): void;
  dispose(): void;
}

interface LightboxParts {
  overlay: HTMLElement;
  canvas: HTMLElement;
  stage: HTMLElement;
  image: HTMLImageElement;
  level: HTMLElement;
  zoomOut: HTMLElement;
  zoomIn: HTMLElement;
  reset: HTMLElement;
  close: HTMLElement;
}

const button = (doc: Document, id: string, title: string, text: string): HTMLButtonElement =>
  element(doc, 'button', { className: 'lightbox-btn', text, attrs: { id, type: 'button', title, 'aria-label': title } });

/** The page's `image-lightbox` block, made when the page does not carry one. */
function lightboxParts(doc: Document): LightboxParts {
  const find = (id: string): HTMLElement | null => doc.getElementById(id);
  if (!find('image-lightbox')) {
    doc.body.append(element(doc, 'div', {
      className: 'image-lightbox',
      attrs: { id: 'image-lightbox', role: 'dialog', 'aria-label': 'Image viewer', 'aria-modal': 'true' },
      style: { display: 'none' },
    }, [
      element(doc, 'div', { className: 'lightbox-toolbar' }, [
        button(doc, 'lightbox-zoom-out', 'Zoom out (−)', '−'),
        element(doc, 'span', { className: 'lightbox-zoom-level', text: '100%', attrs: { id: 'lightbox-zoom-level' } }),
        button(doc, 'lightbox-zoom-in', 'Zoom in (+)', '+'),
        button(doc, 'lightbox-zoom-reset', 'Fit to screen (0)', '⤢'),
        button(doc, 'lightbox-close-btn', 'Close (Esc)', '✕'),
      ]),
      element(doc, 'div', { className: 'lightbox-canvas', attrs: { id: 'lightbox-canvas' } }, [
        element(doc, 'div', { className: 'lightbox-stage', attrs: { id: 'lightbox-stage' } }, [
          element(doc, 'img', { className: 'lightbox-img', attrs: { id: 'lightbox-img', alt: '', draggable: 'false' } }),
        ]),
      ]),
    ]));
  }
  return {
    overlay: find('image-lightbox')!,
    canvas: find('lightbox-canvas')!,
    stage: find('lightbox-stage')!,
    image: find('lightbox-img') as HTMLImageElement,
    level: find('lightbox-zoom-level')!,
    zoomOut: find('lightbox-zoom-out')!,
    zoomIn: find('lightbox-zoom-in')!,
    reset: find('lightbox-zoom-reset')!,
    close: find('lightbox-close-btn')!,
  };
}

const lightboxes = new WeakMap<Document, Lightbox>();

/** Closes the page's viewer when it has one. */
export function closeLightbox(doc: Document): void {
  lightboxes.get(doc)?.close();
}

/** The page's one viewer: made on the first call; later calls get the same one. */
export function createLightbox(deps: LightboxDeps): Lightbox {
  const existing = lightboxes.get(deps.doc);
  if (existing) return existing;
  const lightbox = makeLightbox(deps);
  lightboxes.set(deps.doc, lightbox);
  return lightbox;
}

function makeLightbox(deps: LightboxDeps): Lightbox {
  const { doc } = deps;
  const win = doc.defaultView!;
  const parts = lightboxParts(doc);
  const shrink = deps.shrink ?? browserShrinker(win);
  const topRoomZ = deps.topRoomZ ?? (() => ROOM_Z_FLOOR);
  let zoom = 1;
  let source: string | null = null;
  let objectUrl: string | null = null;

  const isOpen = (): boolean => parts.overlay.style.display !== 'none';
  const freeObjectUrl = (): void => {
    if (objectUrl) win.URL.revokeObjectURL(objectUrl);
    objectUrl = null;
  };

  // The image scales from its top left corner inside a stage of its scaled size, which the canvas
  // centres while it fits and scrolls over whole when it does not: scaled about its centre, a zoomed
  // image's top and left went past the canvas's edge, where no scrolling reaches.
  const fitStage = (): void => {
    // Its drawn box, the scale included, to the fraction of a pixel: a rounded size could overflow
    // a canvas it fills and show scroll bars at 100 %.
    const { width, height } = parts.image.getBoundingClientRect();
    parts.stage.style.width = `${width}px`;
    parts.stage.style.height = `${height}px`;
  };

  const setZoom = (factor: number): void => {
    const { canvas, stage } = parts;
    // The image's point at the canvas's centre stays there.
    const x = (canvas.scrollLeft + canvas.clientWidth / 2 - stage.offsetLeft) / zoom;
    const y = (canvas.scrollTop + canvas.clientHeight / 2 - stage.offsetTop) / zoom;
    zoom = clampZoom(factor);
    parts.image.style.transform = `scale(${zoom})`;
    parts.level.textContent = `${Math.round(zoom * 100)}%`;
    fitStage();
    canvas.scrollLeft = x * zoom + stage.offsetLeft - canvas.clientWidth / 2;
    canvas.scrollTop = y * zoom + stage.offsetTop - canvas.clientHeight / 2;
  };

  const downscale = async (src: string): Promise<void> => {
    const current = (): boolean => source === src && isOpen();
    try {
      const copy = await shrink(src, current);
      if (!copy || !current()) return;
      const url = win.URL.createObjectURL(copy);
      parts.image.src = url;
      freeObjectUrl();
      objectUrl = url;
    } catch (err) {
      console.warn('[lightbox] keeping the full image', err);
    }
  };

  const open = (src: string): void => {
    if (!isViewableImageUrl(src)) return;
    freeObjectUrl();
    source = src;
    parts.image.decoding = 'async';
    parts.image.src = src;
    setZoom(1);
    parts.overlay.style.zIndex = String(topRoomZ() + LIGHTBOX_ABOVE);
    parts.overlay.style.display = 'flex';
    void downscale(src);
  };

  const close = (): void => {
    parts.overlay.style.display = 'none';
    parts.image.removeAttribute('src');
    source = null;
    freeObjectUrl();
  };

  const listeners: Disposer[] = [];
  const on = (target: EventTarget, type: string, handler: (event: Event) => void): void => {
    target.addEventListener(type, handler);
    listeners.push(() => target.removeEventListener(type, handler));
  };
  // The image's size at 100 % changes as it loads and as the window is resized.
  on(parts.image, 'load', fitStage);
  const resized = typeof win.ResizeObserver === 'function' ? new win.ResizeObserver(fitStage) : null;
  resized?.observe(parts.image);
  listeners.push(() => resized?.disconnect());
  on(parts.zoomOut, 'click', () => setZoom(zoom - ZOOM_STEP));
  on(parts.zoomIn, 'click', () => setZoom(zoom + ZOOM_STEP));
  on(parts.reset, 'click', () => setZoom(1));
  on(parts.close, 'click', close);
  on(parts.overlay, 'click', (event) => {
    if (event.target === parts.overlay) close();
  });
  on(doc, 'keydown', (event) => {
    if (!isOpen()) return;
    const { key } = event as KeyboardEvent;
    if (key === 'Escape') close();
    else if (key === '+' || key === '=') setZoom(zoom + ZOOM_STEP);
    else if (key === '-') setZoom(zoom - ZOOM_STEP);
    else if (key === '0') setZoom(1);
  });

  parts.overlay.style.display = 'none';
  return {
    overlay: parts.overlay,
    get zoom() {
      return zoom;
    },
    get source() {
      return source;
    },
    open,
    close,
    setZoom,
    dispose() {
      close();
      for (const stop of listeners.splice(0)) stop();
      lightboxes.delete(doc);
    },
  };
}
