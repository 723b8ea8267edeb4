import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  ADMIN_ONLY_SECTIONS, adminVisibility, buildAdminForm, changedSettings, confirmed, downloadUrlAccepted, readField, SAVE_ROWS, saveOutcome,
} from '../../../web/src/admin/admin-rules.ts';
import { settingText, switchOn } from '../../../web/src/session/server-settings.ts';
import { serverPageUrl, withoutFragment } from '../../../web/src/session/server-pages.ts';
import type { User } from '../../../web/src/net/records.ts';

test('switches read as the server means them: on unless "false", or on only when "true"', () => {
  const cases: Array<[string, unknown, boolean]> = [
    ['dark_theme_enabled', undefined, true],
    ['dark_theme_enabled', 'false', false],
    ['dark_theme_enabled', 'yes', true],
    ['dm_auto_popup', undefined, true],
    ['referral_enabled', undefined, true],
    ['referral_enabled', '', true],
    ['referral_enabled', 'false', false],
    ['services_enabled', undefined, false],
    ['services_enabled', 'TRUE', false],
    ['services_enabled', 'true', true],
    ['remote_control_enabled', 'yes', false],
    ['tunnel_enabled', true, true],
    ['gatekeeper_enabled', null, false],
    ['unknown_switch', undefined, false],
  ];
  for (const [key, value, on] of cases) assert.equal(switchOn(value === undefined ? {} : { [key]: value }, key), on, `${key}=${String(value)}`);
});

test('settings fall back to the client\'s defaults', () => {
  const cases: Array<[string, string]> = [
    ['server_name', 'VelmORIN'], ['member_visibility', 'online'], ['max_upload_mb', '25'], ['max_sound_kb', '1024'],
    ['max_emoji_kb', '256'], ['max_poll_options', '10'], ['tunnel_provider', 'localtunnel'], ['qn_conversion_rate', '1'],
    ['points_per_hour', '0'], ['referral_reward_qn', '1000'], ['referral_batch_size', '10'], ['referral_active_days', '14'],
    ['cleanup_max_age_days', '0'], ['server_code', ''], ['dark_theme_enabled', 'true'], ['username_prefix_enabled', 'false'],
  ];
  for (const [key, value] of cases) assert.equal(settingText({}, key), value, key);
  assert.equal(settingText({ max_upload_mb: 50 }, 'max_upload_mb'), '50');
});

test('the form compares switches as their checkboxes read them', () => {
  const form = buildAdminForm({ referral_enabled: 'yes', server_name: 'Home' });
  assert.equal(form.referral_enabled, 'true');
  assert.equal(form.server_name, 'Home');
  assert.equal(form.whitelist_enabled, 'false');
  assert.deepEqual(changedSettings(form, [['referral_enabled', 'true'], ['server_name', 'Home'], ['max_upload_mb', '30']]), [['max_upload_mb', '30']]);
  assert.deepEqual(changedSettings({}, [['server_title', '']]), []);
});

test('fields as Save reads them: clamps hold the integer part between the bounds; empty falls back to the default', () => {
  const row = (id: string) => SAVE_ROWS.find((r) => r.id === id)!.field;
  const cases: Array<[string, string | boolean, string]> = [
    ['max-upload-mb', '', '25'],
    ['max-upload-mb', 'abc', '25'],
    ['max-upload-mb', '0', '1'],
    ['max-upload-mb', '99999', '2048'],
    ['max-upload-mb', '12.9', '12'],
    ['max-upload-mb', ' 40 ', '40'],
    ['max-poll-options', '1', '2'],
    ['max-sound-kb', '', '1024'],
    ['cleanup-max-age', '-5', '0'],
    ['cleanup-max-size', '', '0'],
    ['server-name-input', '   ', 'VelmORIN'],
    ['server-name-input', '  Cove  ', 'Cove'],
    ['member-visibility-select', '', 'online'],
    ['qn-conversion-rate', '', '1'],
    ['referral-reward-qn', '', '1000'],
    ['cleanup-enabled', true, 'true'],
    ['cleanup-enabled', false, 'false'],
  ];
  for (const [id, raw, value] of cases) assert.equal(readField(row(id), raw), value, `${id} ${JSON.stringify(raw)}`);
});

test('a Save succeeds only when every answer confirms; {ok: false} is a failure', () => {
  const cases: Array<[Parameters<typeof saveOutcome>[0], ReturnType<typeof saveOutcome>]> = [
    [[], { ok: true, message: 'No changes to save.', kind: 'info' }],
    [[{ success: true }, { ok: true }], { ok: true, message: 'Settings saved.', kind: 'success' }],
    [[{ success: true }, { ok: false }], { ok: false, message: 'Some settings failed to save.', kind: 'error' }],
    [[{ success: false, error: 'Nope.' }, { success: false, error: 'No response from server' }], { ok: false, message: 'Nope. No response from server', kind: 'error' }],
    [[null], { ok: false, message: 'Some settings failed to save.', kind: 'error' }],
  ];
  for (const [answers, outcome] of cases) assert.deepEqual(saveOutcome(answers), outcome, JSON.stringify(answers));
  assert.equal(confirmed({ success: true, ok: false }), false);
});

test('the desktop app\'s download URL is accepted only as https', () => {
  const cases: Array<[string, boolean]> = [
    ['', true], ['https://dl.example/Velmorin.dmg', true], ['http://dl.example/Velmorin.dmg', false],
    ['javascript:alert(1)', false], ['dl.example/Velmorin.dmg', false], ['ftp://dl.example/x', false],
  ];
  for (const [url, ok] of cases) assert.equal(downloadUrlAccepted(url), ok, url);
});

test('section visibility per kind of staff', () => {
  const admin: User = { id: 1, username: 'a', isAdmin: true };
  const developer: User = { id: 2, username: 'd', isDev: true };
  const emojiManager: User = { id: 3, username: 'e', permissions: ['manage_emojis'] };
  const member: User = { id: 4, username: 'm' };
  const sections = ['section-branding', 'section-members', 'section-cleanup', 'section-gatekeeper', 'section-whitelist', 'section-emojis', 'section-force-update'];
  const seen = (user: User) => sections.filter((id) => adminVisibility(user).section(id));
  assert.deepEqual(seen(admin), sections);
  assert.deepEqual(seen(developer), ['section-members', 'section-whitelist', 'section-emojis']);
  assert.deepEqual(seen(emojiManager), ['section-emojis']);
  assert.deepEqual(seen(member), []);
  for (const id of ADMIN_ONLY_SECTIONS) assert.equal(adminVisibility(developer).section(id), false, id);
  const cases: Array<[User | null, boolean, boolean, string]> = [
    [admin, true, true, 'Admin'],
    [developer, true, true, 'Admin'],
    [emojiManager, true, false, 'Custom Emojis'],
    [member, false, false, 'Admin'],
    [null, false, false, 'Admin'],
  ];
  for (const [user, panel, saveBar, title] of cases) {
    const view = adminVisibility(user);
    assert.deepEqual([view.panelShown, view.saveBarShown, view.title], [panel, saveBar, title], user?.username ?? 'nobody');
  }
});

test('server pages carry the encoded session token in their fragment; notices show them without it', () => {
  const url = serverPageUrl('https://chat.example', '/Reports', 't 1/+&#');
  assert.equal(url, 'https://chat.example/Reports#token=t%201%2F%2B%26%23');
  assert.equal(withoutFragment(url), 'https://chat.example/Reports');
});
