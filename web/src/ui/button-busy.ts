// A button that shows it is working: disabled, its label swapped, "btn-loading" set.

const saved = new WeakMap<HTMLElement, string>();

export function setButtonBusy(button: HTMLButtonElement | null, busy: boolean, label?: string): void {
  if (!button) return;
  button.disabled = busy;
  const span = button.querySelector('span');
  if (busy) {
    if (span) {
      if (!saved.has(button)) saved.set(button, span.textContent ?? '');
      if (label) span.textContent = label;
    }
    button.classList.add('btn-loading');
  } else {
    if (span && saved.has(button)) span.textContent = saved.get(button)!;
    saved.delete(button);
    button.classList.remove('btn-loading');
  }
}
