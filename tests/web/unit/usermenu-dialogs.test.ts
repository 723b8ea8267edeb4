// The user menu's elements and dialogs in a DOM: the menu's lifetime, the prompts it awaits, and
// the dialogs that check before sending and wait for the server's answer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import type { AckAnswer } from '../../../web/src/net/socket-events.ts';
import type { NativeDialogOptions } from '../../../web/src/ui/native-dialog.ts';
import { nicknameStore } from '../../../web/src/app/nicknames.ts';
import { setUpUserMenu, type UserMenuDeps } from '../../../web/src/usermenu/usermenu.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

const HOSTILE = '<img src=x onerror=alert(1)>';

function page() {
  const window = new Window({ url: 'http://127.0.0.1/' });
  return window.document as unknown as Document;
}

interface Harness {
  doc: Document;
  clock: FakeClock;
  sent: unknown[][];
  acks: Array<{ event: string; payload: unknown; answer(value: AckAnswer): void }>;
  prompts: NativeDialogOptions[];
  answers: Array<string | true | null>;
  storage: ReturnType<typeof memoryStorage>;
  profileHandlers: Array<(payload: unknown) => void>;
  calls: string[];
  menu: ReturnType<typeof setUpUserMenu>;
}

function harness(over: Partial<UserMenuDeps> = {}, me: Record<string, unknown> = { id: 1, isAdmin: true, effectiveLevel: 99 }): Harness {
  const doc = page();
  const clock = new FakeClock();
  const h = { doc, clock, sent: [], acks: [], prompts: [], answers: [], storage: memoryStorage(), profileHandlers: [], calls: [] } as unknown as Harness;
  const member = { id: 5, username: 'mara', display_name: HOSTILE, subColor: '#abcdef', crownSubTier: 'gold', subTier: 'plus' };
  h.menu = setUpUserMenu({
    doc,
    clock,
    currentUser: () => me as never,
    serverSettings: () => ({ services_enabled: 'true', remote_control_enabled: 'true' }),
    channels: () => [],
    relationshipOf: () => 'none',
    blocked: () => false,
    ignored: () => false,
    socket: {
      emit: ((...event: unknown[]) => void h.sent.push(event)) as never,
      request: ((event: string, payload: unknown) => new Promise<AckAnswer>((resolve) => { h.acks.push({ event, payload, answer: resolve }); })) as never,
      on: ((event: string, handler: (payload: unknown) => void) => {
        if (event !== 'user-profile') return () => {};
        h.profileHandlers.push(handler);
        return () => { h.profileHandlers = h.profileHandlers.filter((other) => other !== handler); };
      }) as never,
    },
    dialog: async (options) => {
      h.prompts.push(options);
      return h.answers.shift() ?? null;
    },
    nicknames: nicknameStore(h.storage as unknown as Storage),
    nicknamesChanged: () => void h.calls.push('nicknamesChanged'),
    room: {
      member: (_code, userId) => (String(userId) === '5' ? member : null) as never,
      staff: () => ({ createdBy: 1, enforcers: [], seniorEnforcers: [] }),
      restricted: () => ({ voice: false, text: false, camera: false }),
      disabled: () => false,
      handRaised: () => false,
      cameraOn: () => false,
      raise: (code) => void h.calls.push(`raise ${code}`),
    },
    openProfile: (...args) => void h.calls.push(`profile ${JSON.stringify(args)}`),
    openDm: (userId) => void h.calls.push(`dm ${userId}`),
    startWhisper: (code, target) => void h.calls.push(`whisper ${code} ${JSON.stringify(target)}`),
    openCamera: () => undefined,
    ...over,
  });
  return h;
}

const $ = <T extends HTMLElement = HTMLElement>(doc: Document, selector: string): T => {
  const el = doc.querySelector<T>(selector);
  assert.ok(el, `no ${selector}`);
  return el;
};

function entry(doc: Document, label: string): HTMLButtonElement {
  const found = [...doc.querySelectorAll<HTMLButtonElement>('#user-context-menu .user-ctx-item')].find((b) => b.textContent === label);
  assert.ok(found, `no entry ${label}`);
  return found;
}

const type = (input: HTMLInputElement | HTMLTextAreaElement, value: string): void => {
  input.value = value;
  input.dispatchEvent(new input.ownerDocument.defaultView!.Event('input'));
};

