// The DM conversation's rules: which pending bubble an own echo confirms, paging after the list
// cap, read receipts, "Seen", unread marks, buzz, and window ids for odd codes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import type { Message } from '../../../web/src/net/records.ts';
import { sendBuzz, BUZZ_OFFLINE, BUZZ_TIMED_OUT, BUZZ_FAILED, BUZZ_COOLDOWN_MS } from '../../../web/src/dms/buzz-out.ts';
import type { BubbleContext } from '../../../web/src/dms/dm-bubble.ts';
import { isEnvelope, shownText } from '../../../web/src/dms/dm-bubble.ts';
import { cloneDmWindow, dmPart, dmWindowOf } from '../../../web/src/dms/dm-ids.ts';
import { ClearSendNotice, markAppended, markClearMessages } from '../../../web/src/dms/e2e-marks.ts';
import { DecryptedImageUrls, revealEncryptedImages } from '../../../web/src/dms/dm-images.ts';
import { appendDmMessage, prependDmHistory, renderDmHistory, showEdit } from '../../../web/src/dms/dm-list.ts';
import { friendButtonAction, isDmLocked } from '../../../web/src/dms/friends-state.ts';
import { CHIME_SECONDS, DmChime } from '../../../web/src/dms/dm-sound.ts';
import { matchOwnEcho, oldestShownId, seenTargetId } from '../../../web/src/dms/list-rules.ts';
import { markupToPlainText, outgoingText } from '../../../web/src/dms/compose-rules.ts';
import { offlineDmsText } from '../../../web/src/dms/open-dm.ts';
import { ReadReceipts } from '../../../web/src/dms/read-receipts.ts';
import { DmConversation } from '../../../web/src/dms/dm-conversation.ts';
import type { DmDeps } from '../../../web/src/dms/dm-deps.ts';
import type { DmWindows } from '../../../web/src/dms/dm-windows.ts';
import { windowState } from './support/window.ts';
import { DM_UNREAD_KEY, dropUnreadMark, readUnreadMark, storeUnreadMark } from '../../../web/src/dms/unread-mark.ts';
import { FakeClock } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

const ENVELOPE = JSON.stringify({ v: 2, iv: 'aaaaaaaa', ct: 'bbbbbbbbbbbb' });

test('an own echo confirms the pending bubble it names, else the one sent with its content; with none it is a new message', () => {
  type Case = [string, Array<{ id: string; raw: string }>, unknown, boolean, string | undefined, ReturnType<typeof matchOwnEcho>];
  const cases: Case[] = [
    ['the one pending bubble', [{ id: 'sending-1', raw: 'hi' }], 'hi', false, undefined, { kind: 'confirm', pendingId: 'sending-1' }],
    ['the oldest of two with the same text', [{ id: 'sending-1', raw: 'hi' }, { id: 'sending-2', raw: 'hi' }], 'hi', false, undefined, { kind: 'confirm', pendingId: 'sending-1' }],
    ['the one with the same text, not the oldest', [{ id: 'sending-1', raw: 'a' }, { id: 'sending-2', raw: 'b' }], 'b', false, undefined, { kind: 'confirm', pendingId: 'sending-2' }],
    ['a file echo', [{ id: 'sent-file-5', raw: '/uploads/1-a.png' }], '/uploads/1-a.png', false, undefined, { kind: 'confirm', pendingId: 'sent-file-5' }],
    ['sent from another device, nothing pending', [], 'from my phone', false, undefined, { kind: 'append' }],
    ['sent from another device while this window sends', [{ id: 'sending-1', raw: 'mine' }], 'from my phone', false, undefined, { kind: 'append' }],
    ['confirmed bubbles never match again', [{ id: '41', raw: 'hi' }], 'hi', false, undefined, { kind: 'append' }],
    ['a buzz bubble keeps its id', [{ id: 'buzz-9', raw: 'hi' }], 'hi', false, undefined, { kind: 'append' }],
    ['an envelope takes the oldest pending', [{ id: 'sending-1', raw: 'plain' }, { id: 'sending-2', raw: 'x' }], ENVELOPE, true, undefined, { kind: 'confirm', pendingId: 'sending-1' }],
    ['an envelope with nothing pending', [], ENVELOPE, true, undefined, { kind: 'append' }],
    ['the id returned names the bubble, though the server changed the text', [{ id: 'sending-1', raw: 'a' }, { id: 'sending-2', raw: 'darn' }], '****', false, 'sending-2', { kind: 'confirm', pendingId: 'sending-2' }],
    ['an id returned that is not pending here: another window sent it, though the text is the same', [{ id: 'sending-1', raw: 'hi' }], 'hi', false, 'sending-7', { kind: 'append' }],
  ];
  for (const [name, pending, content, envelope, clientMsgId, expected] of cases) {
    assert.deepEqual(matchOwnEcho(pending, content, envelope, clientMsgId), expected, name);
  }
});

