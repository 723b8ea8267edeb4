// The emoji categories in headless Chromium against the test server: an administrator adds,
// renames, gives a tab icon, reorders and deletes categories from the emoji manager while a second
// manager's window and a member's open emoji picker follow every change, the picker keeping the
// search being typed; refused and error-shaped answers show their error and lose nothing; two
// clicks on a slow add, with the connection down, make one category.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell, withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { sessionFor, signedInMain } from './signed-in.mjs';
import { reply } from '../../server/server.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

const GIF = Buffer.from('R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==', 'base64');
const ROOM = { id: 710, code: 'catroom', name: 'Cats', topic: '', is_dm: false, is_private: false, created_by: 1, members: [1, 2] };
const userNamed = (name) => server.state.users.find((u) => u.username === name);
const requests = (method, path) => server.log.filter((e) => e.kind === 'http' && e.method === method && e.path.startsWith(path));

beforeEach(() => {
  userNamed('admin').isAdmin = true;
  // A second manager, by the permission rather than by being an administrator.
  userNamed('secure').permissions = ['manage_emojis'];
  for (const name of ['party_cat', 'snow_cat']) server.state.uploads.set(`/uploads/emojis/${name}.gif`, { type: 'image/gif', bytes: GIF });
  server.state.emoji.list = [
    { name: 'party_cat', url: '/uploads/emojis/party_cat.gif', code: '', size: 'm', category: 'cuties' },
    { name: 'snow_cat', url: '/uploads/emojis/snow_cat.gif', code: '', size: 'm', category: 'whities' },
  ];
  server.state.emoji.categories = [
    { key: 'cuties', name: 'Cuties', icon: ':party_cat:', is_system: true, sort_order: 0 },
    { key: 'whities', name: 'Whities', icon: '', is_system: false, sort_order: 1 },
  ];
  server.state.emoji.answers = {};
  server.state.emoji.categoryDelayMs = 0;
  if (!server.state.rooms.some((r) => r.code === ROOM.code)) server.state.rooms.push(ROOM);
});

/** A user's emoji manager, opened from the settings window's admin panel. */
async function openManager(shell, name) {
  const main = await signedInMain(server, shell, name);
  await press(main, '#home-settings-btn');
  const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
  await settings.waitForFunction(() => {
    const button = document.getElementById('open-emoji-manager-btn');
    return !!button && button.offsetParent !== null;
  });
  await press(settings, '#open-emoji-manager-btn');
  await settings.waitForSelector('#emoji-modal .emoji-cat-row[data-key="whities"]');
  return settings;
}

const rowKeys = (page) => page.$$eval('#emoji-cat-manager .emoji-cat-row', (rows) => rows.map((r) => r.dataset.key));
const rowsAre = (page, keys) => page.waitForFunction((want) => JSON.stringify([...document.querySelectorAll('#emoji-cat-manager .emoji-cat-row')]
  .map((r) => r.dataset.key)) === JSON.stringify(want), keys);
const nameShown = (page, key, name) => page.waitForFunction(([k, n]) => document.querySelector(`.emoji-cat-row[data-key="${k}"] .emoji-cat-name-input`)?.value === n, [key, name]);
const countReads = (page, text) => page.waitForFunction((t) => document.getElementById('emoji-count')?.textContent === t, text);
const notice = (page, text) => page.waitForFunction((t) => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === t), text);
const errorNotices = (page) => page.$$eval('#notice-stack .notice', (els) => els.filter((n) => /error/.test(n.className)).map((n) => n.textContent));

