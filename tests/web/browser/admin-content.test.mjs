// The administrators' content managers and account tools in headless Chromium with a fake shell
// against the test server: an emoji upload reaching another user's picker and messages, a font
// deleted only once confirmed, a refused manager, a ban lifted, an elite bot created and logged
// in, an import from an export file, an account made directly, and every list drawing hostile
// server text as text. Each action's audit entry is listed.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell, withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { gapsBetween } from '../support/layout.mjs';
import { sessionFor, signedInMain } from './signed-in.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const GIF = Buffer.from('R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==', 'base64');
const userNamed = (name) => server.state.users.find((u) => u.username === name);
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);
const actions = () => server.state.auditLog.map((e) => e.action);

beforeEach(() => {
  const admin = userNamed('admin');
  admin.isAdmin = true;
  server.state.auditLog = [];
  server.state.emoji.list = [];
  server.state.fonts = { fonts: [
    { key: 'vibes', label: 'Great Vibes', family: 'Great Vibes', fallback: 'cursive', format: 'truetype', is_system: true, enabled: true, sort_order: 1 },
    { key: 'pacifico', label: 'Pacifico', family: 'Pacifico', fallback: 'cursive', format: 'woff2', is_system: false, enabled: true, sort_order: 2 },
  ] };
  server.state.eliteBots = [];
  server.state.deletedUsers = [];
  server.state.webhooks = [];
  server.state.micGifts = [{ id: 'rose', name: 'Rose', emoji: '🌹', iconUrl: '', cost: 10, enabled: true, isSystem: true, fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5 }];
  server.state.sounds = [{ name: 'chime', url: '/sounds/chime.mp3' }];
  server.state.createAccountSilent = false;
  for (const user of server.state.users) user.banned = false;
});

const signedIn = (shell, name) => signedInMain(server, shell, name);

/** The admin's settings window with the admin panel, and the audit window for the checks at the end. */
async function withAdmin(run) {
  await withFakeShell(browser, server, {}, async (shell) => {
    await shell.context.addInitScript(() => {
      window.__pwnedCalls = [];
      window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
    });
    const main = await signedIn(shell, 'admin');
    await main.click('#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#admin-mod-panel');
    await settings.waitForFunction(() => document.getElementById('open-font-manager-btn')?.offsetParent !== null);
    await run({ shell, main, settings });
  });
}

/** The audit window lists the actions written. */
async function auditListed(shell, main, wanted) {
  await main.click('#home-link-logs');
  const page = await shell.waitFor('the audit window', () => shell.page('auditlogs-self'));
  await page.waitForSelector('#audit-list .audit-row:not(.audit-skeleton)');
  const shown = await page.$$eval('#audit-list .audit-action', (els) => els.map((el) => el.textContent.toLowerCase()));
  for (const action of wanted) {
    const words = action.split('_').join(' ');
    assert.ok(shown.some((text) => text.includes(words.split(' ').at(-1))), `${action} listed in ${JSON.stringify(shown)}`);
  }
}

const notice = (page, text) => page.waitForFunction((t) => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === t), text);