test('"Seen" goes under the newest own message the partner has read, and paging continues from the oldest server id', () => {
  const seen: Array<[string[], number, string | null]> = [
    [['5', '7', '9'], 8, '7'],
    [['5', '7', '9'], 9, '9'],
    [['5', '7', '9'], 4, null],
    [['5', 'sending-1', '7'], 100, '7'],
    [[], 100, null],
  ];
  for (const [ids, upTo, expected] of seen) assert.equal(seenTargetId(ids, upTo), expected, `${ids} / ${upTo}`);
  assert.equal(oldestShownId(['buzz-1', 'sending-2', '12', '13']), 12);
  assert.equal(oldestShownId(['sending-2']), null);
});

function listFixture() {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  const list = doc.createElement('div');
  doc.body.append(list);
  const ctx: BubbleContext = {
    view: { doc, serverUrl: 'http://srv', currentUserId: 1, readableTextColor: (c) => c },
    currentUser: { id: 1, username: 'me' },
    partner: { id: 2, username: 'nina' },
    isHiddenUser: (id) => String(id) === '66',
  };
  return { doc, list, ctx };
}

const at = (minutes: number): string => new Date(Date.UTC(2026, 0, 5, 12, 0) + minutes * 60_000).toISOString();
const msg = (id: number, userId = 2, minutes = id): Message => ({ id, user_id: userId, username: userId === 1 ? 'me' : 'nina', content: `m${id}`, created_at: at(minutes) });
const ids = (list: HTMLElement): string[] => [...list.children].map((el) => (el as HTMLElement).dataset.msgId ?? (el as HTMLElement).className);

test('a first load of 100 allows paging, 99 does not; the unread divider goes before the marked message', () => {
  const { list, ctx } = listFixture();
  const paging = { oldestMsgId: null as Message['id'] | null, noMoreHistory: false };
  const hundred = Array.from({ length: 100 }, (_, i) => msg(i + 1));
  assert.equal(renderDmHistory(list, hundred, ctx, paging, null), null);
  assert.deepEqual(paging, { oldestMsgId: 1, noMoreHistory: false });
  const divider = renderDmHistory(list, hundred.slice(1), ctx, paging, '50');
  assert.deepEqual(paging, { oldestMsgId: 2, noMoreHistory: true });
  assert.equal((divider?.nextElementSibling as HTMLElement).dataset.msgId, '50');
  renderDmHistory(list, [], ctx, paging, null);
  assert.deepEqual(paging, { oldestMsgId: null, noMoreHistory: false });
  assert.equal(list.textContent, '💬No messages yetSay hello! 👋');
});

test('appends past the cap drop the oldest elements and move paging to the oldest message still shown', () => {
  const { list, ctx } = listFixture();
  const paging = { oldestMsgId: null as Message['id'] | null, noMoreHistory: true };
  renderDmHistory(list, [msg(1), msg(2), msg(3)], ctx, paging, null);
  assert.deepEqual(ids(list), ['dm-float-date-sep', '1', '2', '3']);
  appendDmMessage(list, msg(4), ctx, paging, 4);
  assert.deepEqual(ids(list), ['1', '2', '3', '4']);
  assert.deepEqual(paging, { oldestMsgId: 1, noMoreHistory: false });
  appendDmMessage(list, msg(5), ctx, paging, 4);
  appendDmMessage(list, { ...msg(6), id: 'sending-6', user_id: 1 }, ctx, paging, 4);
  assert.deepEqual(ids(list), ['3', '4', '5', 'sending-6']);
  assert.equal(paging.oldestMsgId, 3);
  // The page before 3 brings 1 and 2 back: nothing is skipped.
  prependDmHistory(list, [msg(1), msg(2)], ctx);
  assert.deepEqual(ids(list), ['dm-float-date-sep', '1', '2', '3', '4', '5', 'sending-6']);
});

