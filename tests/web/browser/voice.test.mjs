// Room voice in headless Chromium with fake devices: three users, each in their room pop-out,
// join the room's voice and connect over loopback. What a listener receives is measured on the
// stream its page plays, so the microphone gate is checked by what arrives, not by its setting.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { audioPacketsSent, HEARD, levelOnceSilent, openInVoice, receivedLevel, SILENT, toneWav, waitConnected, waitHeard } from './voice-support.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
before(async () => {
  server = await startTestServer({ distDir, demo: true });
  browser = await launchBrowser(mediaArgs(toneWav()));
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const PEOPLE = ['alice', 'bob', 'carol', 'dave'];
const ids = { alice: 60, bob: 61, carol: 62, dave: 63 };
let shells = [];

beforeEach(() => {
  server.log.length = 0;
  seedUsers(server, PEOPLE.map((name) => [name, ids[name]]));
  server.state.voiceScript.refuse.clear();
  server.state.voiceScript.unanswered.clear();
  server.state.voiceScript.answerAfterMs.clear();
  server.state.voiceScript.snatchAfterMs = 2000;
});

afterEach(async () => {
  for (const shell of shells.splice(0)) await shell.close();
});

const addRoom = roomMaker(() => server, 300, (id) => ({ code: `voice${id}`, name: `Voice ${id}`, created_by: 2 }));

/** The user's room pop-out, in voice. */
async function inVoice(name, code) {
  const page = await openInVoice(browser, server, FakeShell, ids[name], code);
  shells.push(page.shell);
  return page;
}

const sent = (name, event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event
  && server.log.some((c) => c.kind === 'socket-connect' && c.id === e.id && c.userId === ids[name]));
const lock = (page, code) => page.click(`#room-float-sb-lock-${code}`);
const selfMute = (page, code) => page.evaluate((c) => document.getElementById(`room-float-sb-selfmute-${c}`).click(), code);

async function threeInVoice() {
  const room = addRoom();
  const alice = await inVoice('alice', room.code);
  const bob = await inVoice('bob', room.code);
  const carol = await inVoice('carol', room.code);
  await Promise.all([
    waitConnected(alice, room.code, [ids.bob, ids.carol]),
    waitConnected(bob, room.code, [ids.alice, ids.carol]),
    waitConnected(carol, room.code, [ids.alice, ids.bob]),
  ]);
  return { room, alice, bob, carol };
}

test('three members connect, and only the mic owner is heard and sends, and not while muted', async () => {
  const { room, alice, bob, carol } = await threeInVoice();
  const code = room.code;
  assert.deepEqual(server.voiceState(code).members, [ids.alice, ids.bob, ids.carol]);
  // Everybody's microphone is captured and on every connection from the start: nobody owns it,
  // nobody is heard (nothing is even played for them), and nobody spends packets on its silence.
  for (const [listener, from] of [[bob, ids.alice], [carol, ids.alice], [alice, ids.bob], [alice, ids.carol]]) {
    const level = await receivedLevel(listener, code, from);
    assert.ok(level < SILENT, `member ${from} leaks ${level} before owning the mic`);
  }
  for (const page of [alice, bob, carol]) assert.equal(await audioPacketsSent(page, code), 0, 'a member sends packets before owning the mic');

  await lock(alice, code);
  assert.equal(await waitHeard(bob, code, ids.alice) > HEARD, true);
  assert.equal(await waitHeard(carol, code, ids.alice) > HEARD, true);
  assert.equal(server.voiceState(code).owner, ids.alice);
  assert.equal(await bob.textContent(`#room-float-sb-lock-${code}`), 'MIC USED');
  assert.equal(await bob.isDisabled(`#room-float-sb-lock-${code}`), true);
  assert.equal(await alice.textContent(`#room-float-sb-lock-${code}`), '🎙️ USED');
  assert.match(await bob.textContent(`#room-float-voice-users-${code}`), /Alice/);
  // The listeners send nothing, to each other or to the owner; the owner's packets flow.
  for (const [listener, from] of [[carol, ids.bob], [bob, ids.carol], [alice, ids.bob]]) {
    assert.ok(await receivedLevel(listener, code, from) < SILENT, `listener ${from} is heard`);
  }
  assert.ok(await audioPacketsSent(alice, code) > 0, 'the owner sends nothing');
  for (const page of [bob, carol]) assert.equal(await audioPacketsSent(page, code), 0, 'a listener sends packets');

  await selfMute(alice, code);
  assert.ok(await levelOnceSilent(bob, code, ids.alice) < SILENT, 'a muted owner is heard');
  assert.ok(await levelOnceSilent(carol, code, ids.alice) < SILENT, 'a muted owner is heard');
  assert.equal(await alice.textContent(`#room-float-sb-selfmute-${code}`), '🔇 MIC MUTED');
  await selfMute(alice, code);
  await waitHeard(bob, code, ids.alice);

  // Released (the owner's SNATCH button reads "Release Mic"): silent again, and free for the others.
  assert.equal(await alice.textContent(`#room-float-sb-jump-${code}`), 'Release Mic');
  await alice.click(`#room-float-sb-jump-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-lock-${c}`)?.textContent === '🎙️ LOCK', code);
  assert.ok(await levelOnceSilent(bob, code, ids.alice) < SILENT, 'a released owner is heard');
  await lock(bob, code);
  await waitHeard(alice, code, ids.bob);
  await waitHeard(carol, code, ids.bob);
  assert.ok(await levelOnceSilent(carol, code, ids.alice) < SILENT, 'the former owner is heard');
  // The former owner stopped sending when it let go.
  const before = await audioPacketsSent(alice, code);
  await receivedLevel(alice, code, ids.bob);
  assert.equal(await audioPacketsSent(alice, code), before, 'the former owner still sends');
});

test('raised hands stay on top of a long member list: no member shows above them as it scrolls', async () => {
  const room = addRoom();
  const { code } = room;
  // A crowded room: forty members besides the two in voice.
  const crowd = Array.from({ length: 40 }, (_, i) => [`member${i}`, 400 + i]);
  seedUsers(server, crowd);
  server.state.roomPresence.set(code, crowd.map(([, id]) => id));
  const alice = await inVoice('alice', code);
  const bob = await inVoice('bob', code);
  await lock(alice, code);
  await press(bob, `#room-float-sb-raise-${code}`);
  await alice.waitForFunction((c) => document.querySelectorAll(`#room-float-sidebar-users-${c} .user-item`).length > 40
    && document.querySelector(`#room-float-sidebar-users-${c} .room-queue-sticky .user-item`), code);
  const above = await alice.evaluate((c) => {
    const list = document.getElementById(`room-float-sidebar-users-${c}`);
    list.scrollTo({ top: list.scrollHeight / 2, behavior: 'instant' });
    const box = list.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + 2);
    return hit?.closest('.room-queue-sticky') ? null : hit?.outerHTML.slice(0, 100) ?? 'nothing';
  }, code);
  assert.equal(above, null, 'a member row shows above the raised hands');
});

