// Inline form errors: a field's hint line, or an error line created beside the field.

const FIELD_MARKS = ['field-error', 'field-success', 'field-checking'];
const HINT_MARKS = ['is-error', 'is-success', 'is-checking'];

function hintOf(input: HTMLElement): HTMLElement | null {
  return input.parentElement?.querySelector<HTMLElement>('.input-hint') ?? null;
}

/** Puts a text in the field's hint line, keeping the hint's own text to come back to. */
function setHint(hint: HTMLElement, text: string, mark: string): void {
  if (hint.dataset.default === undefined) hint.dataset.default = hint.textContent ?? '';
  hint.textContent = text;
  hint.classList.remove(...HINT_MARKS);
  hint.classList.add(mark);
}

/** Marks a field invalid with the message, and focuses it. */
export function showFieldError(input: HTMLElement | null, message: string): void {
  if (!input) return;
  input.classList.remove('field-success', 'field-checking');
  input.classList.add('field-error');
  const parent = input.parentElement;
  if (!parent) return;
  const hint = hintOf(input);
  if (hint) {
    setHint(hint, message, 'is-error');
    input.focus();
    return;
  }
  let line = parent.querySelector<HTMLElement>('.field-error-msg');
  if (!line) {
    line = parent.ownerDocument.createElement('span');
    line.className = 'field-error-msg';
    parent.append(line);
  }
  line.textContent = message;
  // A layout between setting the text and the class lets the line's transition run.
  void line.offsetHeight;
  line.classList.add('visible');
  input.focus();
}

/** A field being checked ("field-checking") or found good ("field-success"), said in its hint line. */
export function markField(input: HTMLElement | null, mark: 'checking' | 'success', text: string): void {
  if (!input) return;
  input.classList.remove(...FIELD_MARKS);
  input.classList.add(`field-${mark}`);
  const hint = hintOf(input);
  if (hint) setHint(hint, text, `is-${mark}`);
}

/** Clears one field's marks and gives its hint line its own text back. */
export function clearField(input: HTMLElement | null): void {
  if (!input) return;
  input.classList.remove(...FIELD_MARKS);
  const hint = hintOf(input);
  if (hint) {
    if (hint.dataset.default !== undefined) hint.textContent = hint.dataset.default;
    hint.classList.remove(...HINT_MARKS);
  }
  input.parentElement?.querySelector('.field-error-msg')?.classList.remove('visible');
}

/** Undoes every mark of showFieldError inside the container. */
export function clearFieldErrors(container: ParentNode | null): void {
  if (!container) return;
  container.querySelectorAll<HTMLElement>('.input-hint').forEach((hint) => {
    if (hint.dataset.default !== undefined) hint.textContent = hint.dataset.default;
    hint.classList.remove(...HINT_MARKS);
  });
  container.querySelectorAll<HTMLElement>('.field-error, .field-success, .field-checking').forEach((field) => {
    field.classList.remove(...FIELD_MARKS);
  });
  container.querySelectorAll<HTMLElement>('.field-error-msg').forEach((line) => line.classList.remove('visible'));
}