describe('content managers', () => {
  test('an emoji an administrator uploads arrives byte-exact and appears in another user\'s picker and message', async () => {
    const room = { id: 700, code: 'emojiroom', name: 'Emoji', topic: '', is_dm: false, is_private: false, created_by: 1, members: [1, 2] };
    server.state.rooms.push(room);
    const demoShell = await new FakeShell(browser, { baseUrl: server.url }).start();
    try {
      const demo = await demoShell.open(`room-${room.code}`, `/index.html?popout=room&code=${room.code}`, { session: sessionFor(server, 'demo') });
      await demo.waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
      await demo.click(`#room-float-input-${room.code}`);
      await demo.keyboard.type('look :party_cat: here');
      await demo.keyboard.press('Enter');
      await demo.waitForFunction((code) => [...document.querySelectorAll(`#room-float-messages-${code} .message-content`)].some((el) => el.textContent.includes('here')), room.code);

      await withAdmin(async ({ shell, main, settings }) => {
        await settings.click('#open-emoji-manager-btn');
        await settings.waitForSelector('#emoji-modal #custom-emojis-list');
        await settings.setInputFiles('#emoji-bulk-input', { name: 'Party Cat.gif', mimeType: 'image/gif', buffer: GIF });
        await notice(settings, '1 emoji uploaded');
        await settings.waitForSelector('#custom-emojis-list .custom-sound-item[data-name="party_cat"]');
        assert.deepEqual(server.state.uploads.get('/uploads/emojis/party_cat.gif').bytes, GIF);

        await demo.waitForFunction((code) => document.querySelector(`#room-float-messages-${code} .message-content img.custom-emoji[alt=":party_cat:"]`), room.code);
        await demo.click(`#room-float-emoji-btn-${room.code}`);
        await demo.fill(`#room-float-emoji-picker-${room.code} input[type="text"]`, 'party');
        await demo.waitForSelector(`#room-float-emoji-picker-${room.code} img.custom-emoji[alt=":party_cat:"]`);

        // The size goes to the server, and the list is drawn from its answer.
        await settings.click('#custom-emojis-list .custom-sound-item[data-name="party_cat"] [data-size="xl"]');
        await notice(settings, 'Size set to XL');
        assert.equal(server.state.emoji.list[0].size, 'xl');
        // Deleting asks first.
        await settings.click('#custom-emojis-list .emoji-mgr-delete');
        await settings.click('.native-dialog-cancel');
        assert.equal(server.state.emoji.list.length, 1);
        await settings.click('#custom-emojis-list .emoji-mgr-delete');
        await settings.click('.native-dialog-ok');
        await settings.waitForFunction(() => document.getElementById('custom-emojis-list').textContent === 'No custom emojis uploaded');
        assert.deepEqual(actions().filter((a) => a.startsWith('emoji')), ['emoji_delete', 'emoji_upload']);
        await auditListed(shell, main, ['emoji_upload', 'emoji_delete']);
      });
    } finally {
      await demoShell.close();
    }
  });

  test('a font is deleted only once the dialog is confirmed, and kept when it is cancelled; the order moves', async () => {
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#open-font-manager-btn');
      await settings.waitForSelector('#font-modal .font-mgr-row[data-key="pacifico"]');
      assert.equal(await settings.$eval('.font-mgr-row[data-key="vibes"] .font-mgr-delete', (b) => b.disabled), true);
      // A built-in's delete is drawn faint, not like one that can be pressed.
      const looks = await settings.$$eval('.font-mgr-delete', (bs) => bs.map((b) => [b.disabled, Number(getComputedStyle(b).opacity)]));
      assert.ok(looks.some(([off]) => !off) && looks.every(([off, opacity]) => (off ? opacity <= 0.5 : opacity === 1)), JSON.stringify(looks));
      assert.equal(await settings.$eval('.font-mgr-row[data-key="vibes"] .font-mgr-preview', (el) => el.style.fontFamily), '"Great Vibes", cursive');
      await settings.click('.font-mgr-row[data-key="pacifico"] .font-mgr-delete');
      await settings.waitForSelector('.native-dialog', { state: 'visible' });
      assert.equal(server.state.fonts.fonts.length, 2, 'nothing is sent before the answer');
      await settings.click('.native-dialog-cancel');
      await settings.waitForSelector('.native-dialog', { state: 'hidden' });
      assert.equal(server.state.fonts.fonts.length, 2);

      assert.ok(await settings.$eval('.font-mgr-move', (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius) >= 4), 'the order buttons are drawn as the panel\'s');
      await settings.click('.font-mgr-row[data-key="pacifico"] .font-mgr-move[title="Move up"]');
      await settings.waitForFunction(() => document.querySelector('.font-mgr-row')?.dataset.key === 'pacifico');
      assert.deepEqual(server.state.fonts.fonts.map((f) => [f.key, f.sort_order]), [['vibes', 2], ['pacifico', 1]]);

      await settings.click('.font-mgr-row[data-key="pacifico"] .font-mgr-delete');
      await settings.click('.native-dialog-ok');
      await settings.waitForFunction(() => !document.querySelector('.font-mgr-row[data-key="pacifico"]'));
      assert.deepEqual(server.state.fonts.fonts.map((f) => f.key), ['vibes']);
      await auditListed(shell, main, ['font_delete']);
    });
  });

  test('a gift is added, edited with only what changed, and deleted once confirmed', async () => {
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#open-gift-manager-btn');
      await settings.waitForSelector('.gift-mgr-row[data-gift-id="rose"]');
      assert.equal(await settings.textContent('#gift-mgr-count'), '1 gifts · 1 live');
      await settings.fill('#gift-add-name', 'Comet');
      await settings.fill('#gift-add-cost', '250');
      await settings.click('#gift-add-btn');
      await settings.waitForFunction(() => document.getElementById('gift-add-status').textContent === 'Provide an emoji or upload an icon image');
      await settings.fill('#gift-add-emoji', '☄️');
      // A double click adds one gift: the button is busy until the server has answered.
      await press(settings, '#gift-add-btn', { clickCount: 2 });
      await settings.waitForFunction(() => document.getElementById('gift-add-status').textContent === 'Gift added');
      assert.equal(server.log.filter((e) => e.kind === 'http' && e.method === 'POST' && e.path === '/api/admin/gifts').length, 1);
      const comet = server.state.micGifts.find((g) => g.name === 'Comet');
      assert.deepEqual([comet.cost, comet.emoji], [250, '☄️']);
      const row = `.gift-mgr-row[data-gift-id="${comet.id}"]`;
      await settings.waitForSelector(row);
      // A row sets out its icon, name, facts and controls on one line, each apart from the next, as the form does its fields.
      const parts = ['.gift-mgr-icon', '.gift-mgr-name', '.gift-mgr-badge:first-child', '.gift-mgr-badge:last-child', '.gift-mgr-edit', '.gift-mgr-toggle', '.gift-mgr-delete'];
      const rowGaps = await gapsBetween(settings, parts.map((part) => `${row} ${part}`));
      assert.ok(rowGaps.every((gap) => gap >= 4), `the row's parts ${rowGaps} px apart`);
      const formGaps = await gapsBetween(settings, ['#gift-add-name', '#gift-add-cost', '#gift-add-emoji']);
      assert.ok(formGaps.every((gap) => gap >= 4), `the form's fields ${formGaps} px apart`);

      const puts = () => server.log.filter((e) => e.kind === 'http' && e.method === 'PUT' && e.path.startsWith('/api/admin/gifts/')).length;
      await settings.click(`${row} .gift-mgr-edit`);
      const gaps = await gapsBetween(settings, ['.gift-mgr-editor .gift-mgr-preview', '.gift-mgr-editor-actions > :nth-child(2)', '.gift-mgr-editor .gift-mgr-save']);
      assert.ok(gaps.every((gap) => gap >= 4), `Preview, Cancel and Save ${gaps} px apart`);
      await settings.click('.gift-mgr-editor .gift-mgr-save');
      await settings.waitForSelector('.gift-mgr-editor', { state: 'detached' });
      assert.equal(puts(), 0, 'an unchanged edit sends nothing');
      await settings.click(`${row} .gift-mgr-edit`);
      await settings.fill('.gift-mgr-editor [data-field="emoji"]', '');
      await settings.click('.gift-mgr-editor .gift-mgr-save');
      await settings.waitForFunction(() => document.querySelector('.gift-mgr-editor-status').textContent === 'Provide an emoji or upload an icon image');
      // Preview plays the effect as edited, not yet saved, over the manager.
      await settings.fill('.gift-mgr-editor [data-field="emoji"]', '🌠');
      await settings.$eval('.gift-mgr-editor input[type="checkbox"]', (box) => { box.checked = false; });
      await settings.click('.gift-mgr-editor .gift-mgr-preview');
      const fx = await settings.waitForSelector('#gift-modal .mic-gift-fx');
      assert.deepEqual(await fx.evaluate((el) => [el.querySelector('.mic-gift-fx-art').textContent, el.querySelectorAll('.mic-gift-fx-confetti-piece').length,
        el.style.getPropertyValue('--mgfx-scale')]), ['🌠', 0, '1']);
      assert.equal(puts(), 0, 'a preview sends nothing');
      await settings.fill('.gift-mgr-editor [data-field="emoji"]', '☄️');
      await settings.fill('.gift-mgr-editor [data-field="cost"]', '300');
      // The sliders show their values beside their names, and follow a move.
      const shown = () => settings.$$eval('.gift-mgr-editor .gift-mgr-value', (els) => els.map((el) => el.textContent));
      assert.deepEqual(await shown(), ['100%', '5 s']);
      await settings.focus('.gift-mgr-editor input[type="range"]');
      await settings.keyboard.press('ArrowRight');
      assert.deepEqual(await shown(), ['105%', '5 s']);
      await settings.click('.gift-mgr-editor .gift-mgr-save');
      await settings.waitForSelector(`${row} .gift-mgr-badge >> text=🪙 300 QN`);
      assert.equal(puts(), 1);
      assert.deepEqual(['cost', 'fxSize'].map((key) => server.state.micGifts.find((g) => g.id === comet.id)[key]), [300, 105]);

      await settings.fill('#gift-mgr-search', 'zzz');
      await settings.waitForSelector('.gift-mgr-nomatch');
      assert.equal(await settings.textContent('.gift-mgr-nomatch'), 'No gifts match “zzz”');
      await settings.fill('#gift-mgr-search', '');
      await settings.click(`${row} .gift-mgr-delete`);
      await settings.click('.native-dialog-ok');
      await settings.waitForSelector(row, { state: 'detached' });
      assert.deepEqual(server.state.micGifts.map((g) => g.id), ['rose']);
      await auditListed(shell, main, ['gift_create', 'gift_delete']);
    });
  });

  test('the Sounds section\'s Sound Manager only lists and plays, even for staff; the panel\'s manages', async () => {
    server.state.sounds = [{ name: 'chime', url: '/sounds/chime.mp3' }, { name: 'mine', url: '/uploads/sounds/mine.ogg' }];
    await withAdmin(async ({ settings }) => {
      await settings.click('.settings-nav-item[data-target="section-sounds"]');
      await settings.click('#open-sound-manager-user-btn');
      await settings.waitForSelector('#sound-manager-list .custom-sound-item[data-name="mine"]');
      assert.deepEqual(await settings.$$eval('#sound-manager-list .custom-sound-item', (rows) => rows.map((r) => r.querySelectorAll('.sound-play-btn').length)), [1, 1]);
      assert.equal(await settings.$$eval('#sound-manager-list .sound-delete-btn', (b) => b.length), 0);
      assert.equal(await settings.isVisible('#sound-upload-row'), false);
      await settings.click('#sound-manager-modal .admin-tool-close');
      await settings.click('#open-sound-manager-btn');
      await settings.waitForSelector('#sound-manager-list .custom-sound-item[data-name="mine"] .sound-delete-btn');
      assert.equal(await settings.isVisible('#sound-upload-row'), true);
    });
  });

  test('a manager the server refuses shows the server\'s state and its refusal', async () => {
    await withAdmin(async ({ settings }) => {
      userNamed('admin').isAdmin = false;
      await settings.click('#open-font-manager-btn');
      await settings.waitForFunction(() => document.getElementById('font-mgr-list')?.textContent === 'No fonts yet');
      await settings.$eval('#font-modal', (backdrop) => backdrop.click());
      await settings.waitForSelector('#font-modal', { state: 'detached' });
      await settings.click('#open-sound-manager-btn');
      await settings.waitForSelector('#sound-manager-list .custom-sound-item');
      assert.equal(await settings.$$eval('#sound-manager-list .sound-delete-btn', (b) => b.length), 0, 'a sound outside /uploads/ has no delete');
      await settings.setInputFiles('#sound-upload-input', { name: 'ding.ogg', mimeType: 'audio/ogg', buffer: Buffer.from('OggS') });
      await settings.click('#sound-upload-btn');
      await settings.waitForFunction(() => document.getElementById('sound-upload-status').textContent === 'Not allowed.');
      assert.equal(server.state.sounds.length, 1);
    });
  });
});

