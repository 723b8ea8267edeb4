// A desktop with no D-Bus session bus: the app starts no bus and no keyring that would outlive it,
// and saved passwords answer that there is no bus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { startApp, sleep } from './harness.mjs';

/** The processes whose environment holds `entry` (inherited from the app, whoever started them). */
function processesWith(entry) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(entry)) {
        found.push(readFileSync(`/proc/${pid}/cmdline`, 'latin1').replaceAll('\0', ' ').trim());
      }
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

test('with no session bus, nothing outlives the app and passwords say why they cannot be kept', async () => {
  const mark = `VELMORIN_TEST_MARK=${randomUUID()}`;
  const [name, value] = mark.split('=');
  // No bus address and a runtime folder without a bus socket (the harness gives a fresh one).
  const app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: undefined, [name]: value } });
  try {
    const page = await app.page();
    await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
    const answer = await page.evaluate(`window.__VELMORIN__.invoke('get_saved_password', { username: 'ada' })
      .then((v) => ({ ok: v }), (e) => ({ error: String(e) }))`);
    assert.deepEqual(answer, {
      error: 'The keychain could not be reached: there is no D-Bus session bus, so no password can be saved',
    });
    // Long enough for the engine and the toolkit to have looked for a bus too.
    await sleep(3000);
    page.evaluate(`window.__VELMORIN__.invoke('quit_app')`).catch(() => {});
    assert.equal((await app.exited).code, 0);
    await sleep(500);
    assert.deepEqual(processesWith(mark), []);
  } finally {
    await app.stop();
    // A failed run must not leave its daemons to the next test.
    for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
      try {
        if (readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(mark)) process.kill(Number(pid));
      } catch {
        // gone
      }
    }
  }
});