test('one menu at a time, above the highest room window; outside clicks close it only from the next tick; entries close it first', async () => {
  const h = harness();
  const { doc } = h;
  const roomWindow = doc.createElement('div');
  roomWindow.className = 'room-float-modal';
  roomWindow.style.zIndex = '10000050';
  doc.body.append(roomWindow);
  h.menu.open({ clientX: 30, clientY: 40 }, 5, 'r1');
  assert.equal($(doc, '#user-context-menu').style.zIndex, '10000550');
  assert.equal($(doc, '.user-ctx-header').textContent, 'Action Menu');
  assert.deepEqual(h.calls, ['raise r1'], 'a member\'s room window comes to the top');
  doc.body.click();
  assert.ok(doc.getElementById('user-context-menu'), 'the opening click does not close it');
  h.menu.open({ clientX: 30, clientY: 40 }, 5, 'r1');
  assert.equal(doc.querySelectorAll('#user-context-menu').length, 1);
  await h.clock.advance(0);
  doc.body.click();
  assert.equal(doc.getElementById('user-context-menu'), null);

  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  await h.clock.advance(0);
  doc.dispatchEvent(new doc.defaultView!.KeyboardEvent('keydown', { key: 'Escape' }));
  assert.equal(doc.getElementById('user-context-menu'), null);

  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(doc, 'Whisper').click();
  assert.equal(doc.getElementById('user-context-menu'), null);
  assert.equal(h.calls.at(-1), `whisper r1 ${JSON.stringify({ id: 5, username: HOSTILE })}`);
  assert.ok(!doc.body.innerHTML.includes('<img'), 'the name went in as text');

  h.storage.setItem('jorvo_nicknames', JSON.stringify({ 5: 'Mar' }));
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(doc, 'View Profile').click();
  assert.equal(h.calls.at(-1), `profile ${JSON.stringify([5, HOSTILE, '#abcdef', 'gold', 'plus'])}`);
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(doc, 'Whisper').click();
  assert.match(h.calls.at(-1)!, /"username":"Mar"/, 'a whisper uses the shown name');
});

test('a submenu opens on a click and closes on a second; another closes it; the gift window is prepared once', async () => {
  let prewarmed = 0;
  const gifts: unknown[] = [];
  const h = harness({ prewarmGift: () => void (prewarmed += 1), openGift: (...args) => void gifts.push(args) });
  const { doc } = h;
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  const wrapperOf = (label: string): HTMLElement => {
    const trigger = [...doc.querySelectorAll<HTMLElement>('.user-ctx-submenu-trigger')].find((t) => t.firstChild?.textContent === label);
    assert.ok(trigger, label);
    return trigger.parentElement!;
  };
  const shown = (label: string): boolean => wrapperOf(label).querySelector<HTMLElement>('.user-ctx-submenu')!.style.display !== 'none';
  const trigger = (label: string): HTMLElement => wrapperOf(label).querySelector<HTMLElement>('.user-ctx-submenu-trigger')!;
  assert.equal(trigger('Room Moderation').querySelector('.user-ctx-arrow')?.textContent, '▸');
  trigger('Room Moderation').click();
  assert.equal(shown('Room Moderation'), true);
  trigger('Send a Gift').click();
  assert.deepEqual([shown('Room Moderation'), shown('Send a Gift')], [false, true]);
  trigger('Send a Gift').click();
  assert.equal(shown('Send a Gift'), false);
  wrapperOf('Send a Gift').dispatchEvent(new doc.defaultView!.Event('mouseenter'));
  assert.equal(shown('Send a Gift'), true, 'a hover shows it');
  wrapperOf('Send a Gift').dispatchEvent(new doc.defaultView!.Event('mouseleave'));
  assert.equal(shown('Send a Gift'), false);
  assert.equal(prewarmed, 1);
  entry(doc, 'Gift Color').click();
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(doc, 'Gift Crown').click();
  assert.deepEqual(gifts, [
    ['color', { userId: 5, name: HOSTILE, subTier: 'plus' }, 'r1'],
    ['crown', { userId: 5, name: HOSTILE, subTier: null }, 'r1'],
  ]);
  const remote: unknown[] = [];
  const withRemote = harness({ requestRemoteControl: (target) => void remote.push(target) });
  withRemote.menu.open({ clientX: 0, clientY: 0 }, '5', 'r1');
  entry(withRemote.doc, 'Request Remote Control').click();
  assert.deepEqual(remote, [{ userId: 5, username: HOSTILE, code: 'r1' }], 'the member record\'s id');
  const plain = harness();
  plain.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  const labels = [...plain.doc.querySelectorAll('.user-ctx-item')].map((b) => b.textContent);
  assert.ok(labels.includes('Whisper') && !labels.includes('Request Remote Control'), 'hidden without the dependency');
});

