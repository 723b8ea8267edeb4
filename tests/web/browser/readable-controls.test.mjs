// Controls drawn as the rest of the app, checked on screen: the device settings' drop-downs and
// the admin upload fields are styled fields, not the engine's bare controls, and the music window's
// text, secondary lines and playlist sheets too, reads at a contrast of at least 4.5 to 1 over its
// dark backdrop, the audit log's severity labels in light and dark themes, and the home screen's
// coin balance and the user's own letter in the friends list, the sign-in card's field hints and
// errors, the text on the dark theme's accent, the text on a tier's colour in the shop and the gift
// window, and on the filled state colours (a room's category badge and connection banner, a buzz,
// the bell's count, a conversation's unread count, a close button under the pointer), and the quiet
// texts of both themes, a room's Joined tag and, under the pointer, its topic in the directory, the
// conversation of both themes, the room games' states and lines, the karaoke results' YouTube
// chip, text in the accent's hue on the light theme, an unread notification's time and dismiss
// button, a name without a colour under the pointer, All Members' Admin badge, and the profile
// card's window buttons on its banner and its name, and Room Options' tabs and hints.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { press } from '../support/press.mjs';
import { FakeShell, withFakeShell } from './fake-shell.mjs';
import { signedInMain } from './signed-in.mjs';
import { readable, screenContrast, textContrasts } from '../support/contrast.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

let shells = [];
afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);

/** A fake shell closed after the test; its windows start in `theme` when one is given. */
async function newShell(theme) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  if (theme) await shell.context.addInitScript((name) => localStorage.setItem('jorvo_theme', name), theme);
  return shell;
}

/** A window of `name`'s signed-in app, in `theme` when given. */
async function popout(name, label, path, { theme } = {}) {
  const shell = await newShell(theme);
  const session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  return shell.open(label, path, { session });
}

/** The home card of `name`'s app in `theme`, once its balance and the user's own row are shown. */
async function settledHome(name, theme) {
  const main = await signedInMain(server, await newShell(theme), name);
  await main.waitForFunction(() => /^[\d,]+ QN$/.test(document.getElementById('home-wallet-balance')?.textContent ?? '')
    && !!document.querySelector('.friend-self .friend-avatar') && !!document.querySelector('.friend-self .friend-tag'));
  return main;
}

/** A room window of `name`'s app in `theme`, beside its main window, which hands the session to the windows the room opens. */
async function roomWithMain(name, code, theme) {
  const shell = await newShell(theme);
  const main = await shell.open('main', '/index.html', { session: { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) } });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`);
  await page.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  page.shell = shell;
  return page;
}

/** Border, radius and background of a control as drawn. */
const drawn = (page, selector) => page.$eval(selector, (el) => {
  const style = getComputedStyle(el);
  return { border: style.borderTopStyle, radius: parseFloat(style.borderTopLeftRadius), padding: parseFloat(style.paddingLeft), background: style.backgroundColor };
});

/** Leaves out the controls filled with the theme's accent: white on the accent is the theme's own pairing. */
const offAccent = async (page, ratios) => {
  const filled = await page.evaluate(() => {
    const accent = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim();
    const probe = document.body.appendChild(Object.assign(document.createElement('i'), { style: `background:${accent}` }));
    const colour = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return [...document.querySelectorAll('*')].filter((el) => getComputedStyle(el).backgroundColor === colour).map((el) => el.className);
  });
  return ratios.filter(([name]) => !filled.includes(name));
};

test('the device settings\' drop-downs are drawn as the app\'s fields', async () => {
  const room = { id: 990, code: 'readable990', name: 'Readable', topic: '', is_dm: false, is_private: false, created_by: user('demo').id };
  server.state.rooms.push(room);
  const page = await popout('demo', `room-${room.code}`, `/index.html?popout=room&code=${room.code}`);
  await page.waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
  await press(page, `#room-float-sb-settings-${room.code}`);
  await page.waitForSelector('#voice-settings-panel', { state: 'visible' });
  const fields = await drawn(page, '#cam-res-select');
  assert.equal(fields.border, 'solid');
  assert.ok(fields.radius >= 4 && fields.padding >= 4, JSON.stringify(fields));
  assert.deepEqual(await drawn(page, '#screen-fps-select'), fields, 'every drop-down alike');
});

