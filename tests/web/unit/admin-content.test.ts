import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  ageOf, banRow, checkPassword, checkUsername, completeText, createEnabled, createdBotsText, deletedRow, eliteCount, eliteCountText, errorField,
  foundText, tokenMaySend,
} from '../../../web/src/admin/account-rules.ts';
import {
  codePrefill, deletableSound, emojiCodeAnswer, emojiLimitKb, emojiSizeOf, filterEmojis, fontMeta, fontMoves, hasCategoryMenu, labelFromFileName,
  managedFontOf, shownCode, uploadedNotice, uploadingText, withinLimit, type ManagedFont,
} from '../../../web/src/admin/content-rules.ts';
import { clampStep, giftBadges, giftChanges, giftCost, giftCountText, giftMatches, giftOf, giftProblem, type GiftKind } from '../../../web/src/admin/gift-rules.ts';
import { CreateAccountForm, AVAILABILITY_DELAY_MS } from '../../../web/src/admin/create-account.ts';
import type { ToolDeps } from '../../../web/src/admin/tool-modal.ts';
import { FakeClock } from './support/fake-clock.ts';
import { windowState } from './support/window.ts';

test('emoji uploads: the limit, the files skipped, and the texts', () => {
  assert.deepEqual([emojiLimitKb('128'), emojiLimitKb(''), emojiLimitKb('lots'), emojiLimitKb(undefined), emojiLimitKb('-4')], [128, 256, 256, 256, 256]);
  const files = [{ size: 1024 }, { size: 1025 }, { size: 10 }];
  assert.deepEqual(withinLimit(files, 1), { kept: [files[0], files[2]], skipped: 1 });
  assert.deepEqual(withinLimit(files, 0.5), { kept: [files[2]], skipped: 2 });
  assert.deepEqual([uploadingText(1), uploadingText(3)], ['Uploading 1 emoji...', 'Uploading 3 emojis...']);
  const cases: Array<[number, number, string, string]> = [
    [1, 0, '1 emoji uploaded', 'success'],
    [2, 1, '2 emojis uploaded (1 skipped)', 'success'],
    [0, 2, '0 emojis uploaded (2 skipped)', 'error'],
  ];
  for (const [uploaded, skipped, text, kind] of cases) assert.deepEqual(uploadedNotice(uploaded, skipped), { text, kind });
});

test('emoji codes lose their white space and hold at most 20 characters; rows show the code or the name', () => {
  const cases: Array<[string, { code: string } | { error: string }]> = [
    ['a b', { code: 'ab' }],
    ['  =))\t', { code: '=))' }],
    ['', { code: '' }],
    ['x'.repeat(20), { code: 'x'.repeat(20) }],
    ['x'.repeat(21), { error: 'Code too long (max 20)' }],
    [`${'y'.repeat(20)}  `, { code: 'y'.repeat(20) }],
  ];
  for (const [raw, answer] of cases) assert.deepEqual(emojiCodeAnswer(raw), answer, JSON.stringify(raw));
  assert.deepEqual([codePrefill(':smile:'), codePrefill('=D'), codePrefill(undefined)], ['smile', '=D', '']);
  assert.deepEqual([shownCode({ name: 'cat', code: '' }), shownCode({ name: 'cat', code: ':3' })], [':cat:', ':3']);
  assert.deepEqual([hasCategoryMenu({ name: 'yahoo_smile' }), hasCategoryMenu({ name: 'cat' })], [false, true]);
});

test('an emoji\'s size: its own, the server\'s, the local choice, then "m"', () => {
  const cases: Array<[string | undefined, unknown, unknown, string]> = [
    ['xl', 'xs', 's', 'xl'],
    [undefined, 'xs', 's', 'xs'],
    ['huge', '', 's', 's'],
    [undefined, 'big', null, 'm'],
  ];
  for (const [own, server, local, size] of cases) assert.equal(emojiSizeOf({ name: 'e', size: own }, server, local), size);
});

test('the emoji search matches names and codes, trimmed and in any case', () => {
  const list = [{ name: 'party_cat', code: '' }, { name: 'laugh', code: '=))' }, { name: 'Wave', code: ':HI:' }];
  const names = (query: string): string[] => filterEmojis(list, query).map((e) => e.name!);
  assert.deepEqual(names(''), ['party_cat', 'laugh', 'Wave']);
  assert.deepEqual(names('  CAT '), ['party_cat']);
  assert.deepEqual(names('=)'), ['laugh']);
  assert.deepEqual(names('hi'), ['Wave']);
  assert.deepEqual(names('zzz'), []);
});