test('prompts are awaited: a kick with no reason sends "", a cancel sends nothing, short display names are dropped', async () => {
  const cases: Array<[string, Array<string | null>, unknown[][]]> = [
    ['Kick from Room', [''], [['room-kick-user', { userId: 5, channelCode: 'r1', reason: '' }]]],
    ['Kick from Room', [null], []],
    ['Ban from Room', ['flood'], [['room-ban-user', { userId: 5, channelCode: 'r1', reason: 'flood' }]]],
    ['Disable in Room', ['spam'], [['room-disable-user', { userId: 5, channelCode: 'r1', reason: 'spam' }]]],
    ['Change Display Name', ['Abcd'], []],
    ['Change Display Name', ['Abcde'], [['admin-rename-user', { userId: 5, displayName: 'Abcde' }]]],
    ['Block User', [null], []],
    ['Block User', [true as never], [['block-user', { targetUserId: 5 }]]],
    ['+ New Private Room', [''], []],
    ['+ New Private Room', ['Den'], [['create-private-room', { name: 'Den', targetUserId: 5 }]]],
  ];
  for (const [label, answers, expected] of cases) {
    const h = harness();
    h.answers.push(...answers);
    h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
    entry(h.doc, label).click();
    await settle();
    assert.deepEqual(h.sent, expected, `${label} ${JSON.stringify(answers)}`);
  }
  const h = harness();
  h.answers.push(null);
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(h.doc, 'Kick from Room').click();
  await settle();
  assert.deepEqual(h.prompts[0], {
    title: '🚪 Kick from Room', text: `User: ${HOSTILE} — reason is optional.`, value: '', placeholder: 'Enter reason…', okLabel: 'Kick', danger: true,
  });
});

test('without a member record the row\'s id goes out as the user\'s number: friendship, private rooms, blocks', async () => {
  const cases: Array<[string, 'none' | 'accepted' | 'pending_received', Array<string | true | null>, unknown[][]]> = [
    ['Add Friend', 'none', [], [['send-friend-request', { targetUserId: 7 }]]],
    ['Accept Friend Request', 'pending_received', [], [['friend-request-action', { requesterId: 7, action: 'accept' }]]],
    ['Remove Friend', 'accepted', [true], [['remove-friend', { friendId: 7 }]]],
    ['+ New Private Room', 'none', ['Den'], [['create-private-room', { name: 'Den', targetUserId: 7 }]]],
    ['Ignore User', 'none', [], [['ignore-user', { targetUserId: 7 }]]],
  ];
  for (const [label, relationship, answers, expected] of cases) {
    const asked: unknown[] = [];
    const h = harness({ relationshipOf: (userId) => (asked.push(userId), relationship) });
    h.answers.push(...answers);
    h.menu.open({ clientX: 0, clientY: 0 }, '7', 'r1');
    entry(h.doc, label).click();
    await settle();
    assert.deepEqual(h.sent, expected, label);
    assert.deepEqual(asked, [7], label);
  }
});

test('a local nickname is set, removed by an empty answer, and left alone on cancel', async () => {
  const h = harness();
  for (const answer of ['Mar', null, '']) {
    h.answers.push(answer);
    await h.menu.setLocalNickname(5, 'Mara');
    h.calls.push(`stored ${h.storage.getItem('jorvo_nicknames')}`);
  }
  assert.deepEqual(h.calls, ['nicknamesChanged', 'stored {"5":"Mar"}', 'stored {"5":"Mar"}', 'nicknamesChanged', 'stored {}']);
  assert.equal(h.prompts[1]!.value, 'Mar', 'prefilled with the current nickname');
  assert.equal(h.prompts[1]!.placeholder, 'Mara');
});

test('Edit Username opens once, with the server\'s username or after 1.5 s with the known one', async () => {
  const early = harness();
  early.menu.editUsername(5, 'mara', 'Mara');
  assert.deepEqual(early.sent, [['get-user-profile', { userId: 5, silent: true }]]);
  early.profileHandlers.forEach((handler) => handler({ id: 6, username: 'other' }));
  assert.equal(early.doc.getElementById('elu-dialog'), null, 'another user\'s profile is not the answer');
  early.profileHandlers.forEach((handler) => handler({ id: 5, username: 'mara_server' }));
  assert.equal($<HTMLInputElement>(early.doc, '#elu-username').value, 'mara_server');
  await early.clock.advance(2000);
  assert.equal(early.doc.querySelectorAll('#elu-dialog').length, 1);
  assert.equal(early.profileHandlers.length, 0, 'the profile listener is gone');

  const late = harness();
  late.menu.editUsername(5, 'mara', 'Mara');
  await late.clock.advance(1499);
  assert.equal(late.doc.getElementById('elu-dialog'), null);
  await late.clock.advance(1);
  assert.equal($<HTMLInputElement>(late.doc, '#elu-username').value, 'mara');
  assert.ok(Number($(late.doc, '#elu-dialog').style.zIndex) >= 100_000_020);
});

