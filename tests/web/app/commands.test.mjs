// Commands through the real bridge: login locks taken, refused, released and freed by a crash;
// saved passwords in a private Secret Service.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp } from './harness.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

const lockDir = (dataHome) => path.join(dataHome, 'com.velmorin.native', 'session-locks');

async function bridgedPage(app) {
  const page = await app.page();
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
  return {
    invoke: (command, args) => page.evaluate(`window.__VELMORIN__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`),
    /** The error text the call is rejected with. */
    async rejection(command, args) {
      try {
        const value = await this.invoke(command, args);
        assert.fail(`${command} answered ${JSON.stringify(value)}`);
      } catch (err) {
        if (err.thrown === undefined) throw err;
        return err.thrown;
      }
    },
  };
}

test('acquire_login_lock takes the account once per instance; release_login_lock frees it', async () => {
  const app = await startApp();
  try {
    const page = await bridgedPage(app);
    const dataHome = path.join(app.home, '.local/share');

    assert.equal(await page.invoke('acquire_login_lock', { username: 'Ada' }), true);
    const file = path.join(lockDir(dataHome), 'ada.lock');
    assert.ok(existsSync(file), 'the lock file is made from the cleaned name');
    assert.equal(statSync(file).size, 0);

    assert.equal(await page.invoke('acquire_login_lock', { username: 'ada' }), false, 'the same account again');
    assert.equal(await page.invoke('release_login_lock', {}), null);
    assert.equal(await page.invoke('release_login_lock', {}), null, 'nothing held');
    assert.equal(await page.invoke('acquire_login_lock', { username: 'ADA' }), true);

    assert.equal(await page.rejection('acquire_login_lock', { username: '...' }), 'Invalid username');
    assert.equal(await page.rejection('acquire_login_lock', { username: 'Привет' }), 'Invalid username');
    assert.equal(
      await page.rejection('acquire_login_lock', { username: null }),
      'invalid args `username` for command `acquire_login_lock`: invalid type: null, expected a string',
    );
    assert.equal(
      await page.rejection('acquire_login_lock', {}),
      'invalid args `username` for command `acquire_login_lock`: command acquire_login_lock missing required key username',
    );
    assert.equal(await page.rejection('Acquire_login_lock', { username: 'ada' }), 'Command Acquire_login_lock not found');
    // A lone surrogate is no text: the argument that holds one is named, and the others read.
    assert.equal(
      await page.rejection('save_saved_password', { username: 'ada', password: 'p\udc00w' }),
      'invalid args `password` for command `save_saved_password`: not valid text: it holds a lone UTF-16 surrogate',
    );
    assert.equal(
      await page.rejection('acquire_login_lock', { username: 'ada\ud800' }),
      'invalid args `username` for command `acquire_login_lock`: not valid text: it holds a lone UTF-16 surrogate',
    );
    // None of the refused calls dropped the held lock.
    assert.equal(await page.invoke('acquire_login_lock', { username: 'ada' }), false);
  } finally {
    await app.stop();
  }
});

test('a second instance is refused the account until the first one crashes', async () => {
  const first = await startApp();
  let second;
  try {
    const dataHome = path.join(first.home, '.local/share');
    second = await startApp({ env: { XDG_DATA_HOME: dataHome } });
    const [one, two] = await Promise.all([bridgedPage(first), bridgedPage(second)]);

    assert.equal(await one.invoke('acquire_login_lock', { username: 'carol' }), true);
    assert.equal(await two.invoke('acquire_login_lock', { username: 'Carol' }), false);

    first.child.kill('SIGKILL');
    const { signal } = await first.exited;
    assert.equal(signal, 'SIGKILL');
    assert.equal(await two.invoke('acquire_login_lock', { username: 'Carol' }), true);
  } finally {
    await second?.stop();
    await first.stop();
  }
});

/** A private session bus with an unlocked gnome-keyring, for as long as the returned handle lives. */
async function privateKeyring() {
  const script = path.join(repo, 'tests/native/with-keyring');
  const child = spawn(script, ['sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.trim());
    });
    child.on('exit', () => reject(new Error('the keyring session ended before it started')));
  });
  return {
    address,
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}

test('saved passwords round-trip through the bridge and the Secret Service', async () => {
  const keyring = await privateKeyring();
  const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: keyring.address } });
  try {
    const page = await bridgedPage(app);
    const password = 'pässwörd ✓ 密码 🔑';
    assert.equal(await page.invoke('get_saved_password', { username: 'Ünal' }), null);
    assert.equal(await page.invoke('save_saved_password', { username: 'Ünal', password: 'first-pw-6b1d' }), null);
    assert.equal(await page.invoke('save_saved_password', { username: 'Ünal', password }), null);
    assert.equal(await page.invoke('get_saved_password', { username: 'Ünal' }), password);
    assert.equal(await page.invoke('get_saved_password', { username: 'ünal' }), null, 'user names are not folded');
    assert.equal(
      await page.rejection('save_saved_password', { username: 'Ünal' }),
      'invalid args `password` for command `save_saved_password`: command save_saved_password missing required key password',
    );
    assert.equal(await page.invoke('get_saved_password', { username: 'Ünal' }), password, 'nothing was stored');
    assert.equal(await page.invoke('delete_saved_password', { username: 'Ünal' }), null);
    assert.equal(await page.invoke('delete_saved_password', { username: 'Ünal' }), null);
    assert.equal(await page.invoke('get_saved_password', { username: 'Ünal' }), null);
    assert.ok(!app.stderr.includes(password) && !app.stderr.includes('first-pw-6b1d'), 'no password reaches the log');
  } finally {
    await app.stop();
    await keyring.stop();
  }
});