test('hands and snatch from the panel: the server hands the armed member the microphone, and a freed one goes to the first raised hand', async () => {
  const { room, alice, bob, carol } = await threeInVoice();
  const code = room.code;
  // Long enough to see the armed state on a loaded machine before the server acts on it.
  server.state.voiceScript.snatchAfterMs = 10000;
  await lock(alice, code);
  await waitHeard(bob, code, ids.alice);
  await press(bob, `#room-float-sb-raise-${code}`);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-raise-${c}`).textContent === '✋ LOWER', code);
  assert.deepEqual(server.voiceState(code).queue, [ids.bob]);
  await alice.waitForFunction((c) => document.querySelector(`#room-float-hand-count-${c} .room-float-chip-value`)?.textContent === '1', code);

  await press(carol, `#room-float-sb-jump-${code}`);
  await carol.waitForFunction((c) => document.getElementById(`room-float-sb-jump-${c}`).textContent === '⚡ ACTIVATED', code);
  assert.equal(await carol.textContent(`#room-float-sb-lock-${code}`), '🎙️ SNATCHING');
  assert.deepEqual(server.voiceState(code).jump, [ids.carol]);
  // The server passes the microphone by itself once it allows the snatch.
  await waitHeard(bob, code, ids.carol, 30000);
  assert.ok(await levelOnceSilent(bob, code, ids.alice) < SILENT, 'the owner who lost the mic is still heard');
  await alice.waitForFunction((c) => document.getElementById(`room-float-sb-lock-${c}`).textContent === 'MIC USED', code);
  await carol.waitForFunction((c) => document.getElementById(`room-float-sb-lock-${c}`).textContent === '🎙️ USED', code);
  assert.equal(await carol.textContent(`#room-float-sb-jump-${code}`), 'Release Mic');
  assert.deepEqual(server.voiceState(code).jump, []);

  // Carol lets go: the first raised hand takes the microphone.
  await press(carol, `#room-float-sb-jump-${code}`);
  await waitHeard(alice, code, ids.bob);
  await bob.waitForFunction((c) => document.getElementById(`room-float-sb-raise-${c}`).textContent === '🎤 HAS MIC', code);
  assert.deepEqual(server.voiceState(code), { members: [ids.alice, ids.bob, ids.carol], owner: ids.bob, queue: [], jump: [] });
  assert.ok(await levelOnceSilent(alice, code, ids.carol) < SILENT, 'the member who let go is still heard');
});