test('grouping: the same author within five minutes shares a group; a hidden user\'s message is drawn under the hiding class', () => {
  const { list, ctx } = listFixture();
  const paging = { oldestMsgId: null as Message['id'] | null, noMoreHistory: false };
  renderDmHistory(list, [msg(1, 2, 0), { ...msg(2, 2, 0), created_at: new Date(Date.parse(at(0)) + 299_000).toISOString() }, msg(3, 2, 10), msg(4, 66, 11)], ctx, paging, null);
  const grouped = [...list.querySelectorAll('[data-msg-id]')].map((el) => el.classList.contains('dm-float-msg-wrap-grouped'));
  assert.deepEqual(grouped, [false, true, false, false]);
  assert.ok(list.querySelector('[data-msg-id="4"]')!.classList.contains('user-blocked-hidden'));
  assert.match(list.querySelector('[data-msg-id="4"]')!.textContent ?? '', /\S/);
});

test('a server edit replaces the text and tags it, but not while the bubble is being edited here', () => {
  const { list, ctx } = listFixture();
  const paging = { oldestMsgId: null as Message['id'] | null, noMoreHistory: false };
  renderDmHistory(list, [msg(1), msg(2)], ctx, paging, null);
  assert.equal(showEdit(list, '1', 'new **text**', ctx), true);
  assert.equal(list.querySelector('[data-msg-id="1"] .dm-float-msg-content')!.innerHTML, 'new <strong>text</strong><span class="dm-edited-tag">(edited)</span>');
  list.querySelector('[data-msg-id="2"]')!.classList.add('dm-editing');
  assert.equal(showEdit(list, 2, 'ignored', ctx), false);
  assert.equal(showEdit(list, 'x"]', 'ignored', ctx), false);
});

test('read receipts wait 500 ms, a newer arrival replaces the pending one, and local ids fall back to the newest known id', async () => {
  const clock = new FakeClock();
  const sent: unknown[] = [];
  let enabled = true;
  const receipts = new ReadReceipts({ clock, enabled: () => enabled, latestIdOf: () => 77, emit: (_e, payload) => sent.push(payload) });
  receipts.markRead('c', 10, false);
  await clock.advance(400);
  receipts.markRead('c', '11', false);
  await clock.advance(400);
  assert.deepEqual(sent, []);
  await clock.advance(100);
  assert.deepEqual(sent, [{ code: 'c', messageId: 11 }]);
  receipts.markRead('c', 'sending-5', true);
  assert.deepEqual(sent.at(-1), { code: 'c', messageId: 77 });
  enabled = false;
  receipts.markRead('c', 12, true);
  assert.equal(sent.length, 2);
});

test('the unread mark is one JSON object per storage; a broken entry counts as no mark', () => {
  const storage = memoryStorage();
  storeUnreadMark(storage, 'a', 5);
  storeUnreadMark(storage, 'b#c', '9');
  assert.deepEqual(JSON.parse(storage.map.get(DM_UNREAD_KEY)!), { a: '5', 'b#c': '9' });
  assert.equal(readUnreadMark(storage, 'a'), '5');
  dropUnreadMark(storage, 'a');
  assert.equal(readUnreadMark(storage, 'a'), null);
  storage.map.set(DM_UNREAD_KEY, '{broken');
  assert.equal(readUnreadMark(storage, 'b#c'), null);
  assert.equal(readUnreadMark(null, 'a'), null);
});

test('window parts are found by id for codes that selectors treat specially', () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = '<div id="dm-float-modal" style="display:none"><div id="dm-float-messages"></div><span id="other"></span></div>';
  for (const code of ['plain', 'a.b:c', 'x#y[z]', '"><img src=x>', 'sp ace', '1']) {
    const root = cloneDmWindow(doc, code, true)!;
    assert.equal(root.id, `dm-float-modal-${code}`);
    assert.equal(dmWindowOf(doc, code), root);
    assert.equal(dmPart(doc, 'messages', code)?.parentElement, root, code);
    assert.equal(cloneDmWindow(doc, code, true), root, 'reused');
    assert.ok(root.classList.contains('standalone'));
  }
  assert.equal(doc.querySelectorAll('#other').length, 7);
  assert.equal(doc.getElementById('dm-float-messages')?.parentElement?.id, 'dm-float-modal');
});

