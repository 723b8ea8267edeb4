// `enableTrackDrag`: a track row moves by its grip. The drag starts after 3 px; on release a
// changed order of the rows' track indexes is handed on, an unchanged one is not.
const START_PX = 3;

/** The track indexes of the list's rows in the order they are shown, a drag's move included. */
export function shownOrder(list: HTMLElement): number[] {
  return [...list.querySelectorAll<HTMLElement>('.mpl-track')].map((row) => Number(row.dataset.index));
}

export function enableTrackDrag(list: HTMLElement, reordered: (order: number[]) => void): void {
  list.addEventListener('pointerdown', (event) => {
    const grip = (event.target as Element | null)?.closest?.('.mpl-grip');
    const row = grip?.closest<HTMLElement>('.mpl-track');
    if (!grip || !row || event.button !== 0) return;
    event.preventDefault();
    const before = shownOrder(list);
    let startY = event.clientY;
    let dragging = false;
    (grip as HTMLElement).setPointerCapture?.(event.pointerId);
    row.classList.add('is-dragging');
    // Moving the row takes the grip out of the page for a moment, which ends its pointer capture:
    // the drag follows the pointer over the whole page.
    const page = list.ownerDocument;
    const move = (e: PointerEvent): void => {
      if (!dragging && Math.abs(e.clientY - startY) < START_PX) return;
      dragging = true;
      const others = [...list.querySelectorAll<HTMLElement>('.mpl-track')].filter((r) => r !== row);
      const below = others.find((r) => {
        const box = r.getBoundingClientRect();
        return box.top + box.height / 2 > e.clientY;
      });
      if (below) list.insertBefore(row, below);
      else list.append(row);
      startY = e.clientY;
    };
    const end = (): void => {
      page.removeEventListener('pointermove', move as EventListener);
      page.removeEventListener('pointerup', end);
      page.removeEventListener('pointercancel', end);
      row.classList.remove('is-dragging');
      const after = shownOrder(list);
      if (dragging && after.some((index, i) => index !== before[i])) reordered(after);
    };
    page.addEventListener('pointermove', move as EventListener);
    page.addEventListener('pointerup', end);
    page.addEventListener('pointercancel', end);
  });
}
