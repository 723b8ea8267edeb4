// Choosing the part of an image to upload as the room's avatar: a selection over a scaled canvas,
// moved and resized with the mouse, cut from the full-resolution image.
import { element } from '../../ui/element';
import { button, toggleModal } from '../owner/modal';
import { cropEncoding, fitScale, MIN_CROP, startSelection } from './options-rules';

const HANDLE = 9;
const GRAB = 6;
const QUALITY = 0.92;
type Sel = { x: number; y: number; w: number; h: number };
/** Handle name → its place as fractions of the selection. */
const HANDLES: ReadonlyArray<[string, number, number]> = [
  ['nw', 0, 0], ['n', 0.5, 0], ['ne', 1, 0], ['e', 1, 0.5], ['se', 1, 1], ['s', 0.5, 1], ['sw', 0, 1], ['w', 0, 0.5],
];

function draw(ctx: CanvasRenderingContext2D, img: HTMLImageElement, w: number, h: number, s: Sel): void {
  ctx.clearRect(0, 0, w, h);
  ctx.drawImage(img, 0, 0, w, h);
  ctx.fillStyle = 'rgba(0,0,0,0.58)';
  ctx.fillRect(0, 0, w, s.y);
  ctx.fillRect(0, s.y + s.h, w, h - s.y - s.h);
  ctx.fillRect(0, s.y, s.x, s.h);
  ctx.fillRect(s.x + s.w, s.y, w - s.x - s.w, s.h);
  ctx.strokeStyle = 'rgba(255,255,255,0.92)';
  ctx.lineWidth = 1.5;
  ctx.strokeRect(s.x, s.y, s.w, s.h);
  ctx.strokeStyle = 'rgba(255,255,255,0.22)';
  ctx.lineWidth = 0.7;
  for (const f of [1 / 3, 2 / 3]) {
    ctx.beginPath();
    ctx.moveTo(s.x + s.w * f, s.y);
    ctx.lineTo(s.x + s.w * f, s.y + s.h);
    ctx.moveTo(s.x, s.y + s.h * f);
    ctx.lineTo(s.x + s.w, s.y + s.h * f);
    ctx.stroke();
  }
  ctx.fillStyle = '#fff';
  ctx.shadowColor = 'rgba(0,0,0,0.5)';
  ctx.shadowBlur = 3;
  for (const [, fx, fy] of HANDLES) ctx.fillRect(s.x + s.w * fx - HANDLE / 2, s.y + s.h * fy - HANDLE / 2, HANDLE, HANDLE);
  ctx.shadowBlur = 0;
}

const clamp = (v: number, lo: number, hi: number): number => Math.max(lo, Math.min(v, hi));

/** The selection after dragging a handle to (x, y): each side at least the minimum, inside the canvas. */
function resizeSel(s: Sel, handle: string, x: number, y: number, w: number, h: number): Sel {
  let [left, top, right, bottom] = [s.x, s.y, s.x + s.w, s.y + s.h];
  if (handle.includes('w')) left = clamp(x, 0, right - MIN_CROP);
  if (handle.includes('e')) right = clamp(x, left + MIN_CROP, w);
  if (handle.includes('n')) top = clamp(y, 0, bottom - MIN_CROP);
  if (handle.includes('s')) bottom = clamp(y, top + MIN_CROP, h);
  return { x: left, y: top, w: right - left, h: bottom - top };
}