const font = (key: string, sortOrder: number): ManagedFont => ({ key, label: key, family: key, fallback: 'cursive', format: 'woff2', isSystem: false, enabled: true, sortOrder });

test('a font move swaps two orders, and numbers the list afresh when the orders cannot show it', () => {
  const cases: Array<[string, ManagedFont[], number, -1 | 1, Array<{ key: string; sortOrder: number }>]> = [
    ['distinct orders swap', [font('a', 1), font('b', 5), font('c', 9)], 1, 1, [{ key: 'b', sortOrder: 9 }, { key: 'c', sortOrder: 5 }]],
    ['up from the middle', [font('a', 1), font('b', 5), font('c', 9)], 1, -1, [{ key: 'b', sortOrder: 1 }, { key: 'a', sortOrder: 5 }]],
    ['equal orders renumber', [font('a', 0), font('b', 0), font('c', 0)], 0, 1, [{ key: 'b', sortOrder: 1 }, { key: 'a', sortOrder: 2 }, { key: 'c', sortOrder: 3 }]],
    ['a repeat elsewhere renumbers, writing only what changes', [font('a', 1), font('b', 2), font('c', 2)], 0, 1, [{ key: 'b', sortOrder: 1 }, { key: 'a', sortOrder: 2 }, { key: 'c', sortOrder: 3 }]],
    ['renumbering skips orders already right', [font('a', 1), font('b', 3), font('c', 3)], 1, 1, [{ key: 'c', sortOrder: 2 }]],
    ['the first cannot go up', [font('a', 1), font('b', 2)], 0, -1, []],
    ['the last cannot go down', [font('a', 1), font('b', 2)], 1, 1, []],
  ];
  for (const [name, fonts, index, step, writes] of cases) assert.deepEqual(fontMoves(fonts, index, step), writes, name);
});

test('font rows: the record read, the meta line and a label from the file name', () => {
  assert.equal(managedFontOf({ label: 'x' }), null);
  assert.deepEqual(managedFontOf({ key: 'k', family: 'Fam', fallback: 'url(x)', is_system: 1, enabled: 0, sort_order: '4', format: 'woff2' }), {
    key: 'k', label: 'Fam', family: 'Fam', fallback: 'cursive', format: 'woff2', isSystem: true, enabled: false, sortOrder: 4,
  });
  assert.equal(managedFontOf({ key: 'k' })!.enabled, true);
  assert.deepEqual([fontMeta(font('a', 1)), fontMeta({ ...font('a', 1), isSystem: true, format: '' })], ['uploaded · WOFF2', 'built-in']);
  const names: Array<[string, string]> = [
    ['Pacifico-Regular.ttf', 'Pacifico Regular'],
    ['__my--font__.woff2', 'my font'],
    ['noext', 'noext'],
    [`${'a'.repeat(50)}.otf`, 'a'.repeat(40)],
  ];
  for (const [file, label] of names) assert.equal(labelFromFileName(file), label);
  assert.deepEqual([deletableSound('/uploads/s/a.mp3'), deletableSound('/sounds/a.mp3'), deletableSound(null)], [true, false, false]);
});

test('create-account checks: trimmed names of 1–50 without control characters, passwords of 8–128', () => {
  const names: Array<[string, boolean, string]> = [
    ['   ', false, 'Username is required.'],
    [`${'a b!@#$%^&*'.repeat(5)}`.slice(0, 50), true, '1–50 characters · letters, numbers, spaces, and special characters allowed'],
    ['x'.repeat(51), false, 'Must be 50 characters or fewer.'],
    ['tab\there', false, 'Control characters are not allowed.'],
    ['del\u007f', false, 'Control characters are not allowed.'],
  ];
  for (const [raw, valid, message] of names) assert.deepEqual([checkUsername(raw, true).valid, checkUsername(raw, true).message], [valid, message], JSON.stringify(raw));
  assert.equal(checkUsername('', false).message, '1–50 characters · letters, numbers, spaces, and special characters allowed');
  const passwords: Array<[string, boolean, string]> = [
    ['', false, 'Password is required.'],
    ['short', false, 'Must be at least 8 characters.'],
    ['        ', true, 'Meets length requirement.'],
    ['p'.repeat(129), false, 'Must be 128 characters or fewer.'],
  ];
  for (const [raw, valid, message] of passwords) assert.deepEqual([checkPassword(raw, true).valid, checkPassword(raw, true).message], [valid, message]);
  const form = { usernameValid: true, passwordValid: true, usernameAvailable: true as boolean | null, sending: false };
  assert.equal(createEnabled(form), true);
  assert.equal(createEnabled({ ...form, usernameAvailable: null }), false);
  assert.equal(createEnabled({ ...form, sending: true }), false);
  assert.deepEqual([ageOf(''), ageOf(' 30 '), ageOf('x'), ageOf('20.9')], [null, 30, null, 20]);
  assert.deepEqual([errorField('Username is taken'), errorField('Password too weak'), errorField('Admins only.')], ['username', 'password', 'status']);
});

