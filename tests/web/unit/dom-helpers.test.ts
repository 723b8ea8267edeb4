import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { clearFieldErrors, showFieldError } from '../../../web/src/ui/field-errors.ts';
import { setButtonBusy } from '../../../web/src/ui/button-busy.ts';
import { nativeDialog } from '../../../web/src/ui/native-dialog.ts';
import { buildRoomWindow } from '../../../web/src/rooms/room-frame.ts';
import { NOTICE_FADE_MS, NOTICE_SHOWN_MS, NoticeCentre, NoticeStack } from '../../../web/src/ui/notices.ts';
import { FakeClock } from './support/fake-clock.ts';

function page(body: string) {
  const window = new Window({ url: 'http://127.0.0.1/' });
  window.document.body.innerHTML = body;
  return window.document as unknown as Document;
}

const DIALOG = `
  <div id="native-dialog" class="native-dialog-overlay" style="display:none">
    <div class="native-dialog"><h2 id="native-dialog-title"></h2><p id="native-dialog-text"></p>
    <input id="native-dialog-input"><button id="native-dialog-cancel">Cancel</button><button id="native-dialog-ok">OK</button></div>
  </div>`;

test('a field error uses the hint line and gives its text back when cleared', () => {
  const doc = page('<form><div class="form-group"><input id="name" class="field-success"><span class="input-hint is-checking">5 to 26 characters</span></div></form>');
  const input = doc.getElementById('name')!;
  const hint = doc.querySelector<HTMLElement>('.input-hint')!;
  showFieldError(input, 'Taken');
  showFieldError(input, 'Still taken');
  assert.equal(hint.textContent, 'Still taken');
  assert.deepEqual([...hint.classList], ['input-hint', 'is-error']);
  assert.deepEqual([...input.classList], ['field-error']);
  assert.equal(doc.activeElement, input);
  clearFieldErrors(doc.querySelector('form'));
  assert.equal(hint.textContent, '5 to 26 characters');
  assert.deepEqual([[...hint.classList], [...input.classList]], [['input-hint'], []]);
});

test('a field error without a hint gets an error line, reused and hidden when cleared', () => {
  const doc = page('<div id="box"><div><input id="pw"></div></div>');
  const input = doc.getElementById('pw')!;
  showFieldError(input, '<b>Too short</b>');
  showFieldError(input, 'Too short');
  const lines = doc.querySelectorAll('.field-error-msg');
  assert.equal(lines.length, 1);
  assert.equal(lines[0]!.textContent, 'Too short');
  assert.ok(lines[0]!.classList.contains('visible'));
  clearFieldErrors(doc.getElementById('box'));
  assert.equal(lines[0]!.classList.contains('visible'), false);
});

test('a busy button keeps its first label and gets it back', () => {
  const doc = page('<button id="b"><span>Sign In</span></button>');
  const button = doc.getElementById('b') as HTMLButtonElement;
  setButtonBusy(button, true, 'Signing in…');
  setButtonBusy(button, true, 'Still…');
  assert.deepEqual([button.disabled, button.textContent, button.classList.contains('btn-loading')], [true, 'Still…', true]);
  setButtonBusy(button, false);
  assert.deepEqual([button.disabled, button.textContent, button.classList.contains('btn-loading')], [false, 'Sign In', false]);
  setButtonBusy(null, true);
});

test('the dialog prompt gives the trimmed text on Enter, null on Escape and on the backdrop', async (t) => {
  const cases: Array<[string, (doc: Document) => void, unknown]> = [
    ['Enter', (doc) => doc.dispatchEvent(new doc.defaultView!.KeyboardEvent('keydown', { key: 'Enter' })), 'word'],
    ['OK', (doc) => doc.getElementById('native-dialog-ok')!.click(), 'word'],
    ['Escape', (doc) => doc.dispatchEvent(new doc.defaultView!.KeyboardEvent('keydown', { key: 'Escape' })), null],
    ['Cancel', (doc) => doc.getElementById('native-dialog-cancel')!.click(), null],
    ['the backdrop', (doc) => doc.getElementById('native-dialog')!.click(), null],
  ];
  for (const [name, act, expected] of cases) {
    await t.test(name, async () => {
      const doc = page(DIALOG);
      const answer = nativeDialog({ title: 'Rename', value: '', placeholder: 'Name', okLabel: 'Save', danger: true }, doc);
      const input = doc.getElementById('native-dialog-input') as HTMLInputElement;
      assert.equal(doc.getElementById('native-dialog')!.style.display, 'flex');
      assert.equal(doc.activeElement, input);
      assert.deepEqual([doc.getElementById('native-dialog-ok')!.textContent, doc.getElementById('native-dialog-ok')!.className], ['Save', 'danger']);
      assert.equal(doc.getElementById('native-dialog-text')!.style.display, 'none');
      input.value = '  word  ';
      act(doc);
      assert.equal(await answer, expected);
      assert.equal(doc.getElementById('native-dialog')!.style.display, 'none');
      // Settled once: later keys do nothing.
      doc.dispatchEvent(new doc.defaultView!.KeyboardEvent('keydown', { key: 'Enter' }));
    });
  }
});

test('a password prompt answers the password as typed, its spaces included', async () => {
  const doc = page(DIALOG);
  const answer = nativeDialog({ title: 'Enable Secure Messaging', value: '', inputType: 'password', placeholder: 'Password', okLabel: 'Enable' }, doc);
  (doc.getElementById('native-dialog-input') as HTMLInputElement).value = ' pass phrase ';
  doc.getElementById('native-dialog-ok')!.click();
  assert.equal(await answer, ' pass phrase ');
});

