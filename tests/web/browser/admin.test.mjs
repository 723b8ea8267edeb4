// The settings window's admin panel in headless Chromium with a fake shell against the test
// server: the form and its Save, a change reaching another user's window, the immediate switches,
// whitelist and gatekeeper, the gatekeeper's logout, the invite code and the server pages.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { signedInMain } from './signed-in.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

beforeEach(() => {
  server.state.settings = { dark_theme_enabled: 'true', services_enabled: 'false', max_upload_mb: '40' };
  server.state.settingRefusals = {};
  server.state.settingSilence.clear();
  server.state.searchDelays = {};
  server.state.whitelist = [];
  server.state.gatekeeperInvites = [];
});

const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);
const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));

/** A user's main window, signed in and connected. */
const signedIn = (shell, name) => signedInMain(server, shell, name);

/** The admin's settings window, opened from the home screen, with its form loaded. */
async function withAdminSettings(run) {
  await withFakeShell(browser, server, { 'opener.openUrl': null }, async (shell) => {
    const main = await signedIn(shell, 'admin');
    await main.click('#home-settings-btn');
    const settings = await shell.waitFor('the settings window', () => shell.page('settings-self'));
    await settings.waitForSelector('#admin-mod-panel');
    await settings.waitForFunction(() => document.getElementById('max-upload-mb')?.value === '40');
    await run({ shell, main, settings });
  });
}

describe('admin form', () => {
  test('Save sends only what changed, through acknowledged requests, and closes the settings', async () => {
    await withAdminSettings(async ({ shell, settings }) => {
      assert.equal(await settings.title(), 'Settings');
      assert.equal(await settings.textContent('.admin-panel-title'), 'Admin');
      assert.equal(await settings.isChecked('#dark-theme-enabled-toggle'), true);
      assert.equal(await settings.isChecked('#referral-enabled-toggle'), true, 'a missing referral switch reads on');
      assert.equal(await settings.inputValue('#server-name-input'), 'VelmORIN');
      await settings.fill('#server-name-input', '  Cove  ');
      await settings.fill('#max-upload-mb', '');
      await settings.fill('#max-poll-options', '99');
      await settings.click('#admin-save-btn');
      await shell.waitFor('the window to close', () => !shell.page('settings-self'));
      assert.deepEqual(sent('update-server-setting'), [
        { key: 'server_name', value: 'Cove' },
        { key: 'max_upload_mb', value: '25' },
        { key: 'max_poll_options', value: '25' },
      ]);
      assert.equal(server.state.settings.max_upload_mb, '25');
    });
  });

  test('the Save bar reaches the bottom of the settings: no setting shows beneath it as the panel scrolls', async () => {
    await withAdminSettings(async ({ settings }) => {
      const beneath = await settings.evaluate(() => {
        const body = document.getElementById('settings-body');
        body.scrollTo({ top: body.scrollHeight / 2, behavior: 'instant' });
        const box = body.getBoundingClientRect();
        // Under the window's resize handle along its edge.
        const hit = document.elementsFromPoint(box.left + box.width / 2, box.bottom - 3).find((el) => !el.closest('.native-resize-handle'));
        return hit?.closest('.admin-save-bar') ? null : hit?.outerHTML.slice(0, 100) ?? 'nothing';
      });
      assert.equal(beneath, null, 'a setting shows beneath the Save bar');
    });
  });

  test('the roles section lists the catalogue\'s active colour tiers, each name as text in its checked colour', async () => {
    const saved = server.state.services.user;
    server.state.services.user = [
      { id: 'bronze', name: 'Bronze', color: '#cd7f32', active: true },
      { id: 'retired', name: 'Retired', color: '#123456', active: false },
      { id: 'odd', name: '<img src=x onerror=alert(1)>', color: 'red;background:url(x)', active: true },
    ];
    try {
      await withAdminSettings(async ({ settings }) => {
        await settings.waitForSelector('#subscription-roles-preview .sub-role-row');
        const rows = await settings.$$eval('#subscription-roles-preview .sub-role-row .sub-role-name', (names) => names.map((n) => [n.textContent, getComputedStyle(n).color]));
        assert.deepEqual(rows, [['Bronze', 'rgb(205, 127, 50)'], ['<img src=x onerror=alert(1)>', 'rgb(170, 170, 170)']]);
      });
    } finally {
      server.state.services.user = saved;
    }
  });

  test('a refused Save keeps the settings open and names the error; an http download URL is refused', async () => {
    server.state.settingRefusals = { server_title: 'Title is reserved.' };
    await withAdminSettings(async ({ main, settings }) => {
      await settings.fill('#server-title-input', 'Hello');
      await settings.fill('#server-name-input', 'Cove');
      await settings.click('#admin-save-btn');
      await settings.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'Title is reserved.'));
      assert.equal(server.state.settings.server_name, 'Cove', 'what was accepted stays saved');
      await settings.fill('#native-download-url-input', 'http://dl.example/Velmorin.dmg');
      const before = sent('update-server-setting').length;
      await settings.click('#admin-save-btn');
      await settings.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'The download URL must be an https address.'));
      assert.equal(sent('update-server-setting').length, before);
      assert.ok(main);
    });
  });

  test('a change an admin saves reaches another user\'s window, which applies it', async () => {
    await withFakeShell(browser, server, {}, async (userShell) => {
      const other = await signedIn(userShell, 'demo');
      await other.evaluate(() => document.documentElement.setAttribute('data-theme', 'nord'));
      await withAdminSettings(async ({ settings }) => {
        await settings.uncheck('#dark-theme-enabled-toggle');
        assert.equal(await settings.$eval('#default-theme-select option[value="nord"]', (o) => o.disabled), true);
        await settings.click('#admin-save-btn');
        await other.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'daylight');
      });
    });
  });
});

