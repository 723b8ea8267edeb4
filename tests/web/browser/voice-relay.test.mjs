// Voice through a real TURN relay: Debian's coturn on a loopback port, listed by the test
// server's /api/ice-servers. A listener held to relay-only still hears the owner, and the second
// ICE restart of a connection moves it to the relay with its audio.
import assert from 'node:assert/strict';
import { after, afterEach, before, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { startTurnServer } from './turn-server.mjs';
import { openInVoice, toneWav, waitConnected, waitHeard } from './voice-support.mjs';
import { roomMaker } from '../support/fixtures.mjs';

let server;
let browser;
let turn;
const pages = [];
const ALICE = 70;
const BOB = 71;

before(async () => {
  turn = await startTurnServer();
  server = await startTestServer({ distDir, demo: true });
  server.state.voiceScript.iceServers = { iceServers: [turn.iceServer] };
  for (const [id, name] of [[ALICE, 'ann'], [BOB, 'ben']]) {
    server.state.users.push({ id, username: name, displayName: name, password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] });
  }
  browser = await launchBrowser(mediaArgs(toneWav()));
});
after(async () => {
  await browser?.close();
  await server?.close();
  await turn?.stop();
});
afterEach(async () => {
  for (const page of pages.splice(0)) await page.shell.close();
});

const newRoom = roomMaker(() => server, 500, (id) => ({ code: `relay${id}`, name: `Relay ${id}` }));
const addRoom = () => newRoom().code;

/** Every connection of the page is held to relay candidates. */
function relayOnly() {
  const Native = window.RTCPeerConnection;
  window.RTCPeerConnection = function RelayOnly(config = {}) {
    return new Native({ ...config, iceTransportPolicy: 'relay' });
  };
  window.RTCPeerConnection.prototype = Native.prototype;
}

async function open(userId, code, init) {
  const page = await openInVoice(browser, server, FakeShell, userId, code, { init });
  pages.push(page);
  return page;
}

const pathOf = (page, code, id) => page.evaluate(([c, u]) => window.__velmorinVoice.activeVoice(c).mesh.recovery.pathOf(u), [code, id]);

test('a listener held to relay-only hears the owner through coturn', async () => {
  const code = addRoom();
  const alice = await open(ALICE, code);
  const bob = await open(BOB, code, { fn: relayOnly });
  // Relay candidates wait for coturn's allocation, a process of its own on a busy machine.
  await waitConnected(bob, code, [ALICE], 40000);
  await alice.click(`#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ALICE);
  const path = await pathOf(bob, code, ALICE);
  assert.equal(path.local, 'relay', JSON.stringify(path));
  assert.equal(path.path, 'turn (127.0.0.1)');
  assert.ok(turn.allocations() > 0, 'coturn allocated no relay');
});

test('with a TURN server listed, the second consecutive ICE restart goes relay-only and keeps the audio', async () => {
  const code = addRoom();
  const alice = await open(ALICE, code);
  const bob = await open(BOB, code);
  await waitConnected(bob, code, [ALICE]);
  await alice.click(`#room-float-sb-lock-${code}`);
  await waitHeard(bob, code, ALICE);
  const policyAfterRestart = () => bob.evaluate(async ([c, u]) => {
    const mesh = window.__velmorinVoice.activeVoice(c).mesh;
    await mesh.recovery.restartIce(u);
    return mesh.peer(u).connection.getConfiguration().iceTransportPolicy;
  }, [code, ALICE]);
  assert.equal(await policyAfterRestart(), 'all');
  assert.equal(await policyAfterRestart(), 'relay');
  await bob.waitForFunction(async ([c, u]) => {
    const pc = window.__velmorinVoice.activeVoice(c).mesh.peer(u).connection;
    if (pc.signalingState !== 'stable' || pc.connectionState !== 'connected') return false;
    const path = await window.__velmorinVoice.activeVoice(c).mesh.recovery.pathOf(u);
    return path?.local === 'relay';
  }, [code, ALICE], { timeout: 30000, polling: 250 });
  await waitHeard(bob, code, ALICE);
});