test('a late joiner hears the owner through its own offer, without renegotiation', async () => {
  const { room, alice } = await threeInVoice();
  await lock(alice, room.code);
  const before = sent('alice', 'voice-offer').length;
  const dave = await inVoice('dave', room.code);
  await waitConnected(dave, room.code, [ids.alice, ids.bob, ids.carol]);
  await waitHeard(dave, room.code, ids.alice);
  assert.equal(sent('alice', 'voice-offer').length, before, 'the owner renegotiated for the newcomer');
  assert.deepEqual(sent('dave', 'voice-offer').map((e) => e.args[0].targetUserId).sort(), [ids.alice, ids.bob, ids.carol]);
});

test('a member who reloads is replaced by a new connection', async () => {
  const { room, alice, bob } = await threeInVoice();
  await lock(alice, room.code);
  await waitHeard(bob, room.code, ids.alice);
  await alice.evaluate(([c, id]) => { window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.__old = true; }, [room.code, ids.bob]);
  await bob.reload();
  await bob.waitForFunction((c) => window.__velmorinVoice?.activeVoice(c)?.inVoice === true, room.code, { timeout: 20000 });
  await waitConnected(alice, room.code, [ids.bob]);
  assert.equal(await alice.evaluate(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.__old === true, [room.code, ids.bob]), false);
  await waitHeard(bob, room.code, ids.alice);
});

test('both ends renegotiating at once settle the glare, and each end keeps its change', async () => {
  const { room, alice, bob } = await threeInVoice();
  await lock(alice, room.code);
  await waitHeard(bob, room.code, ids.alice);
  // Each side adds something and offers at the same moment, three times over.
  const change = ([c, id]) => {
    const voice = window.__velmorinVoice.activeVoice(c);
    voice.mesh.peer(id).connection.addTransceiver('audio', { direction: 'recvonly' });
    return voice.mesh.renegotiate(id);
  };
  const settled = ([c, id]) => {
    const pc = window.__velmorinVoice.activeVoice(c).mesh.peer(id)?.connection;
    return pc && pc.signalingState === 'stable' && pc.getTransceivers().every((t) => t.mid !== null);
  };
  for (let round = 0; round < 3; round++) {
    await Promise.all([alice.evaluate(change, [room.code, ids.bob]), bob.evaluate(change, [room.code, ids.alice])]);
    await alice.waitForFunction(settled, [room.code, ids.bob], { timeout: 20000 });
    await bob.waitForFunction(settled, [room.code, ids.alice], { timeout: 20000 });
  }
  assert.equal(await alice.evaluate(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.getTransceivers().length, [room.code, ids.bob]),
    await bob.evaluate(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id).connection.getTransceivers().length, [room.code, ids.alice]));
  await waitHeard(bob, room.code, ids.alice);
});

test('an offer from somebody not in the room\'s voice is not answered', async () => {
  const { room, alice } = await threeInVoice();
  const offer = await alice.evaluate(async () => {
    const pc = new RTCPeerConnection();
    pc.addTransceiver('audio');
    const made = await pc.createOffer();
    pc.close();
    return { type: made.type, sdp: made.sdp };
  });
  server.forgeSignal(room.code, ids.dave, ids.alice, 'voice-offer', { offer });
  await alice.waitForTimeout(800);
  assert.deepEqual(sent('alice', 'voice-answer').filter((e) => e.args[0].targetUserId === ids.dave), []);
  assert.equal(await alice.evaluate(([c, id]) => window.__velmorinVoice.activeVoice(c).mesh.peer(id) === undefined, [room.code, ids.dave]), true);
});

test('a member dropped mid-call rejoins once, on a new session, and hears the owner again', async () => {
  const { room, alice, bob } = await threeInVoice();
  await lock(alice, room.code);
  await waitHeard(bob, room.code, ids.alice);
  await bob.evaluate((c) => { window.__velmorinVoice.activeVoice(c).__before = true; }, room.code);
  server.log.length = 0;
  server.dropClient(ids.bob);
  // The server forgot bob's voice with his socket: a new session takes the old one's place.
  await bob.waitForFunction((c) => { const v = window.__velmorinVoice.activeVoice(c); return v && !v.__before; }, room.code, { timeout: 30000, polling: 100 });
  await waitConnected(bob, room.code, [ids.alice, ids.carol], 30000);
  await waitHeard(bob, room.code, ids.alice);
  await bob.waitForTimeout(1500);
  assert.equal(sent('bob', 'voice-join').length, 1);
  assert.deepEqual(server.voiceState(room.code).members.filter((id) => id === ids.bob), [ids.bob]);
  assert.equal(await bob.evaluate((c) => window.__velmorinVoice.voiceByRoom.size === 1 && window.__velmorinVoice.activeVoice(c).socket._wrappedHandlers.length > 0, room.code), true);
});