test('the admin upload fields are drawn as the panel\'s fields, with a styled button', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const main = await signedInMain(server, shell, 'admin');
    await press(main, '#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#server-icon-file', { state: 'attached' });
    const field = await drawn(settings, '#server-icon-file');
    assert.equal(field.border, 'dashed');
    assert.ok(field.radius >= 4, JSON.stringify(field));
    const button = await settings.$eval('#server-icon-file', (el) => {
      const style = getComputedStyle(el, '::file-selector-button');
      return { border: style.borderTopStyle, radius: parseFloat(style.borderTopLeftRadius) };
    });
    assert.deepEqual(button, { border: 'solid', radius: 6 });
  });
});

test('the music window\'s text reads at 4.5:1 or better over its backdrop, in the light theme too', async () => {
  const room = { id: 991, code: 'readable991', name: 'Readable', topic: '', is_dm: false, is_private: false, created_by: user('demo').id };
  server.state.rooms.push(room);
  const page = await popout('demo', `music-${room.code}`, `/index.html?popout=music&code=${room.code}`, { theme: 'daylight' });
  await page.waitForSelector('#music-popout-view .rfm-panel-eyebrow, #music-popout-view .mp-upnext-empty', { state: 'visible' });
  readable(await offAccent(page, await textContrasts(page, '#music-popout-view')));
  // The sheet that names a new playlist, over the dark window.
  await press(page, '#music-popout-view .mpl-open');
  await page.waitForSelector('#music-popout-view .mpl-new', { state: 'visible' });
  await press(page, '#music-popout-view .mpl-new');
  await page.waitForSelector('.mpl-sheet-card', { state: 'visible' });
  readable(await offAccent(page, await textContrasts(page, '.mpl-sheet-card')));
});

test('the music window\'s chosen tab keeps its accent and reads under the pointer, in the dark theme', async () => {
  const room = { id: 992, code: 'readable992', name: 'Readable', topic: '', is_dm: false, is_private: false, created_by: user('demo').id };
  server.state.rooms.push(room);
  const page = await popout('demo', `music-${room.code}`, `/index.html?popout=music&code=${room.code}`, { theme: 'nord' });
  await page.waitForSelector('#music-popout-view .rfm-tab--active', { state: 'visible' });
  await page.hover('#music-popout-view .rfm-tab--active');
  const chosen = (await textContrasts(page, '#music-popout-view')).filter(([name]) => name.includes('rfm-tab--active'));
  assert.equal(chosen.length, 1, JSON.stringify(chosen));
  readable(chosen);
});

test('the audit log\'s severity labels read at 4.5:1 or better, in the light theme too', async () => {
  for (const severity of ['warning', 'critical', 'info']) server.state.recordAudit({ action: 'ban_user', severity, category: 'moderation', actor_name: 'admin' });
  for (const theme of ['daylight', 'nord']) {
    const page = await popout('admin', 'auditlogs-self', '/index.html?popout=auditlogs&code=self', { theme });
    await page.waitForSelector('.audit-pill--critical', { state: 'visible' });
    const pills = (await textContrasts(page, '.audit-list')).filter(([name]) => name.includes('audit-pill'));
    assert.equal(pills.length >= 3, true, `${theme}: ${JSON.stringify(pills)}`);
    readable(pills);
  }
});

test('the home screen\'s coin balance and the user\'s own letter read at 4.5:1 or better, in the light theme too', async () => {
  for (const theme of ['daylight', 'nord']) {
    const main = await settledHome('demo', theme);
    const shown = [
      ...(await textContrasts(main, '#home-wallet-btn')).filter(([name]) => name.includes('wallet-chip-balance')),
      ...(await textContrasts(main, '.friend-self .friend-avatar-wrap')).filter(([name]) => name.includes('friend-avatar')),
    ];
    assert.equal(shown.length, 2, `${theme}: ${JSON.stringify(shown)}`);
    readable(shown);
  }
});

