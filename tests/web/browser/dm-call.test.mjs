// DM video calls between users' apps in headless Chromium with fake devices, through the test chat
// server: ringing, answering, media both ways, the docks of the DM windows, and every way a call
// ends. Each call window's end texts reach the DM windows as notes, which the tests read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readable, textContrasts } from '../support/contrast.mjs';
import { waitForNotice } from '../support/notices.mjs';
import {
  app, callLabel, callWindow, freshDm, keptApp, notesIn, openDm, press, sentSignals, settle, traceOf, useCallServer, viewState, waitMediaIn, waitNote, waitState,
} from './dm-call-support.mjs';

let server;
useCallServer((s) => {
  server = s;
});

const dockOf = (page, code) => page.evaluate((c) => {
  const dock = document.getElementById(`dm-float-body-${c}`)?.querySelector('.dm-call-dock');
  return dock && !dock.hidden ? { state: dock.dataset.state, title: dock.querySelector('.dm-call-dock-title').textContent, sub: dock.querySelector('.dm-call-dock-sub').textContent } : null;
}, code);

const waitDock = (page, code, state) => page.waitForFunction(([c, s]) => {
  const dock = document.getElementById(`dm-float-body-${c}`)?.querySelector('.dm-call-dock');
  return s === null ? !dock || dock.hidden : dock && !dock.hidden && dock.dataset.state === s;
}, [code, state], { timeout: 60_000 });

const buttonOf = (page, code) => page.$eval(`#dm-float-call-btn-${code}`, (b) => ({ title: b.title, active: b.classList.contains('active'), ringing: b.classList.contains('ringing'), locked: b.classList.contains('locked') }));

/** demo (with the DM window open) calls nina (DM window open too); both call windows ring. */
async function ringing(code, { demo, nina }) {
  const demoDm = await openDm(demo, code);
  const ninaDm = await openDm(nina, code);
  await demoDm.click(`#dm-float-call-btn-${code}`);
  const caller = await callWindow(demo, code);
  const callee = await callWindow(nina, code);
  await Promise.all([waitState(caller, 'outgoing'), waitState(callee, 'incoming')]);
  return { demoDm, ninaDm, caller, callee };
}

async function answered(code, apps) {
  const call = await ringing(code, apps);
  await press(call.callee, '.dm-call-accept');
  await Promise.all([waitState(call.caller, 'active'), waitState(call.callee, 'active')]);
  return call;
}

async function keptPair() {
  return { demo: await keptApp('demo'), nina: await keptApp('nina') };
}

async function settled(apps) {
  for (const a of Object.values(apps)) await settle(a);
}

test('a call rings, shows in both DM windows, carries sound and picture both ways, and ends for both on hang-up', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { demoDm, ninaDm, caller, callee } = await ringing(code, apps);
  await Promise.all([waitDock(demoDm, code, 'outgoing'), waitDock(ninaDm, code, 'incoming')]);
  assert.deepEqual(await dockOf(demoDm, code), { state: 'outgoing', title: 'Calling Nina…', sub: 'Ringing' });
  assert.deepEqual(await dockOf(ninaDm, code), { state: 'incoming', title: 'Incoming video call', sub: 'Demo User' });
  assert.deepEqual(await buttonOf(ninaDm, code), { title: 'Incoming video call', active: true, ringing: true, locked: false });

  await press(callee, '.dm-call-accept');
  await Promise.all([waitState(caller, 'active'), waitState(callee, 'active')]);
  await Promise.all([waitMediaIn(caller), waitMediaIn(callee)]);
  assert.ok(sentSignals(1, 'offer').length >= 1);
  assert.equal(sentSignals(10, 'offer').length, 0, 'only the caller offers');
  await waitDock(demoDm, code, 'active');
  assert.equal((await dockOf(demoDm, code)).title, 'Video call with Nina');
  assert.equal((await buttonOf(demoDm, code)).title, 'Return to call');

  await press(caller, '.dm-call-hangup');
  await Promise.all([
    demoDm.waitForFunction((c) => [...document.querySelectorAll(`#dm-float-messages-${c} .dm-call-note`)].some((n) => /^📹 Call ended · 0:\d\d$/.test(n.textContent)), code),
    ninaDm.waitForFunction((c) => [...document.querySelectorAll(`#dm-float-messages-${c} .dm-call-note`)].some((n) => /^📹 Call ended · 0:\d\d$/.test(n.textContent)), code),
  ]);
  await Promise.all([waitDock(demoDm, code, null), waitDock(ninaDm, code, null)]);
  assert.deepEqual(await buttonOf(ninaDm, code), { title: 'Start video call', active: false, ringing: false, locked: false });
  // The note is what the new conversation holds: it no longer says it has nothing.
  for (const dm of [demoDm, ninaDm]) assert.equal(await dm.evaluate((c) => !!document.querySelector(`#dm-float-messages-${c} .dm-float-empty`), code), false);
  await settled(apps);
});

