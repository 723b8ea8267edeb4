// Self-update of the real app: a copy of the built bundle in a temporary Applications folder
// downloads the next version's image from a server on 127.0.0.1, shows the progress to its page,
// installs it in place and hands over to it. Refused and interrupted updates leave the installed
// app whole and runnable.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, generateKeyPairSync } from 'node:crypto';
import {
  copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const builtExecutable = process.env.VELMORIN_APP ?? path.join(repo, 'build/Velmorin.app/Contents/MacOS/Velmorin');
const builtBundle = path.resolve(builtExecutable, '../../..');
// Made by the build next to the bundle: the next version, signed, and its update image.
const updateTest = path.join(path.dirname(builtBundle), 'update-test');
const nextImageName = readdirSync(updateTest).find((name) => name.endsWith('.dmg'));
const nextImage = path.join(updateTest, nextImageName);
const nextVersion = /^Velmorin-(.*)\.dmg$/.exec(nextImageName)[1];
const nextExecutable = path.join(updateTest, 'next/Velmorin.app/Contents/MacOS/Velmorin');
const [major, minor, patch] = nextVersion.split('.').map(Number);
const builtVersion = `${major}.${minor}.${patch - 1}`;

// The app under test runs from a copy that it may replace.
const work = mkdtempSync(path.join(tmpdir(), 'velmorin-update-test-'));
const applications = path.join(work, 'Applications');
const installed = path.join(applications, 'Velmorin.app');
const installedExecutable = path.join(installed, 'Contents/MacOS/Velmorin');
const ditto = path.join(installed, 'Contents/Resources/stand-ins/ditto');
const temporary = path.join(work, 'tmp');
process.env.VELMORIN_APP = installedExecutable;
const { startApp, waitFor } = await import('./harness.mjs');

const hdiutil = path.join(builtBundle, 'Contents/Resources/stand-ins/hdiutil');
const codesign = path.join(path.dirname(builtBundle), 'tools/codesign');

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** Every file and link of a folder, with its mode and digest. */
function contents(folder) {
  const found = {};
  const walk = (dir, relative) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      const name = relative ? `${relative}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(full, name);
      else if (entry.isSymbolicLink()) found[name] = `link ${readlinkSync(full)}`;
      else found[name] = `${statSync(full).mode.toString(8)} ${sha256(readFileSync(full))}`;
    }
  };
  walk(folder, '');
  return found;
}

function freshInstall() {
  rmSync(applications, { recursive: true, force: true });
  rmSync(temporary, { recursive: true, force: true });
  mkdirSync(applications, { recursive: true });
  mkdirSync(temporary, { recursive: true });
  execFileSync('cp', ['-a', builtBundle, installed]);
}

/** Replaces the installed copy tool by a script (the stand-ins are found beside the running app). */
function replaceDitto(script) {
  copyFileSync(ditto, path.join(work, 'ditto'));
  writeFileSync(ditto, `#!/bin/sh\n${script}\n`, { mode: 0o755 });
}
const restoreDitto = () => copyFileSync(path.join(work, 'ditto'), ditto);

/** The ids of the processes running the installed executable. */
function runningInstalled() {
  const pids = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === installedExecutable) pids.push(Number(pid));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

// The image server. /slow/ holds its body after the first piece until `releaseSlow` is called.
let server;
let base;
let releaseSlow;
const slowRequested = [];
before(async () => {
  const emptyVolume = path.join(work, 'empty-volume');
  mkdirSync(emptyVolume);
  writeFileSync(path.join(emptyVolume, 'README'), 'no app here');
  const noAppImage = path.join(work, 'no-app.dmg');
  execFileSync(hdiutil, ['create', '-srcfolder', emptyVolume, noAppImage]);
  const imageBytes = readFileSync(nextImage);
  const noAppBytes = readFileSync(noAppImage);

  // An image whose app is a link to itself: once copied beside the installed app it would name it.
  const linkVolume = path.join(work, 'link-volume');
  mkdirSync(linkVolume);
  symlinkSync('Velmorin.app', path.join(linkVolume, 'Velmorin.app'));
  const linkImage = path.join(work, 'link.dmg');
  execFileSync(hdiutil, ['create', '-srcfolder', linkVolume, linkImage]);
  // The next version changed and sealed again with a key of someone else's.
  const forged = path.join(work, 'forged/Velmorin.app');
  mkdirSync(path.dirname(forged));
  execFileSync('cp', ['-a', path.resolve(nextExecutable, '../../..'), forged]);
  writeFileSync(path.join(forged, 'Contents/Resources/forged'), 'not from us');
  const otherKey = path.join(work, 'other-key.pem');
  writeFileSync(otherKey, generateKeyPairSync('ed25519').privateKey.export({ type: 'pkcs8', format: 'pem' }));
  execFileSync(codesign, ['--force', '--sign', otherKey, forged]);
  const forgedImage = path.join(work, 'forged.dmg');
  execFileSync(hdiutil, ['create', '-srcfolder', forged, forgedImage]);
  const served = { '/link/Velmorin.dmg': readFileSync(linkImage), '/forged/Velmorin.dmg': readFileSync(forgedImage) };

  let slowGate = new Promise((resolve) => { releaseSlow = resolve; });
  server = createServer(async (req, res) => {
    const { pathname } = new URL(req.url, 'http://127.0.0.1');
    if (pathname === `/downloads/${nextImageName}`) {
      res.writeHead(200, { 'Content-Length': imageBytes.length, 'Content-Type': 'application/octet-stream' });
      res.end(imageBytes);
    } else if (served[pathname]) {
      res.writeHead(200, { 'Content-Length': served[pathname].length });
      res.end(served[pathname]);
    } else if (pathname === '/no-app/Velmorin.dmg') {
      res.writeHead(200, { 'Content-Length': noAppBytes.length });
      res.end(noAppBytes);
    } else if (pathname === '/cut/Velmorin.dmg') {
      res.writeHead(200, { 'Content-Length': imageBytes.length });
      res.write(imageBytes.subarray(0, 1 << 20), () => res.socket.destroy());
    } else if (pathname === '/slow/Velmorin.dmg') {
      slowRequested.push(req.url);
      res.writeHead(200, { 'Content-Length': 8 });
      res.write('not a');
      await slowGate;
      res.end('dmg');
      slowGate = new Promise((resolve) => { releaseSlow = resolve; });
    } else {
      res.writeHead(404, 'Gone Fishing');
      res.end('missing');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(() => {
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

/** The app's main page, with every "update-download-progress" payload collected into `progress`. */
async function updatingPage(app) {
  const page = await app.page();
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
  page.progress = [];
  await page.client.Runtime.addBinding({ name: 'velmorinTestProgress' });
  page.client.Runtime.on('bindingCalled', ({ name, payload }) => {
    if (name === 'velmorinTestProgress') page.progress.push(JSON.parse(payload));
  });
  await page.evaluate(`window.__VELMORIN__.event.listen('update-download-progress',
    (message) => velmorinTestProgress(JSON.stringify(message.payload))).then(() => true)`);
  page.update = (url) => page.evaluate(`window.__VELMORIN__.invoke('download_and_install_update', ${JSON.stringify({ url })})`);
  // Starts an update without waiting for its answer (a successful one never answers).
  page.startUpdate = (url) => page.client.Runtime.evaluate({
    expression: `window.__updating = window.__VELMORIN__.invoke('download_and_install_update', ${JSON.stringify({ url })})
      .then(() => 'answered', (error) => error); true`,
  });
  return page;
}

const rejectedWith = (text) => (err) => {
  assert.equal(err.thrown, text, `rejected otherwise: ${err.message}`);
  return true;
};

/** Checks the payloads of one download: three integers each, in the order sent, growing to the total. */
function assertProgress(progress, total) {
  assert.ok(progress.length > 0, 'no progress events');
  let previous = 0;
  for (const payload of progress) {
    assert.deepEqual(Object.keys(payload), ['downloaded', 'total', 'percent']);
    assert.equal(payload.total, total);
    assert.ok(payload.downloaded > previous && payload.downloaded <= total);
    assert.equal(payload.percent, Math.trunc((payload.downloaded / payload.total) * 100));
    previous = payload.downloaded;
  }
}

test('refused updates answer their texts and leave the installed app whole', async () => {
  freshInstall();
  const original = contents(installed);
  const app = await startApp({ env: { TMPDIR: temporary } });
  try {
    const page = await updatingPage(app);
    const goodUrl = `${base}/downloads/${nextImageName}?channel=stable`;

    await assert.rejects(page.update(`${base}/missing/Velmorin.dmg`), rejectedWith('Download failed (404 Not Found)'));
    await assert.rejects(page.update('http://updates.velmorin.app/Velmorin.dmg'), rejectedWith('Invalid update URL'));
    await assert.rejects(page.update(`${base}/no-app/Velmorin.dmg`), rejectedWith('The update image contained no app.'));
    await assert.rejects(page.update(`${base}/link/Velmorin.dmg`), rejectedWith('The update image contained no app.'));
    const appKey = (readFileSync(path.join(installed, 'Contents/_CodeSignature/velmorin-signature'), 'utf8'))
      .match(/^key ([0-9a-f]+)$/m)[1];
    await assert.rejects(page.update(`${base}/forged/Velmorin.dmg`), (err) => {
      assert.match(err.thrown, new RegExp(`^The update failed its signature check \\(signed with the key [0-9a-f]{16}\u2026, not with this app's key ${appKey.slice(0, 16)}\u2026\\)`));
      return true;
    });

    page.progress.length = 0;
    await assert.rejects(page.update(`${base}/cut/Velmorin.dmg`),
      rejectedWith(`error decoding response body for url (${base}/cut/Velmorin.dmg)`));
    await waitFor('the progress of the cut download', () => page.progress.at(-1)?.downloaded === 1 << 20);
    assertProgress(page.progress, statSync(nextImage).size);

    // A copy that fails after the whole download: every chunk was reported, to the end.
    replaceDitto("echo 'ditto: No space left on device' >&2; exit 1");
    page.progress.length = 0;
    await assert.rejects(page.update(goodUrl),
      rejectedWith(`Couldn't write the update to ${installed} \u2014 ditto: No space left on device`));
    restoreDitto();
    const size = statSync(nextImage).size;
    await waitFor('the last progress event', () => page.progress.at(-1)?.downloaded === size);
    assertProgress(page.progress, size);
    assert.equal(page.progress.at(-1).percent, 100);
    // Downloaded into a private folder that goes with the update.
    assert.deepEqual(readdirSync(temporary), []);

    // A second update while one runs is refused; the first goes on to its own end.
    await page.startUpdate(`${base}/slow/Velmorin.dmg`);
    await waitFor('the slow download', () => slowRequested.length === 1);
    await assert.rejects(page.update(goodUrl),
      rejectedWith('An update is already being downloaded or installed \u2014 wait for it to finish.'));
    releaseSlow();
    assert.equal(await page.evaluate('window.__updating'),
      "Couldn't open the update image: hdiutil: attach failed - image not recognized");

    assert.deepEqual(contents(installed), original);
    assert.deepEqual(readdirSync(applications), ['Velmorin.app']);
    assert.equal(await page.evaluate('window.__VELMORIN__.app.getVersion()'), builtVersion);
  } finally {
    await app.stop();
  }
});

test('an install killed while it copies leaves the installed app whole and runnable', async () => {
  freshInstall();
  const copying = path.join(work, 'copying');
  rmSync(copying, { force: true });
  replaceDitto(`echo $$ > '${copying}.tmp' && mv '${copying}.tmp' '${copying}' && exec sleep 60`);
  const original = contents(installed);
  const app = await startApp({ env: { TMPDIR: temporary } });
  try {
    const page = await updatingPage(app);
    await page.startUpdate(`${base}/downloads/${nextImageName}`);
    await waitFor('the copy to start', () => existsSync(copying));
    app.child.kill('SIGKILL');
    await app.exited;
    process.kill(Number(readFileSync(copying, 'utf8')), 'SIGKILL');
  } finally {
    await app.stop();
  }
  assert.deepEqual(contents(installed), original);
  assert.deepEqual(readdirSync(applications), ['Velmorin.app']);

  restoreDitto();
  const again = await startApp({ env: { TMPDIR: temporary } });
  try {
    const page = await again.page();
    await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
    assert.equal(await page.evaluate('window.__VELMORIN__.app.getVersion()'), builtVersion);
  } finally {
    await again.stop();
  }
});

test('an update is downloaded with progress, installed in place and started, and the old app exits with 0', async () => {
  freshInstall();
  const app = await startApp({ env: { TMPDIR: temporary } });
  let started = [];
  try {
    const page = await updatingPage(app);
    // Stored just before: the engine writes it as the old app ends, for the new one to find.
    await page.evaluate('localStorage.setItem("velmorin_server_url", "http://127.0.0.1:9")');
    await page.startUpdate(`${base}/downloads/${nextImageName}?channel=stable#now`);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    assertProgress(page.progress, statSync(nextImage).size);

    // The new version in place of the old one, nothing left beside it, the image and volume gone.
    assert.equal(sha256(readFileSync(installedExecutable)), sha256(readFileSync(nextExecutable)));
    assert.deepEqual(readdirSync(applications), ['Velmorin.app']);
    assert.deepEqual(readdirSync(temporary), []);

    // ...and running: the new instance answers on the same DevTools port with its version.
    started = await waitFor('the new instance', () => {
      const pids = runningInstalled();
      return pids.length ? pids : null;
    });
    const target = await waitFor('the new instance\'s page', async () => {
      const targets = await CDP.List({ host: '127.0.0.1', port: app.port });
      return targets.find((t) => t.type === 'page' && t.url.startsWith('velmorin://localhost/index.html'));
    });
    const client = await CDP({ host: '127.0.0.1', port: app.port, target });
    try {
      const version = await waitFor('the new version', async () => {
        const { result } = await client.Runtime.evaluate({
          expression: 'window.__VELMORIN__?.app.getVersion()', awaitPromise: true, returnByValue: true,
        });
        return result.value;
      });
      assert.equal(version, nextVersion);
      const { result } = await client.Runtime.evaluate({ expression: 'localStorage.getItem("velmorin_server_url")', returnByValue: true });
      assert.equal(result.value, 'http://127.0.0.1:9');
    } finally {
      await client.close();
    }
  } finally {
    for (const pid of started) process.kill(pid, 'SIGKILL');
    await waitFor('the new instance to end', () => runningInstalled().length === 0);
    await app.stop();
  }
});