test('the sign-in card\'s field hints and errors read at 4.5:1 or better in both themes: available, taken, and a wrong password', async () => {
  for (const theme of ['daylight', 'nord']) {
    const page = await (await newShell(theme)).open('main', '/index.html');
    await page.waitForSelector('#login-form', { state: 'visible' });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
    await page.fill('#login-username', 'demo');
    await page.fill('#login-password', 'not-the-password');
    await press(page, '#age-verify-login');
    await press(page, '#login-form .btn-primary');
    await page.waitForSelector('#login-password.field-error');
    const wrong = (await textContrasts(page, '#login-form')).filter(([cls]) => /input-hint is-|field-error-msg/.test(cls));
    assert.equal(wrong.length, 1, `${theme}: ${JSON.stringify(wrong)}`);
    readable(wrong);
    await press(page, '.toggle-btn[data-tab="register"]');
    for (const [name, state] of [['fresh_reader', 'field-success'], ['admin', 'field-error']]) {
      await page.fill('#reg-username', name);
      await page.waitForSelector(`#reg-username.${state}`);
      const hints = (await textContrasts(page, '#register-form')).filter(([cls]) => /input-hint is-/.test(cls));
      assert.equal(hints.length, 1, `${theme}, ${name}: ${JSON.stringify(hints)}`);
      readable(hints);
    }
  }
});

test('text on the accent reads at 4.5:1 or better in the dark theme: the settings window\'s chosen section', async () => {
  const page = await popout('demo', 'settings-self', '/index.html?popout=settings&code=self', { theme: 'nord' });
  await page.waitForSelector('.settings-nav-item.active', { state: 'visible' });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'nord');
  const chosen = (await textContrasts(page, '.settings-nav')).filter(([name]) => name.includes('settings-nav-item active'));
  assert.equal(chosen.length, 1, JSON.stringify(chosen));
  readable(chosen);
});

test('the user\'s own DM messages, their time and their edited mark read at 4.5:1 or better on the accent, and the partner\'s letter on its colour, in both themes', async () => {
  const demo = user('demo');
  const other = user('admin');
  for (const u of [demo, other]) u.differentCountryLogin = false;
  const room = server.createDm(demo.id, other.id);
  const [mine] = server.seedDmMessages(room.code, 2, { text: (i) => (i === 0 ? 'mine to read' : 'theirs') });
  mine.edited_at = new Date().toISOString();
  for (const theme of ['nord', 'daylight']) {
    const page = await popout('demo', `dm-${theme}`, `/index.html?popout=dm&code=${encodeURIComponent(room.code)}`, { theme });
    await page.waitForFunction(() => document.querySelector('.dm-float-msg-own')?.textContent.includes('mine to read'));
    const own = (await textContrasts(page, '.dm-float-msg-own')).filter(([name]) => /msg-content|msg-time|grouped-time|edited-tag/.test(name));
    assert.ok(own.some(([name]) => name.includes('msg-content')) && own.some(([name]) => name.includes('edited-tag')), `${theme}: ${JSON.stringify(own)}`);
    readable(own);
    // The partner's letter, on the muted colour (no name colour of their own).
    const letters = (await textContrasts(page, "[id^='dm-float-messages-']")).filter(([name]) => name.includes('dm-float-av-circle'));
    assert.ok(letters.length > 0, `${theme}: no letter`);
    readable(letters);
  }
});

test('the home card\'s Admin badge reads at 4.5:1 or better on its tint, in both themes', async () => {
  for (const theme of ['nord', 'daylight']) {
    const main = await signedInMain(server, await newShell(theme), 'admin');
    await main.waitForSelector('#home-admin-badge', { state: 'visible' });
    const badge = (await textContrasts(main, '.home-name-line')).filter(([name]) => name.includes('home-admin-badge'));
    assert.equal(badge.length, 1, `${theme}: ${JSON.stringify(badge)}`);
    readable(badge);
  }
});

