// Inline form errors: a field's hint line, or an error line created beside the field.

/** Marks a field invalid with the message, and focuses it. */
export function showFieldError(input: HTMLElement | null, message: string): void {
  if (!input) return;
  input.classList.remove('field-success');
  input.classList.add('field-error');
  const parent = input.parentElement;
  if (!parent) return;
  const hint = parent.querySelector<HTMLElement>('.input-hint');
  if (hint) {
    if (hint.dataset.default === undefined) hint.dataset.default = hint.textContent ?? '';
    hint.textContent = message;
    hint.classList.remove('is-success', 'is-checking');
    hint.classList.add('is-error');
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

/** Undoes every mark of showFieldError inside the container. */
export function clearFieldErrors(container: ParentNode | null): void {
  if (!container) return;
  container.querySelectorAll<HTMLElement>('.input-hint').forEach((hint) => {
    if (hint.dataset.default !== undefined) hint.textContent = hint.dataset.default;
    hint.classList.remove('is-error', 'is-success', 'is-checking');
  });
  container.querySelectorAll<HTMLElement>('.field-error, .field-success').forEach((field) => {
    field.classList.remove('field-error', 'field-success');
  });
  container.querySelectorAll<HTMLElement>('.field-error-msg').forEach((line) => line.classList.remove('visible'));
}