test('a buzz: cooldown, undo on refusal, time-out and offline', async () => {
  const clock = new FakeClock();
  const log: string[] = [];
  let answer: ((reply: unknown) => void) | null = null;
  let connected = true;
  const deps = {
    clock,
    connected: () => connected,
    emit: (_code: string, reply: (r: unknown) => void) => { answer = reply; log.push('emit'); },
    showBubble: () => { log.push('bubble'); return () => log.push('bubble gone'); },
    setButton: (_c: string, s: { sent?: boolean; enabled?: boolean }) => { if (s.enabled !== undefined) log.push(s.enabled ? 'enabled' : 'disabled'); },
    warn: (m: string) => log.push(`warn ${m}`),
  };
  const dm = { buzzCooldownUntil: 0 };
  assert.equal(sendBuzz('c', dm, true, deps), false);
  assert.equal(sendBuzz('c', dm, false, deps), true);
  assert.equal(sendBuzz('c', dm, false, deps), false, 'cooling down');
  answer!({ ok: true });
  await clock.advance(BUZZ_COOLDOWN_MS);
  assert.deepEqual(log, ['bubble', 'disabled', 'emit', 'enabled']);
  log.length = 0;
  sendBuzz('c', dm, false, deps);
  answer!({ ok: false });
  assert.deepEqual(log, ['bubble', 'disabled', 'emit', 'enabled', 'bubble gone', `warn ${BUZZ_FAILED}`]);
  assert.equal(dm.buzzCooldownUntil, 0);
  log.length = 0;
  sendBuzz('c', dm, false, deps);
  await clock.advance(6000);
  answer!({ ok: true });
  assert.deepEqual(log.slice(-2), ['bubble gone', `warn ${BUZZ_TIMED_OUT}`]);
  connected = false;
  log.length = 0;
  sendBuzz('c', dm, false, deps);
  assert.deepEqual(log.slice(-2), ['bubble gone', `warn ${BUZZ_OFFLINE}`]);
});

test('text rules: commands lose their formatting, plain text for copying, envelopes, friends-only lock, offline notice', () => {
  assert.equal(outgoingText('[b]/roll[/b] 20'), '/roll 20');
  assert.equal(outgoingText('[B][color=red]/me[/color][/B] waves'), '/me waves');
  assert.equal(outgoingText('[b]hi[/b] /x'), '[b]hi[/b] /x');
  assert.equal(markupToPlainText('**a** [b]b[/b] [link](https://x.test) `c`\n[file:r.pdf](/u/r.pdf|1 KB)'), 'a b link c\nr.pdf');
  assert.equal(markupToPlainText('e2e-img:image/png:/uploads/x'), '');
  assert.equal(isEnvelope(ENVELOPE), true);
  assert.equal(isEnvelope('{"v":3,"iv":"a","ct":"b"}xxxxxxxx'), false);
  assert.equal(shownText(ENVELOPE), '[Encrypted — unable to decrypt]');
  assert.equal(shownText({}), '[Encrypted — unable to decrypt]');
  const partner = { id: 2, dmFriendsOnly: true };
  const locked: Array<[Parameters<typeof isDmLocked>[0], boolean]> = [
    [{ partner, currentUser: { id: 1 }, grace: false, relationship: 'none' }, true],
    [{ partner, currentUser: { id: 1, isAdmin: true }, grace: false, relationship: 'none' }, false],
    [{ partner, currentUser: { id: 1 }, grace: true, relationship: 'none' }, false],
    [{ partner, currentUser: { id: 1 }, grace: false, relationship: 'accepted' }, false],
    [{ partner: { id: 2 }, currentUser: { id: 1 }, grace: false, relationship: 'none' }, false],
    [{ partner, currentUser: { id: '2' }, grace: false, relationship: 'none' }, false],
  ];
  for (const [facts, expected] of locked) assert.equal(isDmLocked(facts), expected, JSON.stringify(facts));
  assert.deepEqual(friendButtonAction('pending_received', 2), { request: ['friend-request-action', { requesterId: 2, action: 'accept' }], next: 'accepted' });
  assert.equal(offlineDmsText([{ dm_target: { username: 'a' } }]), 'New message from a');
  assert.equal(offlineDmsText([{}, {}, { dm_target: { display_name: 'Cy', username: 'c' } }]), 'New messages from Cy and 2 others');
  assert.equal(offlineDmsText([{}, {}]), 'New messages from someone and 1 other');
});

