// DM video calls in headless Chromium with fake devices: each user's app is a fake shell with its
// main window signed in; the call windows it opens are pages of the same shell. Helpers wait for a
// user's call window and read what its engine and view show.
import { locateScript, press as pressAtCentre } from '../support/press.mjs';
import { after, afterEach, before } from 'node:test';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { toneWav } from './voice-support.mjs';

export const USERS = {
  demo: { id: 1 },
  nina: { id: 10, username: 'nina', displayName: 'Nina' },
  omar: { id: 11, username: 'omar', displayName: 'Omar' },
};

let server;
let browser;
const shells = [];
/** Apps kept across the tests of a file, by user name. */
const kept = new Map();

/** Registers the file's server and browser (fake camera and a tone as the microphone). */
export function useCallServer(started) {
  before(async () => {
    server = await startTestServer({ distDir, demo: true });
    // Calls are tried between users whose DMs go in the clear (the demo's users encrypt theirs).
    for (const user of server.state.users) user.differentCountryLogin = false;
    for (const u of [USERS.nina, USERS.omar]) {
      server.state.users.push({ ...u, password: 'x', email: `${u.username}@example.com`, avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
    }
    browser = await launchBrowser(mediaArgs(toneWav()));
    started(server, browser);
  });
  afterEach(async () => {
    for (const shell of shells.splice(0)) await shell.close();
    server.state.dmCall.inviteAnswer = null;
    server.state.dmCall.confirmPrivacy = true;
  });
  after(async () => {
    for (const user of kept.values()) await user.shell.close();
    kept.clear();
    await browser?.close();
    await server?.close();
  });
}

let codeSeq = 0;
/** A fresh DM between demo and nina. */
export function freshDm(a = 1, b = 10) {
  return server.createDm(a, b, { code: `call${++codeSeq}` }).code;
}

export const callLabel = (code) => `dmcall-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;
export const dmLabel = (code) => `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;

/**
 * A user's app kept for the file's other tests; they must leave it without call windows and with
 * only its main window (`settle`).
 */
export async function keptApp(username) {
  if (!kept.has(username)) kept.set(username, await app(username, { keep: true }));
  return kept.get(username);
}

/** Waits until the app's call windows have closed, then closes every window but the main one. */
export async function settle({ shell }) {
  await shell.waitFor('call windows to close', () => ![...shell.windows.keys()].some((l) => l.startsWith('dmcall-')), { timeout: 60_000 });
  for (const [label, entry] of [...shell.windows]) if (label !== 'main') await shell.closeWindow(label, entry);
}

/** One user's app: the main window signed in and showing home. */
export async function app(username, { keep = false } = {}) {
  const shell = await new FakeShell(browser, { baseUrl: server.url, commands: { set_window_pinned: null } }).start();
  if (!keep) shells.push(shell);
  shell.context.setDefaultTimeout(60_000);
  const user = server.state.users.find((u) => u.username === username);
  const main = await shell.open('main', '/index.html', { session: { token: server.issueToken(user.id), user: server.publicUser(user) } });
  await main.evaluate(() => window.__velmorinBoot);
  await main.waitForSelector('#home-screen', { state: 'visible' });
  return { shell, main, user };
}

/** The DM pop-out of `code` in a user's app. */
export async function openDm({ shell }, code) {
  const page = await shell.open(dmLabel(code), `/index.html?popout=dm&code=${encodeURIComponent(code)}`);
  await page.evaluate(() => window.__velmorinBoot);
  await page.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
  return page;
}

/** Waits until the app has opened its call window of `code`, and that window shows its view. */
export async function callWindow({ shell }, code, timeout = 60_000) {
  const page = await shell.waitFor(`call window ${code}`, () => shell.page(callLabel(code)), { timeout });
  await page.waitForSelector('.dm-call-win', { timeout });
  return page;
}

/** The call window's view state ("idle", "incoming", …, "ended"). */
export const viewState = (page) => page.evaluate(() => document.querySelector('.dm-call-win')?.dataset.state ?? null);

export function waitState(page, state, timeout = 60_000) {
  return page.waitForFunction((s) => document.querySelector('.dm-call-win')?.dataset.state === s, state, { timeout });
}

/** Waits until the partner's video plays in the call window with a picture, and their audio track is live. */
export function waitMediaIn(page, timeout = 60_000) {
  return page.waitForFunction(() => {
    const video = document.querySelector('.dm-call-remote');
    const audio = document.querySelector('.dm-call-remote-audio');
    const track = audio?.srcObject?.getAudioTracks?.()[0];
    return video?.videoWidth > 0 && !video.paused && track?.readyState === 'live' && !audio.paused;
  }, null, { timeout });
}

/** The call window's trace. */
/** The DM window's call notes. */
export const notesIn = (page, code) => page.evaluate((c) => [...(document.getElementById(`dm-float-messages-${c}`)?.querySelectorAll('.dm-call-note') ?? [])].map((n) => n.textContent), code);

export function waitNote(page, code, text, timeout = 60_000) {
  return page.waitForFunction(([c, t]) => [...(document.getElementById(`dm-float-messages-${c}`)?.querySelectorAll('.dm-call-note') ?? [])].some((n) => n.textContent === t), [code, text], { timeout });
}

/** The ended view's status line. */
export const endedText = (page) => page.evaluate(() => document.querySelector('.dm-call-status')?.textContent ?? null);

export const traceOf = (page) => page.evaluate(() => window.dmCallTrace?.() ?? '');

/** The signals a user's sockets sent, as the server recorded them. */
export function sentSignals(userId, kind) {
  const sockets = new Set(server.log.filter((e) => e.kind === 'socket-connect' && e.userId === userId).map((e) => e.id));
  return server.log.filter((e) => e.kind === 'socket-event' && e.event === 'dm-call-signal' && sockets.has(e.id) && (!kind || e.args[0]?.kind === kind)).map((e) => e.args[0]);
}

/**
 * Presses a control with trusted input at its visible centre, as a user does, once it shows (a
 * user waits for the ringing view's Accept); fails with the reason when it never does.
 */
export async function press(page, selector, { timeout = 15_000 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const found = await page.evaluate(locateScript(selector));
    if (!found.error || Date.now() > deadline) return pressAtCentre(page, selector);
    await page.waitForTimeout(50);
  }
}