describe('bans, bots and import', () => {
  test('a ban is lifted from the list, which then asks again', async () => {
    const demo = userNamed('demo');
    Object.assign(demo, { banned: true, banReason: '', bannedAt: '2026-01-02 10:00' });
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#view-bans-btn');
      await settings.waitForSelector('#bans-list .aml-member-row');
      assert.deepEqual(await settings.$$eval('#bans-list .aml-member-row span', (els) => els.map((el) => el.textContent)), ['demo', 'No reason given', '2026-01-02 10:00']);
      await settings.click('#bans-list .aml-btn-unban');
      await settings.waitForFunction(() => document.getElementById('bans-list').textContent === 'No banned users.');
      assert.deepEqual(sent('unban-user'), [{ userId: demo.id }]);
      assert.equal(sent('get-bans').length, 2);
      await auditListed(shell, main, ['unban_user']);
    });
  });

  test('an elite bot is created from a count of 0, logged in, and deleted', async () => {
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#open-elite-bots-btn');
      await settings.waitForFunction(() => document.getElementById('elite-bots-list')?.textContent === 'No elite bots yet.');
      assert.deepEqual(await settings.$$eval('#elite-bot-role-select option', (o) => o.map((x) => x.textContent)).then((l) => l[0]), 'Default role');
      await settings.fill('#elite-bot-count-input', '0');
      await settings.click('#elite-bot-create-btn');
      await notice(settings, 'Created 1 bot(s).');
      await settings.waitForSelector('#elite-bots-list .elite-bot-row');
      assert.equal(await settings.textContent('#elite-bots-count'), '(1/20)');
      await settings.click('#elite-bot-login-btn');
      await settings.waitForSelector('#elite-bots-list .elite-bot-online');
      assert.equal(server.state.eliteBots[0].online, true);
      await settings.click('#elite-bot-assign-btn');
      await notice(settings, 'Select a room and at least one bot.');
      await settings.check('.elite-bot-check');
      await settings.selectOption('#elite-bot-room-select', 'lobby');
      await settings.click('#elite-bot-assign-btn');
      await notice(settings, 'Assigned bots to room.');
      assert.equal(server.state.eliteBots[0].roomCode, 'lobby');
      await auditListed(shell, main, ['elite_bots_create', 'elite_bots_login']);
    });
  });

  test('an import from a small export file lands its rooms', async () => {
    const exported = { channels: [
      { id: '111', name: 'general', messages: [{ author: 'ann', content: 'hi' }, { author: 'bob', content: 'yo' }] },
      { id: '222', name: 'random', messages: [{ author: 'ann', content: 'x' }] },
      { id: '333', name: 'skip-me', messages: [] },
    ] };
    const before = server.state.rooms.length;
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#open-import-btn');
      await settings.click('#import-main-btn');
      await settings.waitForFunction(() => document.getElementById('import-status').textContent === 'Select at least one channel.');
      await settings.setInputFiles('#import-file-input', { name: 'export.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(exported)) });
      await settings.click('#import-upload-btn');
      await settings.waitForFunction(() => document.getElementById('import-status').textContent === '3 messages found across 3 channel(s).');
      assert.deepEqual(await settings.$$eval('.import-ch-row', (rows) => rows.map((r) => r.textContent)), ['#general (2 msgs)', '#random (1 msgs)', '#skip-me (0 msgs)']);
      await settings.uncheck('.import-ch-check[value="333"]');
      await settings.click('#import-main-btn');
      await settings.waitForFunction(() => document.getElementById('import-status').textContent === 'Import complete: 2 channel(s), 3 message(s).');
      assert.deepEqual(server.state.rooms.slice(before).map((r) => r.name), ['general', 'random']);
      assert.equal(server.state.messages.get('imported-general').length, 2);
      assert.ok(sent('get-channels').length >= 1);
      await auditListed(shell, main, ['discord_import']);
    });
  });

  test('a bot token goes only in request bodies and is gone when the dialog closes', async () => {
    const token = 'secret-bot-token-123';
    server.state.importService = { [token]: {
      user: { username: 'ImportBot' }, guilds: [{ id: 'g1', name: 'Old Place' }],
      channels: { g1: [{ id: 'c1', name: 'lounge', topic: 't', category: null }] }, messages: { c1: [{ author: 'x', content: 'm' }] },
    } };
    await withAdmin(async ({ settings }) => {
      await settings.click('#open-import-btn');
      await settings.click('#import-tab-token');
      await settings.fill('#import-token-input', token);
      await settings.click('#import-connect-btn');
      await settings.waitForSelector('.import-guild-row');
      assert.equal(await settings.textContent('#import-status'), 'Connected as ImportBot. Choose a server:');
      await settings.click('.import-guild-row');
      await settings.waitForSelector('.import-discord-ch-check');
      await settings.click('#import-main-btn');
      await settings.waitForFunction(() => document.getElementById('import-status').textContent === '1 messages ready across 1 channel(s). Click Import to finish.');
      const requests = server.log.filter((e) => e.kind === 'http');
      assert.ok(requests.every((e) => !JSON.stringify(e.query).includes(token) && !e.path.includes(token)));
      assert.equal(requests.filter((e) => e.body.includes(token)).length, 3);
      const stored = await settings.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
      assert.ok(!stored.includes(token));
      await settings.click('#discord-import-modal .admin-tool-close');
      await settings.click('#open-import-btn');
      assert.equal(await settings.inputValue('#import-token-input'), '');
    });
  });

  test('an account made directly: availability for the name typed now, the server\'s refusal under its field, Create again after 8 s without an answer', async () => {
    await withAdmin(async ({ shell, main, settings }) => {
      await settings.click('#open-create-account-btn');
      assert.equal(await settings.$eval('#create-account-submit', (b) => b.disabled), true);
      await settings.fill('#create-account-username', 'demo');
      await settings.waitForFunction(() => document.querySelector('#create-account-username')?.classList.contains('is-bad'));
      await settings.fill('#create-account-username', 'New Person!');
      await settings.fill('#create-account-password', 'longenough');
      await settings.waitForFunction(() => !document.getElementById('create-account-submit').disabled);
      server.state.createAccountSilent = true;
      await settings.click('#create-account-submit');
      assert.equal(await settings.$eval('#create-account-submit', (b) => b.disabled), true);
      await settings.waitForFunction(() => !document.getElementById('create-account-submit').disabled, null, { timeout: 12_000 });
      server.state.createAccountSilent = false;
      await settings.click('#create-account-submit');
      await notice(settings, 'Account created.');
      await settings.waitForSelector('#create-account-modal', { state: 'detached' });
      assert.equal(userNamed('New Person!').password, 'longenough');
      const stored = await settings.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
      assert.ok(!stored.includes('longenough'));
      await auditListed(shell, main, ['create_account']);
    });
  });
});