test('the DM windows\' call docks read at 4.5:1 or better: Answer while it rings, Return during the call', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { ninaDm, callee } = await ringing(code, apps);
  await waitDock(ninaDm, code, 'incoming');
  const words = async (page, button) => (await textContrasts(page, `#dm-float-body-${code} .dm-call-dock`)).filter(([name]) => name === '' || name.includes(button));
  const answer = await words(ninaDm, 'dm-call-dock-accept');
  assert.ok(answer.length >= 1, JSON.stringify(answer));
  readable(answer);
  await press(callee, '.dm-call-accept');
  await waitDock(ninaDm, code, 'active');
  const back = await words(ninaDm, 'dm-call-dock-show');
  assert.ok(back.length >= 1, JSON.stringify(back));
  readable(back);
  await press(callee, '.dm-call-hangup');
  await settled(apps);
});

test('muting reaches the partner as "media", and the partner shows muted', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { caller, callee } = await answered(code, apps);
  await callee.keyboard.press('m');
  await caller.waitForFunction(() => document.querySelector('.dm-call-win').classList.contains('dm-call-remote-muted'));
  assert.equal(await caller.textContent('.dm-call-status'), 'Muted');
  assert.equal(sentSignals(10, 'media').at(-1).mic, false);
  assert.equal(await callee.getAttribute('.dm-call-mic', 'aria-pressed'), 'true');
  await press(callee, '.dm-call-cam');
  await caller.waitForFunction(() => document.querySelector('.dm-call-status').textContent === 'Camera is off · Muted');
  await press(callee, '.dm-call-hangup');
  await settled(apps);
});

test('the call\'s settings show their choices as the panel draws them: dark boxes in the window\'s own font', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { caller } = await ringing(code, apps);
  await press(caller, '.dm-call-set');
  await caller.waitForSelector('.dm-call-devices', { state: 'visible' });
  const looks = await caller.$$eval('.dm-call-devices select', (selects) => selects.filter((s) => s.getBoundingClientRect().height > 0).map((s) => {
    const style = getComputedStyle(s);
    return { font: style.fontFamily, appearance: style.appearance, background: style.backgroundColor };
  }));
  const font = await caller.evaluate(() => getComputedStyle(document.body).fontFamily);
  assert.ok(looks.length >= 2, 'the microphone and camera choices show');
  // The engine's own select ignores a dark background (a white box on the dark panel, in a fallback serif).
  for (const look of looks) assert.deepEqual(look, { font, appearance: 'none', background: 'rgb(22, 25, 36)' });
  await press(caller, '.dm-call-hangup');
  await settled(apps);
});

test('Decline on the ringing dock declines in the call window', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { demoDm, ninaDm } = await ringing(code, apps);
  await waitDock(ninaDm, code, 'incoming');
  await press(ninaDm, `#dm-float-body-${code} .dm-call-dock-decline`);
  await Promise.all([waitNote(demoDm, code, '📹 Nina declined the call'), waitNote(ninaDm, code, '📹 Call declined')]);
  await settled(apps);
});

test('a callee already in a call answers busy', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { caller } = await answered(code, apps);
  const omar = await app('omar');
  const other = freshDm(11, 10);
  const omarDm = await openDm(omar, other);
  await omarDm.click(`#dm-float-call-btn-${other}`);
  await waitNote(omarDm, other, '📹 Nina is on another call');
  assert.equal(await viewState(caller), 'active');
  assert.equal(apps.nina.shell.page(`dmcall-${other}`), null, 'no second call window opens');
  await press(caller, '.dm-call-hangup');
  await settled(apps);
  await settle(omar);
});