describe('immediate switches', () => {
  test('a switch saves at once; one the server refuses goes back and says why', async () => {
    server.state.settingRefusals = { remote_control_enabled: 'Locked by the host.' };
    await withAdminSettings(async ({ shell, settings }) => {
      await settings.check('#services-enabled-toggle');
      await shell.waitFor('the switch saved', () => server.state.settings.services_enabled === 'true');
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.equal(await settings.isChecked('#services-enabled-toggle'), true);
      // The refusal comes back at once: the click, not a check that expects the box to stay ticked.
      await settings.click('#remote-control-toggle');
      await settings.waitForFunction(() => !document.getElementById('remote-control-toggle').checked);
      assert.ok((await notices(settings)).includes('Locked by the host.'));
    });
  });

  test('a switch the server never confirms goes back after 8 s', async () => {
    server.state.settingSilence.add('link_preview_enabled');
    await withAdminSettings(async ({ settings }) => {
      await settings.uncheck('#link-preview-toggle');
      await settings.waitForFunction(() => document.getElementById('link-preview-toggle').checked, null, { timeout: 10_000 });
      assert.ok((await notices(settings)).includes('No response from server'));
    });
  });
});

describe('access', () => {
  test('whitelist rows are added and removed', async () => {
    server.state.whitelist = [{ username: '<b>old</b>' }];
    await withAdminSettings(async ({ settings }) => {
      await settings.waitForSelector('.whitelist-row');
      assert.equal(await settings.textContent('#whitelist-list .admin-list-name'), '<b>old</b>');
      await settings.fill('#whitelist-username-input', '  newbie ');
      await settings.press('#whitelist-username-input', 'Enter');
      await settings.waitForFunction(() => document.querySelectorAll('#whitelist-list .whitelist-row').length === 2);
      assert.equal(await settings.inputValue('#whitelist-username-input'), '');
      await settings.click('#whitelist-list .whitelist-row:first-child .whitelist-remove-btn');
      await settings.click('#whitelist-list .whitelist-row .whitelist-remove-btn');
      await settings.waitForFunction(() => document.getElementById('whitelist-list').textContent === 'No whitelisted usernames.');
      assert.deepEqual(server.state.whitelist, []);
    });
  });

  test('the gatekeeper search waits for typing to pause, drops late answers and invites a found user', async () => {
    // The answer for "d" is held until the newer search's results are on screen.
    let releaseD;
    server.state.searchDelays = { d: new Promise((resolve) => { releaseD = resolve; }) };
    await withAdminSettings(async ({ settings, shell }) => {
      await settings.waitForFunction(() => document.getElementById('gatekeeper-list').textContent === 'No invited users yet.');
      await settings.type('#gatekeeper-username-input', 'd');
      // The pause: the search for "d" goes out (a starved page can take far longer than the debounce).
      await shell.waitFor('the search for "d"', () => sent('gatekeeper-user-search').length === 1);
      // Two keys in one input: typed one by one, a starved machine can leave a pause between them.
      await settings.keyboard.insertText('em');
      await settings.waitForSelector('.gk-search-row');
      assert.deepEqual(sent('gatekeeper-user-search'), [{ query: 'd' }, { query: 'dem' }], 'one search per pause');
      releaseD();
      // Time for the late answer to reach the page; a page that took it would show its rows.
      await new Promise((resolve) => setTimeout(resolve, 800));
      assert.deepEqual(await settings.$$eval('.gk-search-row', (rows) => rows.map((r) => r.textContent)), ['demo+ invite'],
        'the late answer for "d" is dropped');
      await settings.dispatchEvent('.gk-search-row', 'mousedown');
      await settings.waitForFunction(() => document.querySelectorAll('#gatekeeper-list .gatekeeper-row').length === 1);
      assert.deepEqual(server.state.gatekeeperInvites, [{ username: 'demo' }]);
      assert.equal(await settings.inputValue('#gatekeeper-username-input'), '');
      assert.equal(await settings.isVisible('#gatekeeper-search-results'), false);
    });
  });

  test('switching the gatekeeper on logs an uninvited user out of every window', async () => {
    await withFakeShell(browser, server, {}, async (userShell) => {
      const other = await signedIn(userShell, 'demo');
      await other.click('#home-open-rooms-btn');
      const rooms = await userShell.waitFor('the rooms window', () => userShell.page('rooms-self'));
      await rooms.waitForSelector('#rooms-popout-view', { state: 'visible' });
      await withAdminSettings(async ({ settings }) => {
        // The notice shows for six seconds: watched for from before the save, since a starved
        // machine can stretch the sign-in screen's or the rooms window's change past that.
        const notice = other.waitForFunction((text) => [...document.querySelectorAll('#notice-stack .notice')]
          .some((n) => n.textContent === text), 'Server is under Maintenance, Please try again later.', { polling: 50 });
        await settings.check('#gatekeeper-enabled');
        await settings.click('#admin-save-btn');
        await other.waitForSelector('#auth-screen', { state: 'visible' });
        await notice;
        await userShell.waitFor('the rooms window to close', () => !userShell.page('rooms-self'));
      });
    });
    server.state.settings.gatekeeper_enabled = 'false';
  });
});