test('elite bots: the count held to 1–20, and the texts', () => {
  const cases: Array<[string, number]> = [['', 1], ['0', 1], ['abc', 1], ['-3', 1], ['3', 3], ['3.7', 3], ['20', 20], ['25', 20]];
  for (const [raw, count] of cases) assert.equal(eliteCount(raw), count, raw);
  assert.deepEqual([eliteCountText(2, 20), eliteCountText(2, undefined)], ['(2/20)', '(2)']);
  assert.deepEqual([createdBotsText([{}, {}], 5), createdBotsText(undefined, 5)], ['Created 2 bot(s).', 'Created 5 bot(s).']);
});

test('a bot token goes only over https, or plain http to this machine', () => {
  const cases: Array<[string, boolean]> = [
    ['https://chat.example.com', true],
    ['http://127.0.0.1:3000', true],
    ['http://localhost:8080', true],
    ['http://[::1]:80', true],
    ['http://chat.example.com', false],
    ['http://127.0.0.1.evil.test', false],
    ['ws://localhost', false],
    ['not a url', false],
  ];
  for (const [url, allowed] of cases) assert.equal(tokenMaySend(url), allowed, url);
});

test('ban, deleted and import rows: the fallbacks, the time as sent', () => {
  assert.deepEqual(banRow({ user_id: '7', username: 'nina', reason: '', created_at: '2026-01-01' }), { userId: 7, name: 'nina', reason: 'No reason given', time: '2026-01-01' });
  assert.deepEqual(banRow(null), { userId: null, name: '', reason: 'No reason given', time: '' });
  assert.deepEqual(deletedRow({ username: 'u', display_name: 'Shown', reason: null, deleted_at: 5 }), { name: 'Shown', reason: 'Self-deleted', time: '5' });
  assert.deepEqual(deletedRow({ username: 'u' }).name, 'u');
  assert.equal(foundText(undefined, 2), '0 messages found across 2 channel(s).');
  assert.equal(completeText(3, 'x'), 'Import complete: 3 channel(s), 0 message(s).');
});

const gift = (over: Partial<GiftKind> = {}): GiftKind => giftOf({ id: 'rose', name: 'Rose', emoji: '🌹', cost: 10, ...over })!;

test('gift rows: the record read with its defaults, the badges, the count and the search', () => {
  assert.equal(giftOf({ name: 'x' }), null);
  assert.deepEqual(gift(), {
    id: 'rose', name: 'Rose', emoji: '🌹', iconUrl: '', cost: 10, enabled: true, isSystem: false, fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5,
  });
  assert.deepEqual(giftBadges(gift()), ['🪙 10 QN', 'Custom']);
  assert.deepEqual(giftBadges(gift({ isSystem: true, fxAnimate: false, fxConfetti: false, fxSize: 150, fxDuration: 8 })),
    ['🪙 10 QN', 'Built-in', 'Steady', 'No confetti', '150%', '8s']);
  assert.equal(giftCountText([gift(), gift({ id: 'b', enabled: false })]), '2 gifts · 1 live');
  assert.deepEqual(['', 'ROS', 'rose', 'tulip'].map((q) => giftMatches(gift({ id: 'g7' }), q)), [true, true, true, false]);
  assert.equal(giftMatches(gift({ id: 'g7', name: 'Tulip' }), 'g7'), true);
});