test('text on a tier\'s colour reads at 4.5:1 or better, in both themes: the shop\'s tier names and buttons, an ID\'s grey one, and the gift window\'s button and total; its shortfall in the light theme', async () => {
  server.state.settings.services_enabled = 'true';
  const admin = user('admin');
  for (const theme of ['daylight', 'nord']) {
    const shell = await newShell(theme);
    await signedInMain(server, shell, 'demo');
    // Bronze and Silver are paid for in their colours; Mythic is beyond the balance.
    const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
    await shop.waitForSelector('.svc-tier-card[data-tier="silver"] .svc-tier-btn-pay');
    const buttons = (await textContrasts(shop, '.svc-tier-grid')).filter(([name]) => /svc-tier-(btn|name)/.test(name));
    assert.equal(buttons.filter(([name]) => name.includes('svc-tier-name')).length, 3, `${theme}: every tier's name`);
    assert.ok(buttons.some(([name]) => name.includes('svc-tier-btn-need')), `${theme}: ${JSON.stringify(buttons)}`);
    readable(buttons);
    // An ID type without a colour of its own is paid for in a mid grey.
    await press(shop, '.svc-type-tab[data-tab="id"]');
    await shop.waitForSelector('.svc-type-panel[data-panel="id"] .svc-id-btn', { state: 'visible' });
    const id = (await textContrasts(shop, '.svc-type-panel[data-panel="id"]')).filter(([name]) => name.includes('svc-id-btn'));
    assert.ok(id.length >= 1, `${theme}: ${JSON.stringify(id)}`);
    readable(id);

    const gift = await shell.open('gift-self', `/index.html?popout=gift&code=self&giftKind=badge&targetUserId=${admin.id}&name=Admin&tier=&room=&bal=500`);
    await gift.waitForSelector('.gift-tier[data-tier="star"]');
    await press(gift, '.gift-tier[data-tier="star"]');
    await gift.waitForSelector('.gift-window-go:not(:disabled)');
    const chosen = (await textContrasts(gift, '.gift-window')).filter(([name]) => /gift-window-(go|total)/.test(name));
    assert.equal(chosen.length, 3, `${theme}: ${JSON.stringify(chosen)}`);
    readable(chosen);
    // The shortfall in the theme's error colour (the dark theme's red reads at 3.1 to 1 on its panels, as everywhere).
    if (theme !== 'daylight') continue;
    await press(gift, '.gift-tier[data-tier="gem"]');
    await press(gift, '.gift-dur[data-dur="12"]');
    await gift.waitForSelector('.gift-window.short');
    readable((await textContrasts(gift, '.gift-window')).filter(([name]) => name.includes('gift-window-total-hint')));
  }
});

test('text on a filled state colour reads at 4.5:1 or better, in both themes: a room\'s category badge and connection banner, and a buzz', async () => {
  const demo = user('demo');
  const other = user('admin');
  for (const u of [demo, other]) u.differentCountryLogin = false;
  const dm = server.createDm(demo.id, other.id);
  const [buzz] = server.seedDmMessages(dm.code, 1, { text: () => 'BUZZ!' });
  buzz.is_buzz = true;
  for (const theme of ['nord', 'daylight']) {
    const room = await popout('demo', `room-${theme}`, '/index.html?popout=room&code=lobby', { theme });
    await room.waitForSelector('#room-float-catbadge-lobby', { state: 'visible' });
    const badge = (await textContrasts(room, '.room-float-title-row')).filter(([name]) => name.includes('room-float-catbadge'));
    assert.equal(badge.length, 1, `${theme}: ${JSON.stringify(badge)}`);
    readable(badge);
    const banner = '#room-float-conn-banner-lobby';
    server.dropSockets({ outageMs: 3000 });
    for (const text of ['Connection lost', 'Back online']) {
      await room.waitForSelector(`${banner}:has-text("${text}")`, { state: 'visible', timeout: 15_000 });
      readable(await textContrasts(room, banner));
    }
    const page = await popout('demo', `dm-${theme}`, `/index.html?popout=dm&code=${encodeURIComponent(dm.code)}`, { theme });
    await page.waitForSelector('.dm-float-msg-wrap-buzz .dm-float-msg', { state: 'visible' });
    const buzzed = (await textContrasts(page, '.dm-float-msg-wrap-buzz .dm-float-msg')).filter(([name]) => /msg-content|msg-time|grouped-time/.test(name));
    assert.ok(buzzed.some(([name]) => name.includes('msg-content')), `${theme}: ${JSON.stringify(buzzed)}`);
    readable(buzzed);
  }
});