test('every admin list shows hostile server text as text', async () => {
  const hostile = HOSTILE_STRINGS.slice(0, 9);
  const h = (i) => hostile[i % hostile.length];
  server.state.emoji.list = [{ name: 'evil', code: h(0), url: '/uploads/x.png', size: 'm', category: h(1) }];
  server.state.fonts = { fonts: [{ key: 'bad', label: h(2), family: h(3), fallback: h(4), format: h(5), enabled: true, sort_order: 1 }] };
  server.state.sounds = [{ name: h(6), url: '/uploads/sounds/x' }];
  server.state.micGifts = [{ id: 'g"x', name: h(3), emoji: h(4), iconUrl: '', cost: 5, enabled: true, isSystem: false, fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5 }];
  server.state.webhooks = [{ id: 1, name: h(7), is_active: false, channel_name: h(8) }];
  const demo = userNamed('demo');
  Object.assign(demo, { banned: true, banReason: h(1), bannedAt: h(2) });
  server.state.deletedUsers = [{ username: h(3), display_name: '', reason: h(4), deleted_at: h(5) }];
  server.state.eliteBots = [{ id: 99, username: h(6), displayName: '', online: true, roomCode: h(7) }];
  await withAdmin(async ({ settings }) => {
    const open = async (button, selector) => {
      await settings.$$eval('.admin-tool-close', (buttons) => buttons.forEach((b) => b.click()));
      await settings.click(button);
      await settings.waitForSelector(selector);
    };
    await open('#open-emoji-manager-btn', '.custom-sound-item[data-name="evil"]');
    assert.equal(await settings.textContent('.emoji-mgr-code'), h(0));
    await open('#open-font-manager-btn', '.font-mgr-row');
    assert.equal(await settings.inputValue('.font-mgr-label'), h(2));
    assert.ok(await settings.$eval('.font-mgr-label', (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius) >= 4), 'the label field is drawn as the panel\'s fields');
    assert.equal(await settings.$eval('.font-mgr-preview', (el) => el.style.fontFamily), '');
    await open('#open-sound-manager-btn', '#sound-manager-list .custom-sound-item');
    assert.equal(await settings.textContent('.custom-sound-name'), h(6));
    await open('#open-gift-manager-btn', '.gift-mgr-row');
    assert.deepEqual([await settings.inputValue('.gift-mgr-name'), await settings.textContent('.gift-mgr-icon')], [h(3), h(4)]);
    await settings.fill('#gift-mgr-search', h(5));
    assert.equal(await settings.textContent('.gift-mgr-nomatch'), `No gifts match “${h(5).trim()}”`);
    await open('#open-bot-editor-btn', '#webhook-list .webhook-row');
    assert.equal(await settings.textContent('#webhook-list .webhook-name'), h(7));
    assert.equal(await settings.textContent('#webhooks-list .webhook-room'), `#${h(8)}`);
    await open('#view-bans-btn', '#bans-list .aml-member-row');
    assert.equal(await settings.textContent('#bans-list .aml-member-meta'), h(1));
    await open('#view-deleted-users-btn', '#deleted-users-list .aml-member-row');
    assert.equal(await settings.textContent('#deleted-users-list .aml-member-name'), h(3));
    await open('#open-elite-bots-btn', '#elite-bots-list .elite-bot-row');
    assert.equal(await settings.textContent('#elite-bots-list .aml-member-name'), h(6));
    await open('#open-import-btn', '#import-file-input');
    await settings.setInputFiles('#import-file-input', { name: 'e.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ channels: [{ id: '1', name: h(0), messages: [] }] })) });
    await settings.click('#import-upload-btn');
    await settings.waitForSelector('.import-ch-row');
    assert.equal(await settings.textContent('.import-ch-row'), `#${h(0)} (0 msgs)`);
    assert.deepEqual(await settings.evaluate(() => window.__pwnedCalls), []);
  });
});