test('gift checks: cost 1–100000 as a whole number, an icon within 2 MB, an emoji or an icon left', () => {
  assert.deepEqual(['1', '100000', '0', '100001', '2.5', 'x', ' 40 '].map(giftCost), [1, 100000, null, null, null, null, 40]);
  const cases: Array<[Parameters<typeof giftProblem>[0], string | null]> = [
    [{ cost: '5', emoji: '🎁', icon: null, hasIcon: false }, null],
    [{ cost: '0', emoji: '🎁', icon: null, hasIcon: false }, 'Cost must be between 1 and 100000 QN'],
    [{ cost: '5', emoji: '', icon: null, hasIcon: true }, null],
    [{ cost: '5', emoji: '  ', icon: null, hasIcon: false }, 'Provide an emoji or upload an icon image'],
    [{ cost: '5', emoji: '', icon: { size: 10, type: 'image/png' }, hasIcon: false }, null],
    [{ cost: '5', emoji: '', icon: { size: 2 * 1024 * 1024 + 1, type: 'image/png' }, hasIcon: false }, 'Icon image is larger than 2 MB'],
  ];
  for (const [draft, problem] of cases) assert.equal(giftProblem(draft), problem, JSON.stringify(draft));
  const same = { cost: '10', emoji: '🌹', fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5 };
  assert.deepEqual(giftChanges(gift(), same), [], 'an unchanged edit sends nothing');
  assert.deepEqual(giftChanges(gift(), { ...same, cost: '12', emoji: '', fxConfetti: false, fxSize: 150 }),
    [['cost', '12'], ['emoji', ''], ['fx_confetti', 'false'], ['fx_size', '150']]);
  assert.deepEqual([clampStep('47', 25, 300, 5, 100), clampStep('999', 25, 300, 5, 100), clampStep('x', 1, 30, 1, 5)], [45, 300, 5]);
});

function createForm(): { form: CreateAccountForm; clock: FakeClock; doc: Document; emitted: unknown[][] } {
  const window = new Window();
  const doc = window.document as unknown as Document;
  const clock = new FakeClock();
  const emitted: unknown[][] = [];
  const deps = {
    doc, clock, state: windowState(), api: async () => ({ ok: false, status: 0, data: null, error: null, field: null, code: null }),
    socket: { emit: (...args: unknown[]) => emitted.push(args), on: () => () => undefined }, notice: () => undefined,
    dialog: async () => null, confirm: async () => false,
  } as unknown as ToolDeps;
  const form = new CreateAccountForm(deps);
  form.open();
  return { form, clock, doc, emitted };
}

const type = (doc: Document, id: string, value: string): void => {
  const input = doc.getElementById(id) as HTMLInputElement;
  input.value = value;
  input.dispatchEvent(new doc.defaultView!.Event('input'));
};
const createDisabled = (doc: Document): boolean => (doc.getElementById('create-account-submit') as HTMLButtonElement).disabled;

test('availability counts only for the name typed now; an edit after a good answer disables Create until the next', async () => {
  const { form, clock, doc, emitted } = createForm();
  type(doc, 'create-account-password', 'longenough');
  type(doc, 'create-account-username', 'nina');
  await clock.advance(AVAILABILITY_DELAY_MS - 1);
  assert.deepEqual(emitted, []);
  type(doc, 'create-account-username', 'nina2');
  await clock.advance(AVAILABILITY_DELAY_MS);
  assert.deepEqual(emitted, [['admin-check-username', { username: 'nina2' }]]);
  form.availability({ username: 'nina', available: true });
  assert.equal(createDisabled(doc), true, 'an answer for an older name changes nothing');
  form.availability({ username: 'nina2', available: true });
  assert.equal(createDisabled(doc), false);
  type(doc, 'create-account-username', 'nina3');
  assert.equal(createDisabled(doc), true);
  form.availability({ username: 'nina3', available: true });
  (doc.getElementById('create-account-submit') as HTMLButtonElement).click();
  assert.deepEqual(emitted.at(-1), ['admin-create-account', { username: 'nina3', password: 'longenough', email: '', age: null }]);
  assert.equal(createDisabled(doc), true);
  await clock.advance(8000);
  assert.equal(createDisabled(doc), false, 'no answer in 8 s: Create may be pressed again');
  assert.equal(form.refused('Username is already taken.'), true);
  assert.equal(doc.querySelector('.create-account-hint')!.textContent, 'Username is already taken.');
  assert.equal(createDisabled(doc), true);
});