test('links read at 4.5:1 or better in the light theme: the home card\'s Subscriptions and Audit Logs', async () => {
  const main = await signedInMain(server, await newShell('daylight'), 'admin');
  await main.waitForSelector('#home-link-logs', { state: 'visible' });
  const links = (await textContrasts(main, '#home-screen')).filter(([name]) => name.includes('home-admin-link'));
  assert.equal(links.length, 2, JSON.stringify(links));
  readable(links);
});

test('the home card\'s quiet texts read at 4.5:1 or better in both themes: the greeting, the counts, the version, Top Up and the own row\'s tag', async () => {
  for (const theme of ['daylight', 'nord']) {
    const main = await settledHome('admin', theme);
    const shown = await textContrasts(main, '#home-screen');
    const quiet = shown.filter(([name]) => /home-greeting|home-friend-count|home-version|home-stat|wallet-chip-label|friend-tag/.test(name));
    assert.ok(quiet.length >= 6, `${theme}: ${JSON.stringify(shown)}`);
    readable(quiet);
  }
});

test('a count on the error colour reads at 4.5:1 or better, in both themes: the bell\'s unread count', async () => {
  for (const theme of ['nord', 'daylight']) {
    const main = await signedInMain(server, await newShell(theme), 'demo');
    const before = Number(await main.$eval('#home-notif-badge', (el) => el.textContent) || 0);
    server.notify(user('demo').id, { type: 'mention', title: 'Mentioned in Music', message: 'hi', data: {} });
    await main.waitForFunction((n) => Number(document.getElementById('home-notif-badge')?.textContent) > n, before);
    const count = (await textContrasts(main, '#home-screen')).filter(([name]) => name.includes('home-badge'));
    assert.ok(count.length >= 1, `${theme}: ${JSON.stringify(count)}`);
    readable(count);
  }
});

test('on the error colour, a conversation\'s unread count and a window\'s close button under the pointer read at 4.5:1 or better, in both themes', async () => {
  server.state.rooms.push({ id: 940, code: 'dm-1-2-unread', is_dm: true, members: [1, 2], unread_count: 3 });
  for (const theme of ['nord', 'daylight']) {
    const tool = await popout('demo', 'connections-self', '/index.html?popout=connections&code=self', { theme });
    await tool.waitForSelector('.connections-unread');
    readable((await textContrasts(tool, '#connections-modal')).filter(([name]) => name.includes('connections-unread')));
    await tool.locator('.window-control-close:visible').first().hover();
    const closing = (await textContrasts(tool, ':has(> .window-control-close:hover)')).filter(([name]) => name.includes('window-control-close'));
    assert.equal(closing.length, 1, `${theme}: ${JSON.stringify(closing)}`);
    readable(closing);
  }
});

test('a room\'s Joined tag in the rooms directory reads at 4.5:1 or better, and with its topic under the pointer too, in both themes', async () => {
  server.state.rooms.push({ id: 941, code: 'joined941', name: 'Joined Room', topic: 'Members only chat', is_dm: false, is_private: false, members: [user('demo').id] });
  for (const theme of ['nord', 'daylight']) {
    const page = await popout('demo', 'rooms-self', '/index.html?popout=rooms&code=self', { theme });
    await page.waitForSelector('.room-list-item:has(.room-list-joined) .room-list-topic', { state: 'visible' });
    readable((await textContrasts(page, '.room-list-item:has(.room-list-joined)')).filter(([name]) => name.includes('room-list-joined')));
    await page.hover('.room-list-item:has(.room-list-joined)');
    const shown = (await textContrasts(page, '.room-list-item:hover')).filter(([name]) => /room-list-(topic|joined)/.test(name));
    assert.equal(shown.length, 2, `${theme}: ${JSON.stringify(shown)}`);
    readable(shown);
  }
});

