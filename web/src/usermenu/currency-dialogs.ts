// The administrators' coin dialogs: Add Currency from the menu and the All Members balance
// editor. Both check the amount before anything is sent and wait for the server's answer.
import { element } from '../ui/element';
import type { AckAnswer } from '../net/socket-events';
import { dialogButton, field, openDialogFrame, withBoldName } from './dialog-frame';
import { BALANCE_STEP_MAX, balancePreview, balanceStep, CURRENCY_MAX, CURRENCY_MIN, currencyAmount, NOTE_MAX } from './dialog-rules';

const INVALID_BORDER = 'var(--color-danger, #e74c3c)';

type CurrencyAnswer = AckAnswer & { qnBalance?: unknown };

function amountInput(doc: Document, id: string, min: number, max: number): HTMLInputElement {
  return element(doc, 'input', { attrs: { id, type: 'number', min: String(min), max: String(max), step: '1' } });
}

function noteInput(doc: Document, id: string): HTMLInputElement {
  return element(doc, 'input', { attrs: { id, type: 'text', maxlength: String(NOTE_MAX), placeholder: 'Reason or note…' } });
}

function markInvalid(input: HTMLInputElement): void {
  input.style.borderColor = INVALID_BORDER;
  input.focus();
}

const refusalOf = (answer: CurrencyAnswer): string => (typeof answer.error === 'string' && answer.error !== '' ? answer.error : 'Something went wrong.');
const accepted = (answer: CurrencyAnswer): boolean => answer.ok === true || answer.success === true;

/**
 * "Add QN Coins". The amount must be 1 to 1,000,000; the dialog shows "Adding…" until the server
 * answers, and stays open with its refusal.
 */
export function openAddCurrencyDialog(doc: Document, name: string, send: (amount: number, note: string) => Promise<CurrencyAnswer>): void {
  const P = 'add-currency-';
  const amount = amountInput(doc, 'add-currency-amount', CURRENCY_MIN, CURRENCY_MAX);
  const note = noteInput(doc, 'add-currency-note');
  const error = element(doc, 'div', { className: `um-error ${P}error`, attrs: { role: 'alert' } });
  const cancel = dialogButton(doc, 'Cancel', `${P}btn ${P}cancel`);
  const confirm = dialogButton(doc, 'Add Currency', `${P}btn ${P}confirm`);
  const frame = openDialogFrame(doc, 'add-currency-dialog', P, [
    element(doc, 'h3', { className: `${P}title` }, [element(doc, 'span', { className: `${P}icon`, text: '💰' }), 'Add QN Coins']),
    withBoldName(doc, 'Recipient: ', name, '', `${P}recipient`),
    field(doc, 'Amount (QN Coins)', amount, P),
    field(doc, 'Note (optional)', note, P),
    error,
    element(doc, 'div', { className: `um-actions ${P}actions` }, [cancel, confirm]),
  ]);
  const submit = (): void => {
    if (confirm.disabled) return;
    const value = currencyAmount(amount.value);
    if (value === null) return markInvalid(amount);
    amount.style.borderColor = '';
    error.textContent = '';
    confirm.disabled = true;
    confirm.textContent = 'Adding…';
    void send(value, note.value.trim()).then((answer) => {
      if (accepted(answer)) return frame.close();
      error.textContent = refusalOf(answer);
      confirm.disabled = false;
      confirm.textContent = 'Add Currency';
    });
  };
  for (const box of [amount, note]) box.addEventListener('keydown', (event) => { if (event.key === 'Enter') submit(); });
  confirm.addEventListener('click', submit);
  cancel.addEventListener('click', () => frame.close());
  amount.focus();
}

export interface BalanceEdit {
  name: string;
  balance: number;
  locale?: string;
  send(amount: number, note: string): Promise<CurrencyAnswer>;
  /** The server's new balance. */
  applied(balance: number): void;
}

/** "Edit QN Balance" of the All Members window: a step to add or deduct, with a preview. */
export function openBalanceEditor(doc: Document, edit: BalanceEdit): void {
  const P = 'edit-coins-';
  const amount = amountInput(doc, 'edit-coins-amount', -BALANCE_STEP_MAX, BALANCE_STEP_MAX);
  const note = noteInput(doc, 'edit-coins-note');
  const preview = element(doc, 'div', { className: `${P}preview`, attrs: { role: 'status' } });
  const cancel = dialogButton(doc, 'Cancel', `${P}btn ${P}cancel`);
  const confirm = dialogButton(doc, 'Apply', `${P}btn ${P}confirm`);
  const frame = openDialogFrame(doc, 'edit-coins-dialog', P, [
    element(doc, 'h3', { className: `${P}title` }, [element(doc, 'span', { className: `${P}icon`, text: '🪙' }), 'Edit QN Balance']),
    element(doc, 'p', { className: `${P}member`, text: `Member: ${edit.name}` }),
    element(doc, 'p', { className: `${P}current`, text: `Current balance: ${edit.balance.toLocaleString(edit.locale)} QN` }),
    field(doc, 'Amount to add (use a negative number to deduct)', amount, P),
    field(doc, 'Note (optional)', note, P),
    preview,
    element(doc, 'div', { className: `um-actions ${P}actions` }, [cancel, confirm]),
  ]);
  amount.addEventListener('input', () => { preview.textContent = balancePreview(edit.balance, amount.value, edit.locale); });
  const submit = (): void => {
    if (confirm.disabled) return;
    const step = balanceStep(amount.value);
    if (step === null) return markInvalid(amount);
    amount.style.borderColor = '';
    confirm.disabled = true;
    confirm.textContent = 'Applying…';
    void edit.send(step, note.value.trim()).then((answer) => {
      if (accepted(answer)) {
        if (typeof answer.qnBalance === 'number' && Number.isFinite(answer.qnBalance)) edit.applied(answer.qnBalance);
        return frame.close();
      }
      preview.textContent = refusalOf(answer);
      confirm.disabled = false;
      confirm.textContent = 'Apply';
    });
  };
  for (const box of [amount, note]) box.addEventListener('keydown', (event) => { if (event.key === 'Enter') submit(); });
  confirm.addEventListener('click', submit);
  cancel.addEventListener('click', () => frame.close());
  amount.focus();
}