test('a DM text that must be encrypted goes out only as the encryption service made it, never in the clear', async () => {
  const { encryptOutgoing } = await import('../../../web/src/dms/outgoing-crypto.ts');
  const dm = { id: 1, code: 'dm-1', is_dm: true, dm_target: { id: 2 } };
  const room = { id: 2, code: 'lobby' };
  const clear = { content: 'hi', encrypted: false };
  assert.deepEqual(await encryptOutgoing(null, dm, 'hi', { differentCountryLogin: false }), clear);
  assert.deepEqual(await encryptOutgoing(null, dm, 'hi', null), clear);
  assert.deepEqual(await encryptOutgoing(null, room, 'hi', { differentCountryLogin: true }), clear);
  await assert.rejects(encryptOutgoing(null, dm, 'hi', { differentCountryLogin: true }), { message: 'Encryption is not ready yet.' });
  const service = { encryptOutgoing: async (_channel: unknown, text: string) => ({ content: `sealed(${text})`, encrypted: true }) };
  assert.deepEqual(await encryptOutgoing(service, dm, 'hi', { differentCountryLogin: true }), { content: 'sealed(hi)', encrypted: true });
  const failing = { encryptOutgoing: async () => { throw new Error('Could not fetch encryption key for this DM.'); } };
  await assert.rejects(encryptOutgoing(failing, dm, 'hi', { differentCountryLogin: true }), { message: 'Could not fetch encryption key for this DM.' });
});

test('a read receipt still waiting goes with its DM window', async () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  const clock = new FakeClock();
  const state = windowState('');
  const sent: unknown[] = [];
  const socket = { connected: () => true, emit: (event: string, payload: unknown) => void sent.push([event, payload]) };
  const deps = { doc, clock, state, socket } as unknown as DmDeps;
  const windows = { channelOf: () => null, list: () => null } as unknown as DmWindows;
  const conversation = new DmConversation(deps, windows, () => ({ doc }));
  const unwire = conversation.wire('abc', doc.body as HTMLElement);
  conversation.markRead('abc', 42, false);
  assert.equal(clock.pending, 1);
  unwire();
  await clock.advance(1000);
  assert.deepEqual(sent, []);
});

/** An audio context that records the nodes made on it; the test moves its clock and state. */
class FakeAudioContext {
  static last: FakeAudioContext;
  state: 'suspended' | 'running' | 'closed' = 'suspended';
  currentTime = 0;
  readonly destination = {};
  readonly nodes: Array<{ kind: string; disconnected: boolean; onended: (() => void) | null }> = [];
  resumes = 0;
  private resumed: (() => void) | null = null;

  constructor() {
    FakeAudioContext.last = this;
  }

  resume(): Promise<void> {
    this.resumes += 1;
    return new Promise((resolve) => { this.resumed = resolve; });
  }

  /** The user's first gesture lets the context run. */
  start(): void {
    this.state = 'running';
    this.resumed?.();
  }

  private node(kind: string) {
    const param = { setValueAtTime() {}, exponentialRampToValueAtTime() {} };
    const node = {
      kind, disconnected: false, onended: null as (() => void) | null, type: '', frequency: param, gain: param,
      connect: (next: unknown) => next, disconnect: () => { node.disconnected = true; }, start() {}, stop() {},
    };
    this.nodes.push(node);
    return node;
  }

  createOscillator() { return this.node('oscillator'); }
  createGain() { return this.node('gain'); }
}

test('the DM chime makes no audio nodes on a suspended context, sounds once per burst, and lets its nodes go when it ends', async () => {
  const chime = new DmChime();
  const win = { AudioContext: FakeAudioContext as unknown as typeof AudioContext };
  const oscillators = () => FakeAudioContext.last.nodes.filter((n) => n.kind === 'oscillator');
  for (let i = 0; i < 1000; i++) chime.play(win);
  const ctx = FakeAudioContext.last;
  assert.deepEqual([oscillators().length, ctx.resumes], [0, 1], 'a flood before any gesture makes no nodes and asks once to resume');
  ctx.start();
  await Promise.resolve();
  assert.equal(oscillators().length, 1, 'the waiting chime sounds once the context runs');
  for (let i = 0; i < 1000; i++) chime.play(win);
  assert.equal(oscillators().length, 1, 'a burst sounds as the one chime');
  ctx.currentTime = CHIME_SECONDS;
  chime.play(win);
  assert.equal(oscillators().length, 2);
  for (const osc of oscillators()) osc.onended?.();
  assert.ok(ctx.nodes.every((node) => node.disconnected), 'every node leaves the graph when its chime ends');
});