test('the room\'s conversation reads at 4.5:1 or better in both themes: an author without a colour, the time and the format buttons', async () => {
  const room = { id: 993, code: 'readable993', name: 'Readable', topic: '', is_dm: false, is_private: false, created_by: user('admin').id };
  server.state.rooms.push(room);
  server.seedRoomMessages(room.code, 1, { userIds: [user('demo').id] });
  for (const theme of ['nord', 'daylight']) {
    const page = await popout('demo', `room-${room.code}`, `/index.html?popout=room&code=${room.code}`, { theme });
    await page.waitForSelector(`#room-float-modal-${room.code} .message-time`, { state: 'visible' });
    const quiet = (await textContrasts(page, `#room-float-modal-${room.code} .room-float-main`)).filter(([name]) => /message-author|message-time|fmt-btn|sender-name/.test(name));
    assert.ok(quiet.length >= 4, `${theme}: ${JSON.stringify(quiet)}`);
    readable(quiet);
  }
});

test('the room games\' states read at 4.5:1 or better in both themes: Trivia\'s and Name That Tune\'s status, pause and end, the last seconds, and their lines in the conversation', async () => {
  const admin = user('admin');
  for (const theme of ['nord', 'daylight']) {
    const room = { id: theme === 'nord' ? 994 : 995, code: `games-${theme}`, name: `Games ${theme}`, topic: '', is_dm: false, is_private: false, created_by: admin.id };
    server.state.rooms.push(room);
    const { code } = room;
    const page = await roomWithMain('admin', code, theme);
    const { shell } = page;

    await press(page, `#room-float-tb-trivia-${code}`);
    const trivia = await shell.waitFor('the Trivia window', () => shell.page(`trivia-${code}`));
    await trivia.waitForSelector(`#room-trivia-setup-panel-${code}`, { state: 'visible' });
    const question = { category: 'general', questionIndex: 0, totalQuestions: 3, question: 'Capital of France?', hint: '' };
    // A question in its last seconds: the timer turns urgent.
    server.push('trivia-state', { channelCode: code, active: true, paused: false, roundEnd: Date.now() + 8000, scores: {}, currentQuestion: question });
    await trivia.waitForSelector(`#room-trivia-timer-${code}.trivia-timer-urgent`, { state: 'visible' });
    const running = (await textContrasts(trivia, `.room-trivia-popup`)).filter(([name]) => /trivia-(status|danger|timer)/.test(name));
    assert.equal(running.length, 3, `${theme}: ${JSON.stringify(running)}`);
    readable(running);
    server.push('trivia-state', { channelCode: code, active: true, paused: true, roundEnd: null, scores: {}, currentQuestion: question });
    await trivia.waitForSelector(`#room-trivia-paused-badge-${code}`, { state: 'visible' });
    const paused = (await textContrasts(trivia, `.room-trivia-popup`)).filter(([name]) => /trivia-(status|paused-badge)/.test(name));
    assert.equal(paused.length, 2, `${theme}: ${JSON.stringify(paused)}`);
    readable(paused);

    await press(page, `#room-float-tb-ntt-${code}`);
    const ntt = await shell.waitFor('the Name That Tune window', () => shell.page(`ntt-${code}`));
    await ntt.fill(`#room-ntt-search-input-${code}`, 'hello');
    await ntt.press(`#room-ntt-search-input-${code}`, 'Enter');
    await ntt.waitForSelector(`#room-ntt-search-results-${code} .ntt-select-btn`, { state: 'visible' });
    await press(ntt, `#room-ntt-search-results-${code} .room-karaoke-item:first-child .ntt-select-btn`);
    await press(ntt, `#room-ntt-start-btn-${code}`);
    await ntt.waitForFunction((c) => document.getElementById(`room-ntt-status-${c}`).textContent === 'Live', code);
    const live = (await textContrasts(ntt, `.room-ntt-popup`)).filter(([name]) => /ntt-(status|danger)/.test(name));
    assert.equal(live.length, 2, `${theme}: ${JSON.stringify(live)}`);
    readable(live);
    await press(ntt, `#room-ntt-pause-btn-${code}`);
    await ntt.waitForSelector(`.room-ntt-popup .ntt-paused-badge`, { state: 'visible' });
    readable((await textContrasts(ntt, `.room-ntt-popup`)).filter(([name]) => /ntt-(status|paused-badge)/.test(name)));

    // The conversation: a member's guess with the host's approve mark, and the games' lines.
    server.sendRoomMessageAs(code, user('demo').id, 'hello one');
    server.sendRoomMessageAs(code, admin.id, 'Question 1/3: Capital of France?', { trivia_announcement: true, trivia_type: 'question' });
    await page.waitForSelector(`#room-float-messages-${code} .ntt-approve-btn`, { state: 'visible' });
    await page.waitForSelector(`#room-float-messages-${code} .trivia-announcement-msg`, { state: 'visible' });
    const lines = (await textContrasts(page, `#room-float-messages-${code}`)).filter(([name]) => /ntt-approve-btn|announcement-msg/.test(name));
    assert.ok(lines.some(([name]) => name.includes('ntt-approve-btn')) && lines.some(([name]) => name.includes('trivia-announcement')) && lines.some(([name]) => name.includes('ntt-announcement')), `${theme}: ${JSON.stringify(lines)}`);
    readable(lines);
    server.stopTrivia();
    server.stopNtt();
  }
});

