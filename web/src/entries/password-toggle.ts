// Show/hide for password fields. Buttons name their field with `data-toggle-password` and are
// wired here rather than through inline handlers, so the pages stay free of inline script.
const TITLE = 'Toggle visibility';

function togglePassword(id: string, button?: HTMLElement | null): void {
  const input = document.getElementById(id);
  if (!(input instanceof HTMLInputElement)) return;
  const reveal = input.type === 'password';
  input.type = reveal ? 'text' : 'password';
  if (button) {
    // The style sheet shows the open eye while hidden and the struck-through eye while shown.
    button.classList.toggle('is-revealed', reveal);
    button.title = TITLE;
  }
}

window.togglePassword = togglePassword;

document.addEventListener('click', (event) => {
  const button = (event.target as Element | null)?.closest<HTMLElement>('[data-toggle-password]');
  if (button) togglePassword(button.dataset.togglePassword ?? '', button);
});
