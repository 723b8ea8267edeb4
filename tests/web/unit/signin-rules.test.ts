import assert from 'node:assert/strict';
import { pbkdf2Sync } from 'node:crypto';
import { test } from 'node:test';
import {
  acceptableServerUrl, ageProblem, emailValid, filterLogins, forgottenLogins, hostOf, MSG, parseLoginHistory,
  progressWidth, readingFraction, readToEnd, registrationProblem, rememberedLogin, rememberedLogins, typedServerUrl,
  usernameProblem, type RegistrationFields,
} from '../../../web/src/signin/rules.ts';
import { deriveWrapSecret } from '../../../web/src/session/wrap-secret.ts';

test('login history: most recent first, one entry per name whatever its case, at most 15', () => {
  assert.deepEqual(rememberedLogins(['Ada', 'bo'], 'ada'), ['ada', 'bo']);
  assert.deepEqual(rememberedLogins(['ada', 'BO', 'cy'], 'Bo'), ['Bo', 'ada', 'cy']);
  const sixteen = Array.from({ length: 16 }, (_, i) => `user${i}`).reduce<string[]>((history, name) => rememberedLogins(history, name), []);
  assert.equal(sixteen.length, 15);
  assert.equal(sixteen[0], 'user15');
  assert.equal(sixteen.at(-1), 'user1');
  assert.deepEqual(forgottenLogins(['Ada', 'bo', 'ADA'], 'ada'), ['bo']);
  assert.deepEqual(filterLogins(['Ada', 'bo', 'Adam'], 'AD'), ['Ada', 'Adam']);
  assert.deepEqual(filterLogins(['Ada', 'bo'], ''), ['Ada', 'bo']);
  assert.equal(rememberedLogin(['Ada', 'bo'], 'aDA'), 'Ada');
  assert.equal(rememberedLogin(['Ada'], 'Ad'), null);
  assert.equal(rememberedLogin(['Ada'], ''), null);
});

test('login history: a missing or unreadable stored value counts as empty', () => {
  const cases: Array<[string | null, string[]]> = [
    [null, []],
    ['', []],
    ['{not json', []],
    ['{"a":1}', []],
    ['["ada", 3, "", null, "bo"]', ['ada', 'bo']],
  ];
  for (const [stored, expected] of cases) assert.deepEqual(parseLoginHistory(stored), expected, String(stored));
});

test('registration: the live user-name check', () => {
  const cases: Array<[string, string | null]> = [
    ['abcd', MSG.usernameShort],
    ['a'.repeat(27), MSG.usernameLong],
    ['a'.repeat(26), null],
    ['abcd_', MSG.usernameChars],
    ['_abcd', MSG.usernameChars],
    ['-abcd', MSG.usernameChars],
    ['Abcde', MSG.usernameChars],
    ['ab cd', MSG.usernameChars],
    ['abçde', MSG.usernameChars],
    ['ab_c-d', null],
    ['12345', null],
  ];
  for (const [name, expected] of cases) assert.equal(usernameProblem(name), expected, name);
});

test('registration: e-mail and age', () => {
  const emails: Array<[string, boolean]> = [
    ['a@b.co', true],
    ['first.last+tag%x_y-z@mail.example.org', true],
    ['a@b.c', false],
    ['a@b', false],
    ['a b@c.de', false],
    ['@c.de', false],
    ['a@b.c0m', false],
    ['a@@b.de', false],
  ];
  for (const [email, ok] of emails) assert.equal(emailValid(email), ok, email);
  const ages: Array<[string, string | null]> = [['', null], ['17', MSG.ageYoung], ['18', null], ['120', null], ['121', MSG.ageOld]];
  for (const [age, expected] of ages) assert.equal(ageProblem(age), expected, age);
});

