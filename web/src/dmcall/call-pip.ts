// The call window's self-view: dragged to a corner of the stage, which is kept for the next call.
import type { ViewParts } from './call-view-dom';

export const PIP_KEY = 'jorvo_dm_call_pip';
const CORNERS = ['tl', 'tr', 'bl', 'br'];

export function storedCorner(value: string | null): string {
  return value && CORNERS.includes(value) ? value : 'br';
}

/** The corner picked by the self-view's centre, or null for a move of at most 4 px. */
export function dropCorner(dx: number, dy: number, cx: number, cy: number, w: number, h: number): string | null {
  if (Math.abs(dx) + Math.abs(dy) <= 4) return null;
  return `${cy < h / 2 ? 't' : 'b'}${cx < w / 2 ? 'l' : 'r'}`;
}

/**
 * Puts the self-view in its stored corner and lets a drag move it to another. A drag the system
 * cancels (a touch taken over, the window losing the pointer) puts it back where it was.
 */
export function wireSelfView(ui: Pick<ViewParts, 'localBox' | 'stage'>, storage: Storage | null): void {
  const box = ui.localBox;
  box.dataset.corner = storedCorner(storage?.getItem(PIP_KEY) ?? null);
  let dragging = false;
  box.addEventListener('pointerdown', (event) => {
    if (dragging || event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    dragging = true;
    const start = { x: event.clientX, y: event.clientY };
    const rect = box.getBoundingClientRect();
    box.setPointerCapture?.(event.pointerId);
    box.classList.add('dm-call-dragging');
    const move = (e: PointerEvent): void => {
      box.style.transform = `translate(${e.clientX - start.x}px, ${e.clientY - start.y}px)`;
    };
    const finish = (): void => {
      dragging = false;
      box.removeEventListener('pointermove', move);
      box.removeEventListener('pointerup', up);
      box.removeEventListener('pointercancel', finish);
      box.classList.remove('dm-call-dragging');
      box.style.transform = '';
    };
    const up = (e: PointerEvent): void => {
      finish();
      const stage = ui.stage.getBoundingClientRect();
      const dx = e.clientX - start.x;
      const dy = e.clientY - start.y;
      const corner = dropCorner(dx, dy, rect.left + rect.width / 2 + dx - stage.left, rect.top + rect.height / 2 + dy - stage.top, stage.width, stage.height);
      if (corner) {
        box.dataset.corner = corner;
        storage?.setItem(PIP_KEY, corner);
      }
    };
    box.addEventListener('pointermove', move);
    box.addEventListener('pointerup', up);
    box.addEventListener('pointercancel', finish);
  });
}
