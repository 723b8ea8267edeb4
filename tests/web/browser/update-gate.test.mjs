// The main window's update gate in headless Chromium against the test server: with a fake shell
// (reveal, progress, install failure) and in a plain browser (download page fallback).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { newLoopbackContext, useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { textContrasts } from '../support/contrast.mjs';
import { reply, versionReplies } from '../../server/server.mjs';

let server;
let browser;
useServerAndBrowser({}, (s, b) => { server = s; browser = b; });

const versionRequests = () => server.log.filter((e) => e.path === '/api/native/version');

const withShell = (commands, run) => withFakeShell(browser, server, commands, run);

async function bootMain(shell) {
  const page = await shell.open('main', '/index.html');
  await page.evaluate(() => window.__velmorinBoot);
  return page;
}

describe('with a fake shell', () => {
  test('passing the gate asks the version once for this platform and reveals the sign-in screen', async () => {
    server.state.version = versionReplies.none();
    await withShell({}, async (shell) => {
      const page = await bootMain(shell);
      assert.equal(await page.isVisible('#auth-screen'), true);
      assert.equal(await page.isVisible('#update-gate-screen'), false);
      assert.equal(await page.isVisible('#update-available-modal'), false);
      assert.deepEqual(versionRequests().map((e) => [e.query, e.authorization]), [[{ platform: 'other' }, null]]);
      assert.deepEqual(shell.names(), ['default_server_url', 'os_perf_tier', 'show_main_window']);
      assert.deepEqual(shell.windows.get('main').errors, []);
    });
  });

  test('failures pass the gate silently', async (t) => {
    const cases = [
      ['bad JSON', versionReplies.badJson()],
      ['a refusal', reply(503, { error: 'down' })],
    ];
    for (const [name, version] of cases) {
      await t.test(name, () => withShell({}, async (shell) => {
        server.state.version = version;
        const page = await bootMain(shell);
        assert.equal(await page.isVisible('#auth-screen'), true);
        assert.ok(shell.names().includes('show_main_window'));
        assert.equal(await page.isVisible('#update-available-modal'), false);
      }));
    }
  });

  test('below the minimum the window shows Update Required and never the sign-in screen', async () => {
    server.state.version = versionReplies.minimumAbove({ releaseNotes: '<b>Fixes</b>\nand more' });
    await withShell({}, async (shell) => {
      const page = await bootMain(shell);
      assert.equal(await page.textContent('#update-gate-title'), 'Update Required');
      assert.equal(await page.textContent('#update-gate-text'), 'A newer version of Velmorin Native is required to continue.');
      assert.deepEqual(await page.$$eval('.update-gate-ver', (cells) => cells.map((c) => [...c.children].map((e) => e.textContent))),
        [['Installed', '4.3.4'], ['Required', '4.3.10']]);
      assert.equal(await page.textContent('#update-gate-notes'), '<b>Fixes</b>\nand more');
      assert.equal(await page.isVisible('#update-gate-spinner'), false);
      assert.equal(await page.isVisible('#auth-screen'), false);
      assert.ok(shell.names().includes('show_main_window'));
      // No download URL: the primary button opens the server's download page.
      assert.equal(await page.textContent('#update-gate-download-btn'), 'Open Download Page');
      await page.click('#update-gate-download-btn');
      await shell.waitFor('the opener', () => shell.calls.find((c) => c.name === 'opener.openUrl'));
      assert.deepEqual(shell.calls.find((c) => c.name === 'opener.openUrl').args, { url: `${server.url}/app` });
      await page.click('#update-gate-quit-btn');
      await shell.waitFor('quit_app', () => shell.names().includes('quit_app'));
    });
  });

  test('a newer version is offered once; Later hides it', async () => {
    server.state.version = versionReplies.newer('4.4.0', { releaseNotes: 'Faster <i>rooms</i>' });
    await withShell({}, async (shell) => {
      const page = await bootMain(shell);
      assert.equal(await page.isVisible('#auth-screen'), true);
      await page.waitForSelector('#update-available-modal', { state: 'visible' });
      assert.equal(await page.textContent('#update-available-text'), 'Version 4.4.0 is available: Faster <i>rooms</i>');
      await page.click('#update-available-dismiss');
      assert.equal(await page.isVisible('#update-available-modal'), false);
    });
  });

  test('an update download shows its progress and, when the install fails, why', async () => {
    server.state.version = versionReplies.minimumAbove({ downloadUrl: 'https://downloads.invalid/Velmorin.dmg' });
    let finishInstall;
    const commands = {
      download_and_install_update: ({ shell }) => new Promise((resolve, reject) => {
        finishInstall = async () => {
          await shell.deliver('update-download-progress', { downloaded: 3_670_016, total: 0, percent: -1 });
          reject(new Error("Couldn't open the update image: corrupt."));
        };
        shell.deliver('update-download-progress', { downloaded: 512, total: 1024, percent: 50 });
      }),
    };
    await withShell(commands, async (shell) => {
      const page = await bootMain(shell);
      assert.equal(await page.textContent('#update-gate-download-btn'), 'Update Now');
      await page.click('#update-gate-download-btn');
      await page.waitForFunction(() => document.getElementById('update-gate-status')?.textContent === 'Downloading the update… 50%');
      assert.equal(await page.getAttribute('#update-gate-progress', 'class'), 'update-gate-progress');
      assert.equal(await page.$eval('.update-gate-progress-fill', (el) => el.style.width), '50%');
      assert.equal(await page.isDisabled('#update-gate-download-btn'), true);
      assert.equal(await page.isDisabled('#update-gate-quit-btn'), true);
      assert.deepEqual(shell.calls.find((c) => c.name === 'download_and_install_update').args,
        { url: 'https://downloads.invalid/Velmorin.dmg' });
      await finishInstall();
      await page.waitForFunction(() => document.getElementById('update-gate-status')?.classList.contains('error'));
      assert.equal(await page.textContent('#update-gate-status'),
        "Update failed: Couldn't open the update image: corrupt. Please try again.");
      assert.equal(await page.$('#update-gate-progress'), null);
      assert.equal(await page.textContent('#update-gate-download-btn'), 'Update Now');
      assert.equal(await page.isDisabled('#update-gate-download-btn'), false);
      assert.equal(await page.isDisabled('#update-gate-quit-btn'), false);
      assert.equal(await page.textContent('#update-gate-title'), 'Update Required');
    });
  });

  test('while a download runs, the buttons it holds look unavailable, and again available when it fails', async (t) => {
    const cases = [
      ['the Update Required screen', versionReplies.minimumAbove, '#update-gate-download-btn', '#update-gate-quit-btn', 'update-gate-quit-btn'],
      ['the update offer', (extra) => versionReplies.newer('4.4.0', extra), '#update-available-download', '#update-available-dismiss', 'native-update-later'],
    ];
    for (const [name, version, download, other, otherClass] of cases) {
      await t.test(name, async () => {
        server.state.version = version({ downloadUrl: 'https://downloads.invalid/Velmorin.dmg' });
        let failInstall;
        const commands = {
          download_and_install_update: () => new Promise((resolve, reject) => {
            failInstall = () => reject(new Error('Download failed (404 Not Found)'));
          }),
        };
        await withShell(commands, async (shell) => {
          const page = await bootMain(shell);
          await page.waitForSelector(other, { state: 'visible' });
          // Dimmed as the app's other unavailable buttons are: its text stands out less.
          const look = async () => (await textContrasts(page, `:has(> ${other})`)).find(([names]) => names.split(' ').includes(otherClass))[1];
          const available = await look();
          await page.click(download);
          await shell.waitFor('the download', () => failInstall);
          assert.equal(await page.isDisabled(other), true);
          const held = await look();
          assert.ok(held < available * 0.7, `${other} reads ${held} to 1 while held, ${available} before`);
          failInstall();
          await page.waitForFunction((id) => !document.querySelector(id).disabled, other);
          assert.equal(await look(), available);
        });
      });
    }
  });

  test('a download URL that is not a web URL is never handed to the installer', async () => {
    server.state.version = versionReplies.minimumAbove({ downloadUrl: 'file:///etc/passwd' });
    await withShell({}, async (shell) => {
      const page = await bootMain(shell);
      assert.equal(await page.textContent('#update-gate-download-btn'), 'Open Download Page');
      await page.click('#update-gate-download-btn');
      await shell.waitFor('the opener', () => shell.calls.find((c) => c.name === 'opener.openUrl'));
      assert.deepEqual(shell.calls.find((c) => c.name === 'opener.openUrl').args, { url: `${server.url}/app` });
      assert.equal(shell.names().includes('download_and_install_update'), false);
    });
  });
});

describe('without a shell', () => {
  test('the blocked screen opens the download in a browser window, and the page closes itself on Quit', async () => {
    server.state.version = versionReplies.minimumAbove({ downloadUrl: `${server.url}/downloads/Velmorin.dmg` });
    const context = await newLoopbackContext(browser, { serverUrl: server.url });
    try {
      await context.addInitScript(() => {
        window.__opened = [];
        window.open = (url, target, features) => { window.__opened.push([url, target, features]); return null; };
        window.close = () => { window.__closed = true; };
      });
      const page = await context.newPage();
      await page.goto(`${server.url}/index.html`);
      await page.evaluate(() => window.__velmorinBoot);
      assert.equal(await page.textContent('#update-gate-title'), 'Update Required');
      await page.click('#update-gate-download-btn');
      assert.deepEqual(await page.evaluate(() => window.__opened), [[`${server.url}/downloads/Velmorin.dmg`, '_blank', 'noopener']]);
      await page.click('#update-gate-quit-btn');
      assert.equal(await page.evaluate(() => window.__closed), true);
    } finally {
      await context.close();
    }
  });
});