test('an invite the server never answers times out', async () => {
  const apps = await keptPair();
  const code = freshDm();
  server.state.dmCall.inviteAnswer = 'silent';
  const demoDm = await openDm(apps.demo, code);
  await demoDm.click(`#dm-float-call-btn-${code}`);
  await waitNote(demoDm, code, '📹 Call timed out — try again', 60_000);
  await settled(apps);
});

test('a user whose video calls are off is not rung: the caller gets the refusal, the callee a notice', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const nina = server.state.users.find((u) => u.id === 10);
  nina.dmCallsOff = true;
  try {
    const demoDm = await openDm(apps.demo, code);
    await demoDm.click(`#dm-float-call-btn-${code}`);
    await waitNote(demoDm, code, '📹 Nina is not accepting video calls');
    await waitForNotice(apps.nina.main, 'Demo User tried to video call you — your video calls are off');
    assert.equal(apps.nina.shell.page(`dmcall-${code}`), null);
  } finally {
    nina.dmCallsOff = false;
  }
  await settled(apps);
});

test('the caller\'s window gone while ringing is a missed call for the callee', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { ninaDm } = await ringing(code, apps);
  const label = `dmcall-${code}`;
  await apps.demo.shell.closeWindow(label, apps.demo.shell.windows.get(label));
  await waitNote(ninaDm, code, '📹 Missed video call from Demo User');
  await settled(apps);
});

test('a signal from a third user is ignored, even when it names the partner\'s socket', async () => {
  const apps = await keptPair();
  const code = freshDm();
  const { caller, callee } = await answered(code, apps);
  const callId = sentSignals(10, 'accept').at(-1).callId;
  const [ninaSocket] = server.callSocketsOf(10);
  server.forgeCallSignal(11, 1, { channelCode: code, kind: 'hangup', callId, fromSocketId: ninaSocket });
  await callee.keyboard.press('m');
  await caller.waitForFunction(() => document.querySelector('.dm-call-win').classList.contains('dm-call-remote-muted'));
  assert.equal(await viewState(caller), 'active');
  assert.doesNotMatch(await traceOf(caller), /signal hangup/);
  await press(caller, '.dm-call-hangup');
  await settled(apps);
});

test('a callee whose socket drops rebinds the call to its new socket', async () => {
  const demo = await app('demo');
  const nina = await app('nina');
  const code = freshDm();
  const { caller, callee, demoDm } = await answered(code, { demo, nina });
  for (const id of server.callSocketsOf(10)) server.dropSocket(id);
  await caller.waitForFunction(() => /signal rebind/.test(window.dmCallTrace()), null, { timeout: 60_000 });
  assert.equal(await viewState(caller), 'active');
  await callee.waitForFunction(() => !document.querySelector('.dm-call-win').classList.contains('dm-call-reconnecting'));
  await press(callee, '.dm-call-hangup');
  await demoDm.waitForFunction((c) => [...document.querySelectorAll(`#dm-float-messages-${c} .dm-call-note`)].some((n) => n.textContent.startsWith('📹 Call ended · ')), code);
});

test('a partner friends-only and not a friend locks the call button', async () => {
  const apps = await keptPair();
  const code = freshDm();
  // The partner as demo sees it, with the partner's rule.
  server.state.rooms.find((r) => r.code === code).dm_target = { id: 10, username: 'nina', display_name: 'Nina', dmFriendsOnly: true };
  const demoDm = await openDm(apps.demo, code);
  await demoDm.waitForFunction((c) => document.getElementById(`dm-float-call-btn-${c}`).classList.contains('locked'), code);
  assert.equal((await buttonOf(demoDm, code)).title, 'Nina only accepts video calls from friends — add them as a friend first');
  await demoDm.click(`#dm-float-call-btn-${code}`, { force: true });
  await waitNote(demoDm, code, '🔒 Nina only accepts video calls from friends');
  assert.equal(apps.demo.shell.page(`dmcall-${code}`), null);
  await settled(apps);
});

