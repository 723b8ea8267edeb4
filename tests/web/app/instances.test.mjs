// Two instances of the app for one user ("New Login Window"): each keeps web storage of its own
// that works and is found again by the next instance started in its place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startApp, waitFor } from './harness.mjs';

async function mainPage(app) {
  const page = await app.page();
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
  return page;
}

/** Whether the local storage files below `home` hold `value` (as the engine stores a short text). */
function inLocalStorageFiles(home, value) {
  const wanted = Buffer.from(`\x01${value}`, 'latin1');
  return readdirSync(home, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.parentPath.includes(`${path.sep}Local Storage${path.sep}`))
    .some((entry) => readFileSync(path.join(entry.parentPath, entry.name)).includes(wanted));
}

// Writes a mark into the page's local storage and IndexedDB, and waits until the engine has
// written the local storage out (some seconds after a change).
async function mark({ app, page }, value) {
  await page.evaluate(`new Promise((resolve, reject) => {
    localStorage.setItem('instance-mark', ${JSON.stringify(value)});
    const open = indexedDB.open('instance-test', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('marks');
    open.onerror = () => reject(String(open.error));
    open.onsuccess = () => {
      const tx = open.result.transaction('marks', 'readwrite');
      tx.objectStore('marks').put(${JSON.stringify(value)}, 'mark');
      tx.oncomplete = () => resolve(true);
      tx.onerror = () => reject(String(tx.error));
    };
  })`);
  await waitFor('the local storage on disk', () => inLocalStorageFiles(app.home, value));
}

function readMarks(page) {
  return page.evaluate(`new Promise((resolve) => {
    const local = localStorage.getItem('instance-mark');
    const open = indexedDB.open('instance-test', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('marks');
    open.onerror = () => resolve({ local, indexed: 'error: ' + open.error });
    open.onsuccess = () => {
      const get = open.result.transaction('marks').objectStore('marks').get('mark');
      get.onsuccess = () => { resolve({ local, indexed: get.result ?? null }); open.result.close(); };
      get.onerror = () => resolve({ local, indexed: 'error: ' + get.error });
    };
  })`);
}

async function quit(app, page) {
  page.evaluate('window.__VELMORIN__.invoke("quit_app")').catch(() => {});
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  await app.stop();
}

test('a second instance keeps its own storage, found again by the instance that takes its place', async () => {
  const home = mkdtempSync(path.join(tmpdir(), 'velmorin-instances-'));
  const started = [];
  const start = async () => {
    const app = await startApp({ home });
    started.push(app);
    return { app, page: await mainPage(app) };
  };
  try {
    const first = await start();
    await mark(first, 'first');
    const second = await start();
    assert.deepEqual(await readMarks(second.page), { local: null, indexed: null });
    await mark(second, 'second');
    await quit(second.app, second.page);

    // The first instance still runs: the next one takes the second's place and finds its marks.
    const again = await start();
    assert.deepEqual(await readMarks(again.page), { local: 'second', indexed: 'second' });
    await quit(again.app, again.page);
    await quit(first.app, first.page);

    // Alone, an instance takes the first's place.
    const alone = await start();
    assert.deepEqual(await readMarks(alone.page), { local: 'first', indexed: 'first' });
    await quit(alone.app, alone.page);
  } finally {
    for (const app of started) await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
