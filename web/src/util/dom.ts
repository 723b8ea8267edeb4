// Small DOM helpers: pages build their elements with these and set text only through textContent.

export function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

/** Shows a screen or block with the given display (screens use flex). */
export function show(el: HTMLElement | null, display = 'flex'): void {
  if (el) el.style.display = display;
}

export function hide(el: HTMLElement | null): void {
  if (el) el.style.display = 'none';
}

export function setText(el: HTMLElement | null, text: string): void {
  if (el) el.textContent = text;
}