test('the "Video calls" switch: the server keeps what it confirms, and an unconfirmed change rolls back and says so', async () => {
  const apps = await keptPair();
  const { main } = apps.nina;
  const nina = server.state.users.find((u) => u.id === 10);
  const switchOn = () => main.$eval('#call-pref', (el) => el.dataset.on);
  await main.waitForSelector('#call-pref.call-pref');
  assert.equal(await switchOn(), '1');
  await main.click('#call-pref');
  await apps.nina.shell.waitFor('the setting stored', () => nina.dmCallsOff === true);
  assert.equal(await switchOn(), '0');
  assert.equal(await main.$eval('#call-pref', (el) => el.title), 'Incoming video calls are auto-declined — click to accept calls');

  server.state.dmCall.confirmPrivacy = false;
  await main.click('#call-pref');
  assert.equal(await switchOn(), '1');
  await waitForNotice(main, 'Your video call setting was not saved');
  assert.equal(await switchOn(), '0', 'back to what the server confirmed');
  nina.dmCallsOff = false;
  server.state.dmCall.confirmPrivacy = true;
  await main.click('#call-pref');
  await main.waitForFunction(() => document.getElementById('call-pref').dataset.on === '1');
});

test('a burst of rings and cancels opens one call window, brings it forward once, and leaves one note with the count', async () => {
  // Omar's own app, so that no kept app of the file hears the rings.
  const omar = await app('omar');
  const code = freshDm(1, 11);
  const omarDm = await openDm(omar, code);
  const label = callLabel(code);
  // Ring/cancel pairs 50 ms apart, as a hostile caller sends them (the pace is the attack's own).
  let sent = 0;
  const pair = async () => {
    const callId = `burst${sent++}`;
    server.forgeCallSignal(1, 11, { channelCode: code, kind: 'ring', callId });
    await new Promise((resolve) => setTimeout(resolve, 25));
    server.forgeCallSignal(1, 11, { channelCode: code, kind: 'cancel', callId });
    await new Promise((resolve) => setTimeout(resolve, 25));
  };
  // The first rings open the call window; the burst goes on until it hears them, then 150 more.
  let callPage = null;
  void callWindow(omar, code).then((page) => { callPage = page; }, () => undefined);
  while (!(callPage && /signal ring/.test(await traceOf(callPage)))) {
    assert.ok(sent < 1_200, 'the call window heard no ring within a minute');
    await pair();
  }
  for (let i = 0; i < 150; i++) await pair();
  await omar.shell.waitFor('the call window to close', () => !omar.shell.windows.has(label), { timeout: 60_000 });
  await omarDm.waitForFunction((c) => document.querySelectorAll(`#dm-float-messages-${c} .dm-call-note`).length > 0, code);
  const notes = await notesIn(omarDm, code);
  assert.equal(notes.length, 1, notes.join(' | '));
  const count = Number(/^📹 (\d+) missed video calls from Demo User$/.exec(notes[0])?.[1]);
  assert.ok(count >= 150 && count <= sent, `${notes[0]} of ${sent} rung`);
  const asks = (name) => omar.shell.calls.filter((c) => c.kind === 'window' && c.name === name && c.args?.target === label).length;
  assert.equal(omar.shell.calls.filter((c) => c.kind === 'create' && c.name === label).length, 1, 'one call window');
  assert.equal(asks('setFocus'), 0, 'the open window is not focused again');
  // Once as the main window opens it, once as it takes its first ring.
  assert.equal(asks('requestUserAttention'), 2);
});

test('the "Video calls" switch flipped twice within one round trip ends in the last choice, with no false warning', async () => {
  const omar = await app('omar');
  const { main } = omar;
  const user = server.state.users.find((u) => u.id === 11);
  await main.waitForSelector('#call-pref.call-pref');
  // Every state the switch shows from now on.
  await main.evaluate(() => {
    const el = document.getElementById('call-pref');
    window.__shown = [];
    new MutationObserver(() => {
      if (window.__shown.at(-1) !== el.dataset.on) window.__shown.push(el.dataset.on);
    }).observe(el, { attributes: true, attributeFilter: ['data-on'] });
  });
  const warned = () => waitForNotice(main, 'Your video call setting was not saved', { timeout: 10_000 });
  server.state.dmCall.confirmDelayMs = 1_500;
  try {
    await press(main, '#call-pref');
    await press(main, '#call-pref');
    // The server's answers come well after both flips; no warning follows once they have (the
    // page waits 8 s for an answer, so this waits a little longer for nothing to show).
    await warned().then(() => assert.fail('a warning that the setting was not saved'), () => undefined);
  } finally {
    server.state.dmCall.confirmDelayMs = 0;
  }
  assert.equal(user.dmCallsOff, false);
  assert.deepEqual(await main.evaluate(() => window.__shown), ['0', '1'], 'the earlier answer never showed');
});