describe('server icon', () => {
  /** A one-pixel PNG. */
  const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

  test('an uploaded icon is saved, previewed and served back unchanged; Remove clears it', async () => {
    await withAdminSettings(async ({ settings }) => {
      assert.equal(await settings.textContent('#server-icon-preview'), '⬡');
      await settings.click('#server-icon-upload-btn');
      assert.ok((await notices(settings)).includes('Choose an image file first.'));
      await settings.setInputFiles('#server-icon-file', { name: 'icon.png', mimeType: 'image/png', buffer: PIXEL });
      await settings.click('#server-icon-upload-btn');
      await settings.waitForSelector('#server-icon-preview img.server-icon-img');
      const url = server.state.settings.server_icon;
      assert.match(url, /^\/uploads\//);
      assert.equal(await settings.$eval('#server-icon-preview img', (img) => img.getAttribute('src')), server.url + url);
      assert.ok(Buffer.from(await (await fetch(server.url + url)).arrayBuffer()).equals(PIXEL));
      assert.ok((await notices(settings)).includes('Server icon updated.'));
      await settings.click('#server-icon-remove-btn');
      await settings.waitForFunction(() => document.getElementById('server-icon-preview').textContent === '⬡');
      assert.equal(server.state.settings.server_icon, '');
    });
  });
});

describe('invite code, cleanup and server pages', () => {
  test('the shown invite code is always the current one', async () => {
    await withAdminSettings(async ({ settings }) => {
      assert.equal(await settings.textContent('#server-code-value'), '—');
      await settings.click('#server-code-generate-btn');
      await settings.waitForFunction(() => document.getElementById('server-code-value').textContent.startsWith('CODE'));
      await settings.click('#server-code-clear-btn');
      await settings.click('.native-dialog-ok');
      await settings.waitForFunction(() => document.getElementById('server-code-value').textContent === '—');
    });
  });

  test('"Run Cleanup Now" says it ran only once the server answered', async () => {
    await withAdminSettings(async ({ settings }) => {
      await settings.click('#run-cleanup-now-btn');
      await settings.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'Cleanup triggered.'));
      assert.equal(sent('run-cleanup-now').length, 1);
    });
  });

  test('the reports and service-items pages open in the system browser with the session token', async () => {
    await withAdminSettings(async ({ shell, settings }) => {
      await settings.click('#settings-open-reports-btn');
      await settings.click('#services-manage-items-btn');
      await shell.waitFor('both pages', () => shell.calls.filter((c) => c.name === 'opener.openUrl').length === 2);
      const token = await settings.evaluate(() => sessionStorage.getItem('jorvo_token'));
      assert.deepEqual(shell.calls.filter((c) => c.name === 'opener.openUrl').map((c) => c.args.url), [
        `${server.url}/Reports#token=${encodeURIComponent(token)}`,
        `${server.url}/ManageServices#token=${encodeURIComponent(token)}`,
      ]);
    });
  });
});