test('Edit Username checks before sending and stays open with the server\'s error', async () => {
  const changes: unknown[] = [];
  const h = harness();
  h.menu.editUsername(5, 'mara', HOSTILE, (...args) => void changes.push(args));
  await h.clock.advance(1500);
  const { doc } = h;
  assert.equal($(doc, '.elu-note strong').textContent, HOSTILE);
  const input = $<HTMLInputElement>(doc, '#elu-username');
  const password = $<HTMLInputElement>(doc, '#elu-password');
  const confirm = $<HTMLButtonElement>(doc, '.elu-confirm');
  type(input, 'x'.repeat(27));
  assert.equal($(doc, '.elu-hint').textContent, 'Too long — maximum 26 characters');
  password.value = 'secret';
  confirm.click();
  type(input, 'mara');
  confirm.click();
  assert.equal($(doc, '.elu-hint').textContent, "That's already their username");
  assert.equal(h.acks.length, 0, 'an invalid username is not sent');
  type(input, '  mara two ');
  password.value = '';
  confirm.click();
  assert.equal($(doc, '.elu-error').textContent, 'Password is required.');
  assert.equal(h.acks.length, 0);
  password.value = 'wrong';
  password.dispatchEvent(new doc.defaultView!.KeyboardEvent('keydown', { key: 'Enter' }));
  assert.equal(confirm.textContent, 'Changing…');
  assert.deepEqual(h.acks.map((a) => [a.event, a.payload]), [['admin-rename-username', { userId: 5, newUsername: 'mara two', password: 'wrong' }]]);
  h.acks[0]!.answer({ error: 'Incorrect password.' });
  await settle();
  assert.deepEqual([$(doc, '.elu-error').textContent, confirm.textContent, confirm.disabled, password.value], ['Incorrect password.', 'Change Username', false, '']);
  password.value = 'right';
  confirm.click();
  h.acks[1]!.answer({ success: true, username: 'mara two', displayName: '' });
  await settle();
  assert.equal(doc.getElementById('elu-dialog'), null);
  assert.deepEqual(changes, [['mara two', 'mara two']]);
});

test('Add Currency sends only 1 to 1,000,000, waits for the answer and shows a refusal', async () => {
  const h = harness();
  h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
  entry(h.doc, 'Add Currency').click();
  const { doc } = h;
  assert.equal($(doc, '.add-currency-recipient strong').textContent, HOSTILE);
  const amount = $<HTMLInputElement>(doc, '#add-currency-amount');
  const confirm = $<HTMLButtonElement>(doc, '.add-currency-confirm');
  for (const bad of ['', '0', '1000001', '-3']) {
    amount.value = bad;
    amount.style.borderColor = '';
    confirm.click();
    assert.equal(amount.style.borderColor, 'var(--color-danger, #e74c3c)', bad);
  }
  assert.equal(h.acks.length, 0, 'nothing sent');
  amount.value = '250.4';
  $<HTMLInputElement>(doc, '#add-currency-note').value = '  prize ';
  confirm.click();
  assert.deepEqual(h.acks.map((a) => [a.event, a.payload]), [['admin-add-wallet-currency', { userId: 5, amount: 250, note: 'prize' }]]);
  assert.equal(confirm.textContent, 'Adding…');
  confirm.click();
  assert.equal(h.acks.length, 1, 'one request at a time');
  h.acks[0]!.answer({ success: false, error: 'Invalid amount.' });
  await settle();
  assert.deepEqual([$(doc, '.add-currency-error').textContent, confirm.textContent, confirm.disabled], ['Invalid amount.', 'Add Currency', false]);
  confirm.click();
  h.acks[1]!.answer({ ok: true, qnBalance: 250 });
  await settle();
  assert.equal(doc.getElementById('add-currency-dialog'), null);
});