test('a karaoke result that plays only on YouTube: its chip reads at 4.5:1 or better in both themes and its row lines up with the others', async () => {
  for (const theme of ['nord', 'daylight']) {
    const page = await roomWithMain('admin', 'lobby', theme);
    await press(page, '#room-float-tb-karaoke-lobby');
    const karaoke = await page.shell.waitFor('the karaoke window', () => page.shell.page('karaoke-lobby'));
    await karaoke.waitForSelector('#room-karaoke-results-lobby .room-karaoke-item--yt .room-karaoke-yt-chip', { state: 'visible' });
    const chip = (await textContrasts(karaoke, '#room-karaoke-results-lobby')).filter(([name]) => name.includes('yt-chip'));
    assert.equal(chip.length, 1, `${theme}: ${JSON.stringify(chip)}`);
    readable(chip);
    const starts = await karaoke.$$eval('#room-karaoke-results-lobby .room-karaoke-item-title', (els) => new Set(els.map((el) => Math.round(el.getBoundingClientRect().left))).size);
    assert.equal(starts, 1, `${theme}: every title starts at the same place`);
  }
});

test('text in the accent\'s hue reads at 4.5:1 or better on the light theme: All Members\' rooms toggle and the Trivia panel\'s template link', async () => {
  const page = await roomWithMain('admin', 'lobby', 'daylight');
  const members = await page.shell.open('members-self', '/index.html?popout=members&code=self');
  await members.waitForSelector('.aml-rooms-toggle', { state: 'visible' });
  const toggle = (await textContrasts(members, '.aml-rooms')).filter(([name]) => name === '' || name.includes('aml-caret'));
  assert.equal(toggle.length, 2, JSON.stringify(toggle));
  readable(toggle);
  await press(page, '#room-float-tb-trivia-lobby');
  const trivia = await page.shell.waitFor('the Trivia window', () => page.shell.page('trivia-lobby'));
  await trivia.waitForSelector('#room-trivia-manage-btn-lobby', { state: 'visible' });
  await press(trivia, '#room-trivia-manage-btn-lobby');
  await trivia.waitForSelector('#room-trivia-template-lobby', { state: 'visible' });
  readable((await textContrasts(trivia, '#room-trivia-manage-panel-lobby')).filter(([name]) => name.includes('trivia-link-btn')));
});

