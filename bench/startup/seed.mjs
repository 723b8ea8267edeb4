// Prepares a home folder whose web storage points the app at a chat server, so that the start-up
// benchmark's runs pay the version check's round trip to a server that answers:
//   node bench/startup/seed.mjs HOME SERVER_URL
// It starts the app once in HOME, stores the server in the page's local storage, waits until the
// storage has reached the disk, and quits the app. Each run then copies only the local storage
// into its fresh home, so no cache of this start is carried over.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { sleep, startApp, waitFor } from '../../tests/web/app/harness.mjs';

const [home, serverUrl] = process.argv.slice(2);
if (!home || !serverUrl) {
  console.error('usage: node bench/startup/seed.mjs HOME SERVER_URL');
  process.exit(1);
}

function filesUnder(folder) {
  let files = [];
  for (const name of readdirSync(folder)) {
    const file = path.join(folder, name);
    files = statSync(file).isDirectory() ? files.concat(filesUnder(file)) : files.concat(file);
  }
  return files;
}

/** The local-storage folders under HOME that hold the server URL (stored as Latin-1 text). */
function storedIn() {
  const needle = Buffer.from(serverUrl, 'latin1');
  return filesUnder(home)
    .filter((file) => file.includes(`${path.sep}Local Storage${path.sep}`) && readFileSync(file).includes(needle))
    .map((file) => file.slice(0, file.indexOf(`${path.sep}Local Storage${path.sep}`) + '/Local Storage'.length));
}

const app = await startApp({ home });
try {
  const page = await app.page();
  await page.waitFor('the first boot', () => page.evaluate('(window.__velmorinBoot || Promise.resolve(null)).then(() => true)'));
  await page.evaluate(`localStorage.setItem('velmorin_server_url', ${JSON.stringify(serverUrl)})`);
  // The web engine writes local storage out in batches, some seconds later.
  const [folder] = await waitFor('the local storage on disk', () => storedIn()[0] && storedIn(), { timeout: 60_000, every: 250 });
  await sleep(500);
  console.log(path.relative(home, folder));
} finally {
  await app.stop();
}