test('encryption marks: a lock on encrypted messages, an open lock on clear ones only beside encrypted ones; the clear-send line once per change', () => {
  const { list, ctx } = listFixture();
  const paging = { oldestMsgId: null, noMoreHistory: false };
  const label = (el: Element) => el.querySelector('.dm-e2e-mark')?.getAttribute('aria-label') ?? null;
  renderDmHistory(list, [msg(1), msg(2)], ctx, paging, null);
  markClearMessages(list);
  assert.deepEqual([...list.querySelectorAll('[data-msg-id]')].map(label), [null, null], 'no encrypted message: no marks');

  appendDmMessage(list, { ...msg(3), _e2e: true }, ctx, paging);
  appendDmMessage(list, { ...msg(4), content: ENVELOPE }, ctx, paging);
  markClearMessages(list);
  assert.deepEqual([...list.querySelectorAll('[data-msg-id]')].map(label), ['Not encrypted', 'Not encrypted', 'Encrypted', 'Encrypted']);
  markAppended(list, appendDmMessage(list, msg(5), ctx, paging));
  assert.equal(label(list.querySelector('[data-msg-id="5"]')!), 'Not encrypted', 'an appended clear message is marked alone');
  const fresh = listFixture();
  markAppended(fresh.list, appendDmMessage(fresh.list, msg(1), fresh.ctx, paging));
  markAppended(fresh.list, appendDmMessage(fresh.list, { ...msg(2), _e2e: true }, fresh.ctx, paging));
  assert.deepEqual([...fresh.list.querySelectorAll('[data-msg-id]')].map(label), ['Not encrypted', 'Encrypted'], 'the first encrypted message marks those before it');

  const notice = new ClearSendNotice();
  const lines = () => list.querySelectorAll('.dm-e2e-clear-notice').length;
  const sends: Array<[boolean, number]> = [[false, 1], [false, 1], [true, 1], [false, 2], [false, 2]];
  for (const [encrypted, expected] of sends) {
    notice.beforeSend('dm-1', encrypted, list);
    assert.equal(lines(), expected, `after a ${encrypted ? 'sealed' : 'clear'} send`);
  }
  const plain = listFixture();
  renderDmHistory(plain.list, [msg(1)], plain.ctx, paging, null);
  new ClearSendNotice().beforeSend('dm-2', false, plain.list);
  assert.equal(plain.list.querySelectorAll('.dm-e2e-clear-notice').length, 0, 'a conversation that never held encrypted messages gets no line');
});

test('a decrypted image keeps its object URL while it is shown: removed, drawn over, or with the window gone, the URL is released', async () => {
  const { doc, list } = listFixture();
  const win = doc.defaultView as unknown as Window & typeof globalThis;
  const live = new Set<string>();
  let next = 0;
  win.URL.createObjectURL = () => {
    const url = `blob:test/${++next}`;
    live.add(url);
    return url;
  };
  win.URL.revokeObjectURL = (url: string) => void live.delete(url);
  const urls = new DecryptedImageUrls(win);
  const holder = (n: number) => {
    const wrap = doc.createElement('div');
    wrap.dataset.msgId = String(n);
    wrap.innerHTML = `<span class="e2e-image-pending" data-e2e-image="e2e-img:image/png:/uploads/${n}.enc"></span>`;
    list.append(wrap);
    return wrap;
  };
  const [first, second, third] = [holder(1), holder(2), holder(3)];
  revealEncryptedImages(list, async () => new Blob(['png'], { type: 'image/png' }), urls);
  const shown = () => [...list.querySelectorAll<HTMLImageElement>('img.e2e-image')].map((img) => img.getAttribute('src'));
  for (let i = 0; i < 20 && shown().length < 3; i++) await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(shown(), ['blob:test/1', 'blob:test/2', 'blob:test/3']);

  first.remove();
  second.querySelector('img')!.replaceWith(doc.createTextNode('edited'));
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual([...live], ['blob:test/3'], 'a deleted or redrawn message releases its URL');
  assert.equal(third.querySelector('img')!.getAttribute('src'), 'blob:test/3');
  urls.releaseAll();
  assert.deepEqual([...live], [], 'the window going releases the rest');
});