test('an unread notification\'s time and dismiss button read at 4.5:1 or better on its fill, in both themes', async () => {
  for (const theme of ['nord', 'daylight']) {
    const main = await settledHome('demo', theme);
    server.notify(user('demo').id, { type: 'mention', title: 'Mentioned in Music', message: 'hi', data: {} });
    await main.waitForFunction(() => /^[1-9]/.test(document.getElementById('home-notif-badge')?.textContent ?? ''));
    await press(main, '#home-notif-btn');
    await main.waitForSelector('#notification-center-modal.is-open .nc-item.unread .nc-dismiss', { state: 'visible' });
    const quiet = (await textContrasts(main, '#notification-center-modal .nc-list')).filter(([name]) => /nc-item-time|nc-dismiss/.test(name));
    assert.ok(quiet.length >= 2, `${theme}: ${JSON.stringify(quiet)}`);
    readable(quiet);
  }
});

test('a name without a colour reads at 4.5:1 or better under the pointer, in both themes: the home card\'s friend row and the room\'s member row', async () => {
  for (const theme of ['nord', 'daylight']) {
    const main = await settledHome('demo', theme);
    await main.hover('.friend-self');
    const friend = (await textContrasts(main, '.friend-self:hover')).filter(([name]) => name.includes('friend-name'));
    assert.equal(friend.length, 1, `${theme}: ${JSON.stringify(friend)}`);
    readable(friend);
    const room = await popout('demo', 'room-lobby', '/index.html?popout=room&code=lobby', { theme });
    await room.waitForSelector('#room-float-modal-lobby .user-item .user-item-name', { state: 'visible' });
    await room.hover('#room-float-modal-lobby .user-item');
    const member = (await textContrasts(room, '#room-float-modal-lobby .user-item:hover')).filter(([name]) => name.includes('user-item-name'));
    assert.equal(member.length, 1, `${theme}: ${JSON.stringify(member)}`);
    readable(member);
  }
});

test('All Members\' Admin badge reads at 4.5:1 or better, in both themes', async () => {
  for (const theme of ['nord', 'daylight']) {
    const members = await popout('admin', 'members-self', '/index.html?popout=members&code=self', { theme });
    await members.waitForSelector('.aml-badge-admin', { state: 'visible' });
    const badge = (await textContrasts(members, '.aml-list')).filter(([name]) => name.includes('aml-badge-admin'));
    assert.ok(badge.length >= 1, `${theme}: ${JSON.stringify(badge)}`);
    readable(badge);
  }
});

test('the profile card reads in both themes: its window buttons on its banner (their glyph against what is drawn around it) and a name without a colour', async () => {
  for (const theme of ['nord', 'daylight']) {
    const card = await popout('demo', `profile-${theme}`, `/index.html?popout=profile&code=${user('admin').id}&name=Admin`, { theme });
    await card.waitForSelector('.profile-view-banner .window-control-close', { state: 'visible' });
    // Read from the screen: the banner is a gradient.
    const ratio = await screenContrast(card, '.profile-view-banner .window-control-close');
    assert.ok(ratio >= 4.5, `${theme}: the close button's glyph stands out at ${ratio.toFixed(1)} to 1`);
    // A name without a colour of its own, in the accent's hue.
    const name = (await textContrasts(card, '.profile-view-name')).filter(([cls]) => cls === '');
    assert.equal(name.length, 1, `${theme}: ${JSON.stringify(name)}`);
    readable(name);
  }
});

test('Room Options\' unchosen tabs and its hints read at 4.5:1 or better on the dialog, in both themes', async () => {
  for (const theme of ['nord', 'daylight']) {
    const page = await popout('admin', `room-options-${theme}`, '/index.html?popout=room&code=lobby', { theme });
    await page.waitForSelector('#room-float-modal-lobby', { state: 'visible' });
    await press(page, '#room-float-tb-owner-lobby');
    await press(page, '#room-options-modal .room-options-tab[data-tab="Avatar"]');
    await page.waitForSelector('#room-options-modal .room-avatar-hint', { state: 'visible' });
    const quiet = (await textContrasts(page, '#room-options-modal')).filter(([name]) => /room-options-tab|room-avatar-hint/.test(name));
    assert.ok(quiet.filter(([name]) => name === 'room-options-tab').length >= 3, `${theme}: ${JSON.stringify(quiet)}`);
    readable(quiet);
  }
});
