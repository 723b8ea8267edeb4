import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  authenticatorCode, backupCountText, codeList, initialBadge, navEntryMatches, ownedBadges, passwordProblem, prefKeyOf, qrImageUrl,
  recoveryStatusText, sliderValue, storedVolume, toggleOn,
} from '../../../web/src/settings/settings-rules.ts';

test('a stored switch reads by its default: missing is the default, on-by-default switches are off only for "false"', () => {
  const cases: Array<[string | null, boolean, boolean]> = [
    [null, true, true], ['false', true, false], ['true', true, true], ['0', true, true], ['', true, true],
    [null, false, false], ['true', false, true], ['false', false, false], ['yes', false, false], ['1', false, false],
  ];
  for (const [stored, defaultOn, expected] of cases) assert.equal(toggleOn(stored, defaultOn), expected, `${String(stored)} with default ${defaultOn}`);
});

test('volume sliders show the stored fraction in hundredths and store the slider back as a fraction', () => {
  const cases: Array<[string | null, number, number]> = [
    ['0.35', 0.5, 35], [null, 0.5, 50], [null, 0.8, 80], ['1', 0.5, 100], ['0', 0.8, 0], ['loud', 0.5, 50], ['2', 0.5, 100], ['-1', 0.5, 0], ['0.005', 0.5, 1],
  ];
  for (const [stored, fallback, shown] of cases) assert.equal(sliderValue(stored, fallback), shown, `${String(stored)}`);
  assert.equal(storedVolume(80), '0.8');
  assert.equal(storedVolume(0), '0');
  assert.equal(sliderValue(storedVolume(35), 0.5), 35);
});

test('desktop preference keys come from the control id', () => {
  assert.equal(prefKeyOf('pref-start-on-login'), 'jorvo_pref_start_on_login');
  assert.equal(prefKeyOf('pref-force-sdr'), 'jorvo_pref_force_sdr');
});

test('a password change is checked in order before any request', () => {
  const cases: Array<[string, string, string, string | null]> = [
    ['', 'newpassword', 'newpassword', 'Current and new password are required.'],
    ['old', '', '', 'Current and new password are required.'],
    ['old', 'seven77', 'seven77', 'New password must be at least 8 characters.'],
    ['old', 'short', 'other', 'New password must be at least 8 characters.'],
    ['old', 'eight888', 'eight889', 'New passwords do not match.'],
    ['old', 'eight888', 'eight888', null],
  ];
  for (const [current, next, confirm, expected] of cases) assert.equal(passwordProblem(current, next, confirm), expected, `${current}/${next}/${confirm}`);
});

test('an authenticator code is six digits after trimming', () => {
  const cases: Array<[string, string | null]> = [
    ['123456', '123456'], [' 123456 ', '123456'], ['12345', null], ['12345a', null], ['1234567', null], ['', null], ['１２３４５６', null],
  ];
  for (const [text, expected] of cases) assert.equal(authenticatorCode(text), expected, JSON.stringify(text));
});

test('the QR code is taken only as a data:image URL', () => {
  const cases: Array<[unknown, boolean]> = [
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', true],
    ['DATA:IMAGE/PNG;base64,AAAA', true],
    ['https://evil.example/qr.png', false],
    ['javascript:alert(1)', false],
    ['data:text/html;base64,PHNjcmlwdD4=', false],
    ['/uploads/qr.png', false],
    [' data:image/png;base64,AAAA', false],
    [null, false],
    [42, false],
  ];
  for (const [value, ok] of cases) assert.equal(qrImageUrl(value), ok ? value : null, String(value));
});

test('status texts: backup codes left and unused recovery codes', () => {
  assert.equal(backupCountText(8), '8 backup codes remaining');
  assert.equal(backupCountText(undefined), '');
  const recovery: Array<[unknown, string]> = [
    [0, '0 unused recovery codes'], [1, '1 unused recovery code'], [10, '10 unused recovery codes'],
    [undefined, 'No recovery codes generated yet.'], ['3', 'No recovery codes generated yet.'],
  ];
  for (const [remaining, text] of recovery) assert.equal(recoveryStatusText(remaining), text);
  assert.deepEqual(codeList(['A-1', 2, '', 'B-2', null]), ['A-1', 'B-2']);
  assert.deepEqual(codeList('A-1'), []);
});

test('the navigation search keeps an entry whose label or section text holds the query', () => {
  const cases: Array<[string, string, string, boolean]> = [
    ['', 'Two-Factor', 'anything', true],
    ['  ', 'Two-Factor', 'anything', true],
    ['authenticator', 'Two-Factor', 'Protect your account with a TOTP authenticator app', true],
    ['AUTHENTICATOR ', 'Two-Factor', 'authenticator', true],
    ['two', 'Two-Factor', '', true],
    ['zebra', 'Two-Factor', 'authenticator', false],
  ];
  for (const [query, label, text, expected] of cases) assert.equal(navEntryMatches(query, label, text), expected, JSON.stringify(query));
});

test('the badge picker starts on the first shown badge, else None; owned ids are text', () => {
  assert.equal(initialBadge(['gold', 'silver']), 'gold');
  assert.equal(initialBadge([7]), '7');
  assert.equal(initialBadge([]), null);
  assert.equal(initialBadge(undefined), null);
  assert.deepEqual(ownedBadges(['gold', 3, null, {}]), ['gold', '3']);
  assert.deepEqual(ownedBadges(undefined), []);
});