test('the dialog confirm answers true and stacks above open windows and modals', async () => {
  const doc = page(`${DIALOG}<div id="room-float-modal"></div><div id="room-float-modal-a" style="z-index: 10000012"></div>
    <div class="modal-overlay" style="display:flex; z-index: 10000050"></div><div class="modal-overlay" style="display:none; z-index: 20000000"></div>`);
  const answer = nativeDialog({ title: 'Log Out', text: 'Sure?' }, doc);
  assert.equal(doc.getElementById('native-dialog')!.style.zIndex, '10001050');
  assert.equal(doc.getElementById('native-dialog-input')!.style.display, 'none');
  assert.equal(doc.getElementById('native-dialog-ok')!.textContent, 'OK');
  doc.getElementById('native-dialog-ok')!.click();
  assert.equal(await answer, true);
  // A room window raised above the open modal lifts the next dialog with it.
  const room = buildRoomWindow(doc, 'b', { standalone: false, servicesEnabled: true, isMac: false })!;
  room.style.zIndex = '10000070';
  const again = nativeDialog({ title: 'Log Out', text: 'Sure?' }, doc);
  assert.equal(doc.getElementById('native-dialog')!.style.zIndex, '10001070');
  doc.getElementById('native-dialog-cancel')!.click();
  assert.equal(await again, null);
});

test('notices keep their kind, and enter the page as text', () => {
  const doc = page('<div id="stack"></div>');
  const centre = new NoticeCentre(() => 1);
  new NoticeStack(doc.getElementById('stack'), new FakeClock()).bind(centre);
  centre.post('<img src=x onerror=alert(1)>');
  centre.post('Saved', 'success');
  centre.post('odd', 'loud');
  assert.deepEqual(centre.list.map((n) => [n.kind, n.message]), [['error', 'odd'], ['success', 'Saved'], ['error', '<img src=x onerror=alert(1)>']]);
  assert.equal(centre.unread, 3);
  assert.equal(doc.querySelectorAll('#stack img').length, 0);
  assert.equal(doc.querySelectorAll('#stack .notice').length, 3);
  centre.clear();
  assert.equal(doc.querySelectorAll('#stack .notice').length, 0);
});

test('a notice fades a few seconds after it appears, or goes at a click; the centre keeps it', async () => {
  const doc = page('<div id="stack"></div>');
  const clock = new FakeClock();
  const centre = new NoticeCentre(() => clock.now());
  new NoticeStack(doc.getElementById('stack'), clock).bind(centre);
  const shown = () => [...doc.querySelectorAll<HTMLElement>('#stack .notice')].map((n) => n.textContent + (n.classList.contains('notice--fading') ? ' (fading)' : ''));
  centre.post('first');
  await clock.advance(2000);
  centre.post('second', 'info');
  assert.deepEqual(shown(), ['second', 'first']);
  await clock.advance(NOTICE_SHOWN_MS - 2000);
  assert.deepEqual(shown(), ['second', 'first (fading)']);
  await clock.advance(NOTICE_FADE_MS);
  assert.deepEqual(shown(), ['second']);
  // A newer notice does not bring a faded one back, nor restart the others.
  centre.post('third', 'warning');
  await clock.advance(2000 - NOTICE_FADE_MS - 1);
  assert.deepEqual(shown(), ['third', 'second']);
  await clock.advance(1);
  assert.deepEqual(shown(), ['third', 'second (fading)']);
  doc.querySelector<HTMLElement>('#stack .notice')!.click();
  assert.deepEqual(shown(), ['second (fading)']);
  await clock.advance(NOTICE_FADE_MS);
  assert.deepEqual(shown(), []);
  assert.equal(clock.pending, 0);
  assert.deepEqual(centre.list.map((n) => n.message), ['third', 'second', 'first']);
});

test('a dismissed notice lets an older one that is still due take its place', async () => {
  const doc = page('<div id="stack"></div>');
  const clock = new FakeClock();
  const centre = new NoticeCentre(() => clock.now());
  new NoticeStack(doc.getElementById('stack'), clock, 2).bind(centre);
  for (const message of ['a', 'b', 'c']) centre.post(message);
  const shown = () => [...doc.querySelectorAll('#stack .notice')].map((n) => n.textContent);
  assert.deepEqual(shown(), ['c', 'b']);
  doc.querySelector<HTMLElement>('#stack .notice')!.click();
  assert.deepEqual(shown(), ['b', 'a']);
});

test('in a conversation the notices sit at the foot of its messages, clear of the input row; elsewhere at the window\'s foot', () => {
  const doc = page('<div id="stack"></div><div id="messages"></div>');
  const win = doc.defaultView!;
  const stack = doc.getElementById('stack')!;
  const messages = doc.getElementById('messages')!;
  const centre = new NoticeCentre(() => 1);
  let region: Element | null = messages;
  new NoticeStack(stack, new FakeClock(), 3, () => false, () => region).bind(centre);
  const placed = () => [stack.style.left, stack.style.right, stack.style.bottom];
  const box = (left: number, top: number, right: number, bottom: number) => {
    messages.getBoundingClientRect = () => ({ left, top, right, bottom, width: right - left, height: bottom - top, x: left, y: top, toJSON: () => ({}) });
  };

  // The room's messages: 1 to 403 across, 142 to 580 down, in a window of the page's size.
  box(1, 142, 403, 580);
  centre.post('Image copied.', 'success');
  assert.deepEqual(placed(), ['13px', `${win.innerWidth - 403 + 12}px`, `${win.innerHeight - 580 + 12}px`]);
  // The list hidden (no size): the window's own foot, from the stylesheet.
  box(0, 0, 0, 0);
  centre.post('Saved', 'success');
  assert.deepEqual(placed(), ['', '', '']);
  region = null;
  centre.post('again', 'info');
  assert.deepEqual(placed(), ['', '', '']);
});
