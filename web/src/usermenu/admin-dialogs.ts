// The administrators' dialogs that ask for the user's password: Edit Username and Transfer Admin.
// Each waits for the server's answer and stays open with its error; the password is only sent.
import { element } from '../ui/element';
import type { AckAnswer } from '../net/socket-events';
import { dialogButton, field, openDialogFrame, withBoldName } from './dialog-frame';
import { checkUsername, USERNAME_HINT, USERNAME_MAX } from './dialog-rules';

/** Edit Username sits above every other layer. */
const USERNAME_Z = 100_000_020;

function passwordInput(doc: Document, id: string, placeholder: string): HTMLInputElement {
  return element(doc, 'input', { attrs: { id, type: 'password', placeholder, autocomplete: 'current-password' } });
}

/** A confirm step shared by both dialogs: the busy label, the answer, the error. */
function confirmWith(button: HTMLButtonElement, idle: string, busy: string, error: HTMLElement, password: HTMLInputElement,
  request: () => Promise<AckAnswer>, done: (answer: AckAnswer) => void): void {
  button.disabled = true;
  button.textContent = busy;
  void request().then((answer) => {
    if (answer.success === true) return done(answer);
    error.textContent = typeof answer.error === 'string' && answer.error !== '' ? answer.error : 'Something went wrong.';
    button.disabled = false;
    button.textContent = idle;
    password.value = '';
    password.focus();
  });
}

export interface UsernameChange {
  userId: unknown;
  name: string;
  username: string;
  send(newUsername: string, password: string): Promise<AckAnswer & { username?: unknown; displayName?: unknown }>;
  /** The server accepted: the new username and display name. */
  changed(username: string, displayName: string): void;
}

export function openEditUsernameDialog(doc: Document, change: UsernameChange): void {
  const P = 'elu-';
  const input = element(doc, 'input', { attrs: { id: 'elu-username', type: 'text', maxlength: String(USERNAME_MAX), autocomplete: 'off' } });
  input.value = change.username;
  const hint = element(doc, 'div', { className: `${P}hint`, text: USERNAME_HINT });
  const password = passwordInput(doc, 'elu-password', 'Enter your password to confirm');
  const toggle = dialogButton(doc, 'Show', `${P}toggle`);
  const error = element(doc, 'div', { className: `um-error ${P}error`, attrs: { role: 'alert' } });
  const cancel = dialogButton(doc, 'Cancel', `${P}btn ${P}cancel`);
  const confirm = dialogButton(doc, 'Change Username', `${P}btn ${P}confirm`);
  const close = dialogButton(doc, '×', `${P}close`);
  const frame = openDialogFrame(doc, 'elu-dialog', P, [
    element(doc, 'div', { className: `${P}head` }, [element(doc, 'h3', { className: `${P}title`, text: 'Edit Username' }), close]),
    field(doc, 'Username', input, P),
    hint,
    withBoldName(doc, 'Changes ', change.name, "'s login credential and signs out their active sessions.", `${P}note`),
    element(doc, 'div', { className: `${P}password-row` }, [password, toggle]),
    error,
    element(doc, 'div', { className: `um-actions ${P}actions` }, [cancel, confirm]),
  ], USERNAME_Z);
  const check = (): ReturnType<typeof checkUsername> => {
    const result = checkUsername(input.value, change.username);
    hint.textContent = result.text;
    hint.classList.toggle(`${P}hint-ok`, result.ok);
    hint.classList.toggle(`${P}hint-bad`, !result.ok && input.value.trim() !== '');
    return result;
  };
  const submit = (): void => {
    if (confirm.disabled) return;
    if (!check().ok) return void input.focus();
    if (password.value === '') {
      error.textContent = 'Password is required.';
      return void password.focus();
    }
    error.textContent = '';
    const username = input.value.trim();
    confirmWith(confirm, 'Change Username', 'Changing…', error, password, () => change.send(username, password.value), (answer) => {
      frame.close();
      const name = typeof answer.username === 'string' && answer.username !== '' ? answer.username : username;
      change.changed(name, typeof answer.displayName === 'string' && answer.displayName !== '' ? answer.displayName : name);
    });
  };
  input.addEventListener('input', () => void check());
  for (const box of [input, password]) box.addEventListener('keydown', (event) => { if (event.key === 'Enter') submit(); });
  toggle.addEventListener('click', () => {
    const shown = password.type === 'text';
    password.type = shown ? 'password' : 'text';
    toggle.textContent = shown ? 'Show' : 'Hide';
  });
  confirm.addEventListener('click', submit);
  cancel.addEventListener('click', () => frame.close());
  close.addEventListener('click', () => frame.close());
  input.focus();
  input.select();
}

export function openTransferAdminDialog(doc: Document, name: string, send: (password: string) => Promise<AckAnswer>): void {
  const P = 'transfer-admin-';
  const password = passwordInput(doc, 'transfer-admin-password', 'Your password');
  const error = element(doc, 'div', { className: `um-error ${P}error`, attrs: { role: 'alert' } });
  const cancel = dialogButton(doc, 'Cancel', `${P}btn ${P}cancel`);
  const confirm = dialogButton(doc, 'Transfer Admin', `${P}btn ${P}confirm`);
  const frame = openDialogFrame(doc, 'transfer-admin-dialog', P, [
    element(doc, 'h3', { className: `${P}title` }, [element(doc, 'span', { className: `${P}icon`, text: '🔑' }), 'Transfer Admin']),
    withBoldName(doc, 'This will transfer your server admin rights to ', name, '. You will lose admin access immediately.', `${P}warning`),
    element(doc, 'p', { className: `${P}note`, text: 'This can only be reversed by the new admin (or a server operator).' }),
    field(doc, 'Confirm your password', password, P),
    error,
    element(doc, 'div', { className: `um-actions ${P}actions` }, [cancel, confirm]),
  ]);
  const submit = (): void => {
    if (confirm.disabled) return;
    if (password.value === '') {
      error.textContent = 'Password is required.';
      return void password.focus();
    }
    error.textContent = '';
    confirmWith(confirm, 'Transfer Admin', 'Transferring…', error, password, () => send(password.value), () => frame.close());
  };
  password.addEventListener('keydown', (event) => { if (event.key === 'Enter') submit(); });
  confirm.addEventListener('click', submit);
  cancel.addEventListener('click', () => frame.close());
  password.focus();
}