/** Opens the dialog; `upload` gets the chosen blob and the file name it goes under. */
export function openCropDialog(doc: Document, file: File, upload: (blob: Blob, name: string) => void): void {
  doc.getElementById('avatar-crop-modal')?.remove();
  const modal = toggleModal(doc, 'avatar-crop-modal', 'avatar-crop-', ['Choose Upload Area']);
  if (!modal) return;
  const canvas = element(doc, 'canvas', { className: 'avatar-crop-canvas' });
  const full = button(doc, 'avatar-crop-full', 'Upload Full Image');
  const crop = button(doc, 'avatar-crop-upload', 'Crop & Upload');
  modal.card.append(
    canvas,
    element(doc, 'div', { className: 'avatar-crop-hint', text: 'Drag to move · Drag corners/edges to resize' }),
    element(doc, 'div', { className: 'avatar-crop-actions' }, [full, crop]),
  );
  const url = URL.createObjectURL(file);
  const img = new Image();
  let sel: Sel = { x: 0, y: 0, w: 0, h: 0 };
  let scale = 1;
  let drag: { mode: 'move' | 'new' | string; dx: number; dy: number; ox: number; oy: number } | null = null;
  const ctx = canvas.getContext('2d');
  const redraw = (): void => { if (ctx) draw(ctx, img, canvas.width, canvas.height, sel); };
  const point = (event: MouseEvent): [number, number] => {
    const rect = canvas.getBoundingClientRect();
    return [clamp(event.clientX - rect.left, 0, canvas.width), clamp(event.clientY - rect.top, 0, canvas.height)];
  };
  const handleAt = (x: number, y: number): string | null =>
    HANDLES.find(([, fx, fy]) => Math.abs(x - (sel.x + sel.w * fx)) <= GRAB && Math.abs(y - (sel.y + sel.h * fy)) <= GRAB)?.[0] ?? null;
  const inside = (x: number, y: number): boolean => x >= sel.x && x <= sel.x + sel.w && y >= sel.y && y <= sel.y + sel.h;
  img.onload = () => {
    scale = fitScale(img.naturalWidth, img.naturalHeight);
    canvas.width = Math.round(img.naturalWidth * scale);
    canvas.height = Math.round(img.naturalHeight * scale);
    sel = startSelection(canvas.width, canvas.height);
    redraw();
  };
  img.src = url;
  canvas.addEventListener('mousedown', (event) => {
    const [x, y] = point(event);
    const handle = handleAt(x, y);
    drag = handle ? { mode: handle, dx: 0, dy: 0, ox: x, oy: y } : inside(x, y) ? { mode: 'move', dx: x - sel.x, dy: y - sel.y, ox: x, oy: y } : { mode: 'new', dx: 0, dy: 0, ox: x, oy: y };
    event.preventDefault();
  });
  const move = (event: MouseEvent): void => {
    const [x, y] = point(event);
    if (!drag) {
      const handle = handleAt(x, y);
      canvas.style.cursor = handle ? `${handle}-resize` : inside(x, y) ? 'move' : 'crosshair';
      return;
    }
    if (drag.mode === 'move') {
      sel = { ...sel, x: clamp(x - drag.dx, 0, canvas.width - sel.w), y: clamp(y - drag.dy, 0, canvas.height - sel.h) };
    } else if (drag.mode === 'new') {
      sel = { x: Math.min(x, drag.ox), y: Math.min(y, drag.oy), w: Math.abs(x - drag.ox), h: Math.abs(y - drag.oy) };
    } else {
      sel = resizeSel(sel, drag.mode, x, y, canvas.width, canvas.height);
    }
    redraw();
  };
  const up = (): void => { drag = null; };
  const view = doc.defaultView;
  view?.addEventListener('mousemove', move);
  view?.addEventListener('mouseup', up);
  const done = (): void => {
    view?.removeEventListener('mousemove', move);
    view?.removeEventListener('mouseup', up);
    URL.revokeObjectURL(url);
    modal.close();
  };
  modal.overlay.addEventListener('modal-close', done);
  modal.card.querySelector('.avatar-crop-close')?.addEventListener('click', done);
  modal.overlay.addEventListener('click', (event) => { if (event.target === modal.overlay) done(); });
  full.addEventListener('click', () => {
    done();
    upload(file, file.name);
  });
  crop.addEventListener('click', () => {
    if (sel.w < MIN_CROP || sel.h < MIN_CROP || !img.naturalWidth) {
      done();
      upload(file, file.name);
      return;
    }
    const out = doc.createElement('canvas');
    out.width = Math.round(sel.w / scale);
    out.height = Math.round(sel.h / scale);
    out.getContext('2d')?.drawImage(img, sel.x / scale, sel.y / scale, out.width, out.height, 0, 0, out.width, out.height);
    const wanted = cropEncoding(file.type);
    out.toBlob((blob) => {
      done();
      // The browser may encode in another type than asked: the name follows what it made.
      if (blob) upload(blob, cropEncoding(blob.type).name);
      else upload(file, file.name);
    }, wanted.type, QUALITY);
  });
}