test('registration: submit checks stop at the first problem, in the form\'s order', () => {
  const good: RegistrationFields = {
    username: 'ada_l', email: 'ada@example.com', age: '30', password: 'longenough', confirm: 'longenough', adult: true, termsAgreed: true,
  };
  const cases: Array<[Partial<RegistrationFields>, ReturnType<typeof registrationProblem>]> = [
    [{ username: '  ', email: '' }, { kind: 'field', field: 'username', message: 'Username is required.' }],
    [{ username: 'abcd' }, { kind: 'field', field: 'username', message: 'Username must be at least 5 characters.' }],
    [{ username: 'a'.repeat(27) }, { kind: 'field', field: 'username', message: 'Username must be 26 characters or fewer.' }],
    [{ username: 'abcd_' }, { kind: 'field', field: 'username', message: MSG.usernameChars }],
    [{ email: ' ', age: '' }, { kind: 'field', field: 'email', message: 'Email is required.' }],
    [{ email: 'ada@example' }, { kind: 'field', field: 'email', message: MSG.email }],
    [{ age: '' }, { kind: 'field', field: 'age', message: 'Age is required.' }],
    [{ age: '17' }, { kind: 'field', field: 'age', message: MSG.ageYoung }],
    [{ age: '121' }, { kind: 'field', field: 'age', message: MSG.ageOld }],
    [{ password: '', confirm: '' }, { kind: 'field', field: 'password', message: 'Password is required.' }],
    [{ password: 'short', confirm: 'short' }, { kind: 'field', field: 'password', message: 'Password must contain at least 8 characters.' }],
    [{ password: 'x'.repeat(129), confirm: 'x'.repeat(129) }, { kind: 'field', field: 'password', message: 'Password must be 128 characters or fewer.' }],
    [{ confirm: '' }, { kind: 'field', field: 'confirm', message: 'Please confirm your password.' }],
    [{ confirm: 'longenougH' }, { kind: 'field', field: 'confirm', message: 'Passwords do not match.' }],
    [{ adult: false, termsAgreed: false }, { kind: 'adult' }],
    [{ termsAgreed: false }, { kind: 'terms' }],
    [{}, null],
  ];
  for (const [change, expected] of cases) {
    assert.deepEqual(registrationProblem({ ...good, ...change }), expected, JSON.stringify(change));
  }
  assert.equal(MSG.email, 'Please enter a valid email address (e.g. you@example.com).');
});

test('terms: reading progress, and when it counts as read to the end', () => {
  const cases: Array<[number, number, number, number, string, boolean]> = [
    // scrollTop, scrollHeight, clientHeight, fraction, bar width, read to end
    [0, 1000, 400, 0, '0.0%', false],
    [300, 1000, 400, 0.5, '50.0%', false],
    [200, 1000, 400, 1 / 3, '33.3%', false],
    [596, 1000, 400, 596 / 600, '99.3%', true],
    [595, 1000, 400, 595 / 600, '99.2%', false],
    [0, 404, 400, 0, '0.0%', true],
    [0, 300, 400, 1, '100.0%', true],
  ];
  for (const [top, height, visible, fraction, width, end] of cases) {
    assert.equal(readingFraction(top, height, visible), fraction);
    assert.equal(progressWidth(readingFraction(top, height, visible)), width);
    assert.equal(readToEnd(top, height, visible), end, `${top}/${height}/${visible}`);
  }
});

test('server switch: https anywhere, plain http only on this machine', () => {
  const cases: Array<[string, string, boolean]> = [
    [' https://chat.example.com/// ', 'https://chat.example.com', true],
    ['https://chat.example.com:8443/base/', 'https://chat.example.com:8443/base', true],
    ['HTTPS://Chat.Example.com', 'HTTPS://Chat.Example.com', true],
    ['http://127.0.0.1:3000/', 'http://127.0.0.1:3000', true],
    ['http://localhost:3000', 'http://localhost:3000', true],
    // No content policy can name an IPv6 literal, so the page could not reach it.
    ['http://[::1]:3000', 'http://[::1]:3000', false],
    ['http://chat.example.com', 'http://chat.example.com', false],
    ['http://127.0.0.1.example.com', 'http://127.0.0.1.example.com', false],
    ['https://', 'https:', false],
    ['https:// x', 'https:// x', false],
    ['chat.example.com', 'chat.example.com', false],
    ['ftp://chat.example.com', 'ftp://chat.example.com', false],
    ['javascript:alert(1)', 'javascript:alert(1)', false],
    ['https://user:pw@chat.example.com', 'https://user:pw@chat.example.com', false],
  ];
  for (const [typed, trimmed, ok] of cases) {
    assert.equal(typedServerUrl(typed), trimmed);
    assert.equal(acceptableServerUrl(typedServerUrl(typed)), ok, typed);
  }
  assert.equal(hostOf('https://chat.example.com:8443'), 'chat.example.com:8443');
  assert.equal(hostOf('http://127.0.0.1:3000'), '127.0.0.1:3000');
});

test('the end-to-end wrap secret: PBKDF2-SHA-256 of the password with the fixed salt, 210,000 rounds, as hex', async () => {
  for (const password of ['demo1234', 'pässwörd ✓ 🔑']) {
    const expected = pbkdf2Sync(Buffer.from(password, 'utf8'), 'jorvo-p5p-lockmesh-k4', 210_000, 32, 'sha256').toString('hex');
    const secret = await deriveWrapSecret(password);
    assert.equal(secret, expected);
    assert.match(secret!, /^[0-9a-f]{64}$/);
  }
  assert.equal(await deriveWrapSecret('x', null), null);
  const broken = { importKey: async () => { throw new Error('no PBKDF2'); } } as unknown as SubtleCrypto;
  assert.equal(await deriveWrapSecret('x', broken), null);
});