describe('admin form across a reconnect', () => {
  /** Types into a field as a user does: a press on it, everything selected, the new text typed. */
  const retype = async (page, selector, text) => {
    await press(page, selector);
    await page.keyboard.press('Control+A');
    await page.keyboard.type(text);
  };

  /** Opens a section from the navigation and waits for its smooth scroll to come to rest. */
  const section = async (page, id) => {
    await press(page, `.settings-nav-item[data-target="${id}"]`);
    await page.waitForFunction((target) => {
      const top = document.getElementById(target).getBoundingClientRect().top;
      const resting = window.__sectionTop === top;
      window.__sectionTop = top;
      return resting && top >= 0 && top < innerHeight;
    }, id, { polling: 100 });
  };

  test('a reconnect keeps the unsaved edits, takes the server\'s other values, names a field changed on both sides, and Save sends the edits', async () => {
    await withAdminSettings(async ({ shell, settings }) => {
      await section(settings, 'section-branding');
      await retype(settings, '#server-name-input', 'Mine');
      await settings.fill('#max-upload-mb', '60');
      // Meanwhile another administrator saves the name and the login title.
      server.state.settings.server_name = 'Theirs';
      server.state.settings.server_title = 'Fresh title';
      server.dropSockets({ outageMs: 300 });
      await settings.waitForFunction(() => document.getElementById('server-title-input')?.value === 'Fresh title', null, { timeout: 15_000 });
      assert.equal(await settings.inputValue('#server-name-input'), 'Mine');
      assert.equal(await settings.inputValue('#max-upload-mb'), '60');
      await settings.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent.includes('Server Name')));
      assert.ok((await notices(settings)).some((text) => /changed on the server while you were editing: Server Name\./i.test(text) && !text.includes('Max')));

      // The notice sits over the save bar until it goes.
      await settings.waitForSelector('#notice-stack .notice--warning', { state: 'detached', timeout: 15_000 });
      const before = sent('update-server-setting').length;
      await press(settings, '#admin-save-btn');
      await shell.waitFor('the window to close', () => !shell.page('settings-self'));
      assert.deepEqual(sent('update-server-setting').slice(before), [
        { key: 'server_name', value: 'Mine' },
        { key: 'max_upload_mb', value: '60' },
      ]);
      assert.equal(server.state.settings.server_title, 'Fresh title', 'the other administrator\'s title is not undone');
    });
  });

  test('"View All Members" opens the All Members window', async () => {
    await withAdminSettings(async ({ shell, settings }) => {
      await section(settings, 'section-members');
      await press(settings, '#view-all-members-btn');
      await shell.waitFor('the All Members window', () => [...shell.windows.keys()].some((label) => label.startsWith('members')));
    });
  });
});