test('the balance editor previews, never below zero, shows a refusal in the preview and applies the server\'s balance', async () => {
  const h = harness();
  const applied: number[] = [];
  h.menu.editCoinBalance(5, HOSTILE, 1200, (balance) => void applied.push(balance));
  const { doc } = h;
  assert.equal($(doc, '.edit-coins-member').textContent, `Member: ${HOSTILE}`);
  const amount = $<HTMLInputElement>(doc, '#edit-coins-amount');
  const preview = $(doc, '.edit-coins-preview');
  type(amount, '-5000');
  assert.equal(preview.textContent, 'New balance: 0 QN');
  type(amount, '0');
  assert.equal(preview.textContent, '');
  const apply = $<HTMLButtonElement>(doc, '.edit-coins-confirm');
  apply.click();
  assert.equal(h.acks.length, 0);
  type(amount, '-200');
  apply.click();
  assert.equal(apply.textContent, 'Applying…');
  assert.deepEqual(h.acks[0]!.payload, { userId: 5, currency: 'coins', amount: -200, note: '' });
  h.acks[0]!.answer({ error: 'Not allowed.' });
  await settle();
  assert.deepEqual([preview.textContent, apply.textContent], ['Not allowed.', 'Apply']);
  apply.click();
  h.acks[1]!.answer({ ok: true, qnBalance: 1000 });
  await settle();
  assert.deepEqual(applied, [1000]);
  assert.equal(doc.getElementById('edit-coins-dialog'), null);
});

test('Transfer Admin asks for the password, shows the error, and never writes the password to the console', async () => {
  const logged: string[] = [];
  const originals = { log: console.log, warn: console.warn, error: console.error, info: console.info, debug: console.debug };
  for (const name of Object.keys(originals) as Array<keyof typeof originals>) console[name] = (...args: unknown[]) => void logged.push(args.map(String).join(' '));
  try {
    const h = harness();
    h.menu.open({ clientX: 0, clientY: 0 }, 5, 'r1');
    entry(h.doc, 'Transfer Admin').click();
    const { doc } = h;
    assert.equal($(doc, '.transfer-admin-warning strong').textContent, HOSTILE);
    const password = $<HTMLInputElement>(doc, '#transfer-admin-password');
    const confirm = $<HTMLButtonElement>(doc, '.transfer-admin-confirm');
    confirm.click();
    assert.equal($(doc, '.transfer-admin-error').textContent, 'Password is required.');
    password.value = 'hunter22-secret';
    confirm.click();
    assert.equal(confirm.textContent, 'Transferring…');
    assert.deepEqual(h.acks[0]!.payload, { userId: 5, password: 'hunter22-secret' });
    h.acks[0]!.answer({ error: 'Incorrect password.' });
    await settle();
    assert.deepEqual([$(doc, '.transfer-admin-error').textContent, password.value, confirm.disabled], ['Incorrect password.', '', false]);
    password.value = 'hunter22-secret';
    confirm.click();
    h.acks[1]!.answer({ success: true });
    await settle();
    assert.equal(doc.getElementById('transfer-admin-dialog'), null);
  } finally {
    Object.assign(console, originals);
  }
  assert.ok(!logged.some((line) => line.includes('hunter22-secret')), logged.join('\n'));
});

test('the report dialog checks its details, sends by kind and replaces an open one', () => {
  const h = harness();
  const { doc } = h;
  h.menu.openReportDialog('user', { targetUserId: 5, targetUsername: HOSTILE, channelCode: 'r1' });
  assert.equal($(doc, '.room-mod-dialog-subject').textContent, `Reporting: ${HOSTILE}`);
  const submit = $<HTMLButtonElement>(doc, '.room-mod-dialog-submit');
  $<HTMLTextAreaElement>(doc, '#report-details').value = '   ';
  submit.click();
  assert.equal(h.sent.length, 0);
  assert.equal(doc.activeElement?.id, 'report-details');
  $<HTMLSelectElement>(doc, '#report-category').value = 'spam';
  $<HTMLTextAreaElement>(doc, '#report-details').value = ' flooding ';
  submit.click();
  assert.deepEqual(h.sent, [['submit-report', { type: 'user', category: 'spam', reason: 'flooding', targetUserId: 5, channelCode: 'r1' }]]);
  assert.equal(doc.getElementById('report-dialog'), null);

  h.menu.openReportDialog('room', { targetUsername: 'lounge', channelCode: 'r1', targetUserId: 5 });
  h.menu.openReportDialog('strange', { channelCode: '' });
  assert.equal(doc.querySelectorAll('#report-dialog').length, 1);
  assert.equal($(doc, '.room-mod-dialog-title').textContent, '🚩Report an Issue');
  $<HTMLTextAreaElement>(doc, '#report-details').value = 'broken';
  $<HTMLButtonElement>(doc, '.room-mod-dialog-submit').click();
  assert.deepEqual(h.sent[1], ['submit-report', { type: 'issue', category: 'bug', reason: 'broken' }]);
  h.menu.openReportDialog('room', { targetUsername: 'lounge' });
  $(doc, '#report-dialog').click();
  assert.equal(doc.getElementById('report-dialog'), null, 'the backdrop closes it');
});