/** Types into a field as a user does: pressed, everything selected, then typed. */
async function typeInto(page, selector, text) {
  await press(page, selector);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

/** Answers the page's open question dialog: with text for a prompt, then OK. */
async function answerDialog(page, text) {
  await page.waitForSelector('.native-dialog', { state: 'visible' });
  if (text !== undefined) await typeInto(page, '#native-dialog-input', text);
  await press(page, '.native-dialog-ok');
  await page.waitForSelector('.native-dialog', { state: 'hidden' });
}

describe('emoji categories', () => {
  test('an administrator adds, renames, reorders and deletes categories; another manager and a member\'s open picker follow each change', async () => {
    const demoShell = await new FakeShell(browser, { baseUrl: server.url }).start();
    const secureShell = await new FakeShell(browser, { baseUrl: server.url }).start();
    try {
      // The member's room window, its emoji picker open with a search being typed.
      const demo = await demoShell.open(`room-${ROOM.code}`, `/index.html?popout=room&code=${ROOM.code}`, { session: sessionFor(server, 'demo') });
      const picker = `#room-float-emoji-picker-${ROOM.code}`;
      await demo.waitForSelector(`#room-float-modal-${ROOM.code}`, { state: 'visible' });
      await demo.waitForFunction(() => document.querySelector('[id^="room-float-emoji-btn-"]') && !document.querySelector('[id^="room-float-emoji-btn-"]').disabled);
      await press(demo, `#room-float-emoji-btn-${ROOM.code}`);
      await demo.waitForSelector(`${picker} .emoji-tab[title="Whities"]`);
      await typeInto(demo, `${picker} .emoji-search-input`, 'party');
      await demo.waitForSelector(`${picker} .emoji-grid img[alt=":party_cat:"]`);
      const tabTitles = () => demo.$$eval(`${picker} .emoji-tab`, (tabs) => tabs.map((t) => t.title).slice(0, 2));

      const other = await openManager(secureShell, 'secure');
      await withFakeShell(browser, server, {}, async (shell) => {
        const settings = await openManager(shell, 'admin');
        await countReads(settings, '2 emojis · 2 categories');
        assert.equal(await settings.$eval('.emoji-cat-row[data-key="cuties"] .emoji-cat-icon img', (img) => img.alt), ':party_cat:');
        assert.equal(await settings.$eval('.emoji-cat-row[data-key="cuties"] .emoji-cat-delete', (b) => b.hidden), true, 'a system category cannot be deleted');
        assert.equal(await settings.$eval('.emoji-cat-row[data-key="cuties"] .emoji-cat-up', (b) => b.disabled), true);
        assert.equal(await settings.$eval('.emoji-cat-row[data-key="whities"] .emoji-cat-down', (b) => b.disabled), true);

        // Add.
        await typeInto(settings, '#emoji-cat-new-name', '  Party Time ');
        await press(settings, '#emoji-cat-add-btn');
        await rowsAre(settings, ['cuties', 'whities', 'party_time']);
        await rowsAre(other, ['cuties', 'whities', 'party_time']);
        await countReads(other, '2 emojis · 3 categories');
        assert.equal(await settings.inputValue('#emoji-cat-new-name'), '', 'the field is cleared once added');
        assert.deepEqual(JSON.parse(requests('POST', '/api/emoji-categories')[0].body), { name: 'Party Time' });

        // Rename: the member's tab takes the new name, the search still typed.
        await typeInto(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-name-input', 'Snow');
        await settings.keyboard.press('Enter');
        await nameShown(other, 'whities', 'Snow');
        await demo.waitForSelector(`${picker} .emoji-tab[title="Snow"]`);
        assert.deepEqual(await tabTitles(), ['Cuties', 'Snow']);

        // Tab icon.
        await press(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-icon-btn');
        await answerDialog(settings, '❄️');
        await other.waitForFunction(() => document.querySelector('.emoji-cat-row[data-key="whities"] .emoji-cat-icon')?.textContent === '❄️');
        await demo.waitForFunction((p) => document.querySelector(`${p} .emoji-tab[title="Snow"]`)?.textContent === '❄', picker);

        // Move up: every category's place is sent, and both windows show the new order.
        server.log.length = 0;
        await press(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-up');
        await rowsAre(other, ['whities', 'cuties', 'party_time']);
        await rowsAre(settings, ['whities', 'cuties', 'party_time']);
        await demo.waitForFunction((p) => document.querySelector(`${p} .emoji-tab`)?.title === 'Snow', picker);
        assert.deepEqual(requests('PUT', '/api/emoji-categories/').map((r) => [r.path, JSON.parse(r.body)]).sort(), [
          ['/api/emoji-categories/cuties', { sort_order: 1 }],
          ['/api/emoji-categories/party_time', { sort_order: 2 }],
          ['/api/emoji-categories/whities', { sort_order: 0 }],
        ]);
        assert.equal(await settings.$eval('.emoji-cat-row[data-key="whities"] .emoji-cat-up', (b) => b.disabled), true);

        // Delete asks first; its emoji move to Others and its tab goes.
        await press(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-delete');
        await settings.waitForFunction(() => document.querySelector('.native-dialog')?.textContent.includes('Delete category "whities"? Its emojis move to Others.'));
        await answerDialog(settings);
        await rowsAre(other, ['cuties', 'party_time']);
        await rowsAre(settings, ['cuties', 'party_time']);
        await demo.waitForFunction((p) => !document.querySelector(`${p} .emoji-tab[title="Snow"]`), picker);
        assert.equal(server.state.emoji.list.find((e) => e.name === 'snow_cat').category, 'others');
        assert.deepEqual(await errorNotices(settings), []);
      });

      // The member's picker was redrawn in place all along: the search is still there and still typed into.
      assert.equal(await demo.inputValue(`${picker} .emoji-search-input`), 'party');
      await demo.keyboard.type('_c');
      assert.equal(await demo.inputValue(`${picker} .emoji-search-input`), 'party_c');
      await demo.waitForSelector(`${picker} .emoji-grid img[alt=":party_cat:"]`);
      // The member's favourites change elsewhere: the Favorites tab comes, the search stays.
      server.push('emoji-picks-updated', { names: ['party_cat'] });
      await demo.waitForSelector(`${picker} .emoji-tab[title="Favorites"]`);
      assert.equal(await demo.inputValue(`${picker} .emoji-search-input`), 'party_c');
      await demo.waitForSelector(`${picker} .emoji-grid .emoji-fav-star.is-fav`);
    } finally {
      await demoShell.close();
      await secureShell.close();
    }
  });

  test('a refused or error-shaped answer shows its error and loses nothing; hostile names stay text', async () => {
    const [hostileName, hostileIcon] = HOSTILE_STRINGS.slice(1, 3);
    server.state.emoji.categories.push({ key: 'evil', name: hostileName, icon: hostileIcon, is_system: false, sort_order: 2 });
    await withFakeShell(browser, server, {}, async (shell) => {
      await shell.context.addInitScript(() => {
        window.__pwnedCalls = [];
        window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
      });
      const settings = await openManager(shell, 'admin');
      assert.equal(await settings.inputValue('.emoji-cat-row[data-key="evil"] .emoji-cat-name-input'), hostileName);
      assert.equal(await settings.textContent('.emoji-cat-row[data-key="evil"] .emoji-cat-icon'), hostileIcon);
      const before = JSON.stringify(server.state.emoji.categories);

      // An error inside a success answer is a refusal, in the server's words.
      server.state.emoji.answers.categoryChange = { error: 'That name is taken' };
      await typeInto(settings, '#emoji-cat-new-name', 'Cuties Two');
      await press(settings, '#emoji-cat-add-btn');
      await notice(settings, 'That name is taken');
      // A refusal without words.
      server.state.emoji.answers.categoryChange = reply(500, {});
      await press(settings, '#emoji-cat-add-btn');
      await notice(settings, 'Failed to add category');
      assert.equal(await settings.inputValue('#emoji-cat-new-name'), 'Cuties Two', 'the typed name is kept');

      await press(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-delete');
      await answerDialog(settings);
      await notice(settings, 'Failed to delete category');
      // A rename the server refuses fails quietly, keeping what was typed.
      await typeInto(settings, '.emoji-cat-row[data-key="whities"] .emoji-cat-name-input', 'Frost');
      await settings.keyboard.press('Tab');
      await shell.waitFor('the refused rename', () => requests('PUT', '/api/emoji-categories/whities').length === 1);
      assert.deepEqual(await rowKeys(settings), ['cuties', 'whities', 'evil']);
      assert.equal(await settings.inputValue('.emoji-cat-row[data-key="whities"] .emoji-cat-name-input'), 'Frost');
      assert.equal(JSON.stringify(server.state.emoji.categories), before);

      // Once the server takes them again, the kept name is added.
      server.state.emoji.answers.categoryChange = null;
      await press(settings, '#emoji-cat-add-btn');
      await rowsAre(settings, ['cuties', 'whities', 'evil', 'cuties_two']);
      assert.deepEqual(await settings.evaluate(() => window.__pwnedCalls), []);
    });
  });

  test('two clicks on Add while the answer is slow and the connection is down make one category, shown without the announcement', async () => {
    await withFakeShell(browser, server, {}, async (shell) => {
      const settings = await openManager(shell, 'admin');
      const connects = () => server.log.filter((e) => e.kind === 'socket-connect').length;
      const before = connects();
      // The announcement of the add reaches no window: the manager shows the server's answer.
      server.dropSockets({ outageMs: 3000 });
      server.state.emoji.categoryDelayMs = 800;
      await typeInto(settings, '#emoji-cat-new-name', 'Doubles');
      await press(settings, '#emoji-cat-add-btn', { clickCount: 2 });
      await rowsAre(settings, ['cuties', 'whities', 'doubles']);
      await settings.waitForFunction(() => !document.getElementById('emoji-cat-add-btn').disabled && document.getElementById('emoji-cat-new-name').value === '');
      assert.equal(requests('POST', '/api/emoji-categories').length, 1);
      assert.deepEqual(await errorNotices(settings), []);
      assert.equal(server.state.emoji.categories.filter((c) => c.key === 'doubles').length, 1);

      // Connected again, the next add goes as the first did.
      await shell.waitFor('the reconnection', () => connects() > before, { timeout: 15_000 });
      await typeInto(settings, '#emoji-cat-new-name', 'Triples');
      await press(settings, '#emoji-cat-add-btn');
      await rowsAre(settings, ['cuties', 'whities', 'doubles', 'triples']);
      assert.equal(requests('POST', '/api/emoji-categories').length, 2);
    });
  });
});
