// The rules of the room staff's tools and of the floating room panel: options payloads, list and
// log rows, crop naming, greeter runs both ways, invitations, cascade, drag, resize and the cache.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  categoryOf, cropEncoding, listRow, logLabel, logRow, nextLogOffset, ROOM_SWITCHES, settingsPayload, startSelection, undoEvent, fitScale,
} from '../../../web/src/rooms/options/options-rules.ts';
import { renderRoomSettingsPanel } from '../../../web/src/rooms/options/settings-panel.ts';
import {
  confirmsGreeter, counterOf, normalizeColor, overLimitWarning, readGreeterConfig, runsFromEditor, runsToNodes, savedConfig, splitOnName, type GreeterRun,
} from '../../../web/src/rooms/owner/greeter-rules.ts';
import { GREETER_CONFIRM_MS, NOT_CONFIRMED, NOT_CONNECTED, saveGreeterSettings } from '../../../web/src/rooms/owner/greeter-save.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { invitationText, readInvitation, responseNotice, strictId } from '../../../web/src/rooms/owner/invitation-rules.ts';
import { ownerToolRights } from '../../../web/src/rooms/owner/owner-rights.ts';
import { staffVisibility, type RoomRoles } from '../../../web/src/rooms/staff-rules.ts';
import {
  chipAnchor, clampDrag, closeIntoCache, fittedSize, freeCascadeOffset, panelAnchor, resizedRect, resizedSidebar, type ResizeEdge,
} from '../../../web/src/rooms/float/panel-rules.ts';
import type { User } from '../../../web/src/net/records.ts';
import type { ServerEvents } from '../../../web/src/net/socket-events.ts';

const run = (text: string, extra: Partial<GreeterRun> = {}): GreeterRun => ({ text, color: null, bold: false, italic: false, underline: false, ...extra });

test('saving sends all thirteen switches as 1 or 0 and the chosen category', () => {
  const none = settingsPayload('r1', () => false, 'adult');
  assert.equal(ROOM_SWITCHES.length, 13);
  for (const { key } of ROOM_SWITCHES) assert.equal(none[key], 0, key);
  assert.equal(none.room_category, 'adult');
  assert.equal(none.channelCode, 'r1');
  const some = settingsPayload('r1', (key) => key === 'mic_enabled', 'general');
  assert.equal(some.mic_enabled, 1);
  assert.equal(some.voice_enabled, 0);
  for (const [value, expected] of [['adult', 'adult'], ['general', 'general'], ['ADULT', 'general'], [null, 'general']] as const) {
    assert.equal(categoryOf(value), expected, String(value));
  }
});

test('list rows show names and reasons as given, with their fallbacks, and undo with a numeric id', () => {
  const hostile = '<img src=x onerror=alert(1)>';
  const cases: Array<[string, 'banned' | 'kicked' | 'disabled', unknown, { name: string; by: RegExp; reason: string; userId: number | null }]> = [
    ['a ban with everything', 'banned', { user_id: 5, username: hostile, banned_by_name: 'mod', created_at: 'soon', reason: hostile },
      { name: hostile, by: /^By mod · soon$/, reason: hostile, userId: 5 }],
    ['a kick without who or why', 'kicked', { user_id: '6', username: 'k' }, { name: 'k', by: /^By Unknown · $/, reason: 'No reason', userId: 6 }],
    ['a disabled user without a reason', 'disabled', { user_id: 7, username: 'd', disabled_by_name: 'owner' },
      { name: 'd', by: /^By owner · $/, reason: 'No reason given', userId: 7 }],
    ['an entry that is no object', 'banned', 'junk', { name: '', by: /^By Unknown · $/, reason: 'No reason', userId: null }],
  ];
  for (const [name, kind, entry, expected] of cases) {
    const row = listRow(kind, entry);
    assert.equal(row.name, expected.name, name);
    assert.match(row.byLine, expected.by, name);
    assert.equal(row.reason, expected.reason, name);
    assert.equal(row.userId, expected.userId, name);
  }
  assert.deepEqual(undoEvent('banned', 'a b', 5), ['room-unban-user', { userId: 5, channelCode: 'a b' }]);
  assert.deepEqual(undoEvent('kicked', 'r', 5), ['unkick-user', { userId: 5, channelCode: 'r' }]);
  assert.deepEqual(undoEvent('disabled', 'r', 5), ['room-disable-user', { userId: 5, channelCode: 'r', remove: true }]);
  assert.equal(undoEvent('banned', 'r', null), null);
});

test('log rows name the action, read metadata given as text, and page on from the entries shown', () => {
  const cases: Array<[string, unknown, { label: string; reason: string | null; actor: string }]> = [
    ['a known action', { actor_name: 'a', action: 'room_ban_user', metadata: { reason: 'spam' } }, { label: 'banned', reason: 'spam', actor: 'a' }],
    ['metadata as JSON text', { action: 'assign_senior_enforcer', metadata: '{"reason":"trusted"}' }, { label: 'made kagawad', reason: 'trusted', actor: 'Unknown' }],
    ['unreadable metadata', { action: 'room_camera_enable', metadata: '{oops' }, { label: 're-enabled camera for', reason: null, actor: 'Unknown' }],
    ['an unknown action', { action: 'room_set_topic_now' }, { label: 'room set topic now', reason: null, actor: 'Unknown' }],
    ['an inherited name is no label', { action: 'constructor' }, { label: 'constructor', reason: null, actor: 'Unknown' }],
  ];
  for (const [name, entry, expected] of cases) {
    const row = logRow(entry);
    assert.deepEqual({ label: row.label, reason: row.reason, actor: row.actor }, expected, name);
  }
  assert.equal(logLabel(undefined), '');
  assert.equal(nextLogOffset(0, 20), 20);
  assert.equal(nextLogOffset(20, 5), 25);
  assert.equal(nextLogOffset('bad', 3), 3);
});

test('a crop is named after the type it is encoded in', () => {
  const cases: Array<[string, string, string]> = [
    ['image/png', 'image/png', 'avatar.png'],
    ['image/webp', 'image/webp', 'avatar.webp'],
    ['image/jpeg', 'image/jpeg', 'avatar.jpg'],
    ['', 'image/jpeg', 'avatar.jpg'],
    ['text/html', 'image/jpeg', 'avatar.jpg'],
  ];
  for (const [given, type, name] of cases) assert.deepEqual(cropEncoding(given), { type, name }, given);
  assert.deepEqual(startSelection(400, 200), { x: 128, y: 28, w: 144, h: 144 });
  assert.equal(fitScale(920, 460), 0.5);
  assert.equal(fitScale(100, 50), 1);
});

test('colours are kept only as # and six hex digits', () => {
  const cases: Array<[unknown, string | null]> = [
    ['#FF0000', '#ff0000'], ['rgb(255, 0, 0)', '#ff0000'], ['rgba(0,128,255,0.5)', '#0080ff'], ['#abc', '#aabbcc'],
    ['red', null], ['rgb(300,0,0)', null], ['#ff0000;background:url(x)', null], ['expression(alert(1))', null], [42, null], ['inherit', null],
  ];
  for (const [given, expected] of cases) assert.equal(normalizeColor(given), expected, String(given));
});

test('the stored greeter is read field by field and rebuilt as text nodes; the editor reads it back the same', () => {
  const window = new Window();
  const doc = window.document as unknown as Document;
  const hostile = '<b onclick=x>hi</b>';
  const config = readGreeterConfig(JSON.stringify({
    segments: [
      { text: `Welcome ${hostile} `, color: '#E74C3C', bold: true },
      { text: '{{username}}', color: 'url(javascript:x)', italic: true },
      { text: '\nbye', underline: true },
      { color: '#000000' },
      'junk',
    ],
    image_url: 'https://x/img.png',
  }));
  assert.deepEqual(config.segments, [
    run(`Welcome ${hostile} `, { color: '#e74c3c', bold: true }),
    run('{{username}}', { italic: true }),
    run('\nbye', { underline: true }),
  ]);
  assert.equal(config.image_url, 'https://x/img.png');
  const editor = doc.createElement('div');
  editor.append(...runsToNodes(doc, config.segments));
  assert.equal(editor.querySelector('b'), null, 'stored text never becomes markup');
  assert.deepEqual(runsFromEditor(editor), [
    run(`Welcome ${hostile} `, { color: '#e74c3c', bold: true }),
    run('{{username}}', { italic: true }),
    run('\n'),
    run('bye', { underline: true }),
  ]);
  assert.deepEqual(readGreeterConfig('{not json').segments, []);
  assert.deepEqual(readGreeterConfig(null), { segments: [], image_url: null });
});

test('the editor reads tags, inline styles and blocks into runs', () => {
  const window = new Window();
  const doc = window.document as unknown as Document;
  const cases: Array<[string, string, GreeterRun[]]> = [
    ['tags', 'a<b>b</b><i>c</i><u>d</u><strong><em>e</em></strong>',
      [run('a'), run('b', { bold: true }), run('c', { italic: true }), run('d', { underline: true }), run('e', { bold: true, italic: true })]],
    ['styles', '<span style="color: rgb(255, 0, 0); font-weight: 700">x</span><span style="font-style: italic; text-decoration: underline">y</span>',
      [run('x', { color: '#ff0000', bold: true }), run('y', { italic: true, underline: true })]],
    ['nearest colour wins', '<span style="color:#00ff00">a<span style="color:#0000ff">b</span></span>',
      [run('a', { color: '#00ff00' }), run('b', { color: '#0000ff' })]],
    ['blocks break lines', 'one<div>two</div><div>three</div>', [run('one\ntwo\nthree')]],
    ['same styles merge', '<b>a</b><strong>b</strong>', [run('ab', { bold: true })]],
  ];
  for (const [name, html, expected] of cases) {
    const editor = doc.createElement('div');
    editor.innerHTML = html;
    assert.deepEqual(runsFromEditor(editor), expected, name);
  }
});

test('the 500-character rule: the counter and a warning past it, never a refusal', () => {
  const long = [run('x'.repeat(600))];
  assert.deepEqual(counterOf(long), { text: '600/500', over: true });
  assert.match(overLimitWarning(long) ?? '', /600 characters/);
  assert.deepEqual(counterOf([run('x'.repeat(500))]), { text: '500/500', over: false });
  assert.equal(overLimitWarning([run('x'.repeat(500))]), null);
  assert.deepEqual(savedConfig([run('  '), run('hi')], null), { segments: [run('hi')], image_url: null });
  assert.deepEqual(savedConfig([], 'u'), { segments: [], image_url: 'u' });
  assert.deepEqual(splitOnName('hi {{username}}!'), [{ text: 'hi ', name: false }, { text: '{{username}}', name: true }, { text: '!', name: false }]);
});

test('invitations read names as text and ids strictly as numbers', () => {
  const q = (s: string): URLSearchParams => new URLSearchParams(s);
  const cases: Array<[string, string, { invitationId: number | null; channelId: number | null; code: string } | null]> = [
    ['invite', 'mode=invite&invitationId=12&channelId=3', { invitationId: 12, channelId: 3, code: '' }],
    ['an id with more after it', 'mode=invite&invitationId=12abc&channelId=3', { invitationId: null, channelId: 3, code: '' }],
    ['an id in another notation', 'mode=invite&invitationId=1e3&channelId=0x10', { invitationId: null, channelId: null, code: '' }],
    ['a negative id', 'mode=invite&invitationId=-4', { invitationId: null, channelId: null, code: '' }],
    ['ping', 'mode=ping&code=lobby&invitationId=9', { invitationId: null, channelId: null, code: 'lobby' }],
    ['no mode', 'invitationId=1', null],
  ];
  for (const [name, query, expected] of cases) {
    const invitation = readInvitation(q(query));
    assert.deepEqual(invitation && { invitationId: invitation.invitationId, channelId: invitation.channelId, code: invitation.code }, expected, name);
  }
  assert.equal(strictId('99999999999999999999'), null);
  const hostile = readInvitation(q(`mode=invite&inviterUsername=${encodeURIComponent('<i>x</i>')}`))!;
  assert.deepEqual(invitationText(hostile), { initial: '<', inviter: '<i>x</i>', text: ' invited you to join their private room', room: 'a room' });
  assert.deepEqual(invitationText(readInvitation(q('mode=ping'))!), { initial: 'S', inviter: 'Someone', text: ' wants you to join their room', room: 'a room' });
  assert.deepEqual(responseNotice({ invitedUsername: 'bo', accepted: true, channelName: 'den' }), { text: 'bo joined #den', kind: 'success' });
  assert.deepEqual(responseNotice({ accepted: false, channelName: 'den' }), { text: 'User declined #den', kind: 'info' });
});

test('a greeter update confirms a save only when it is that room\'s greeter as sent', () => {
  const config = { segments: [run('Hi '), run('{{username}}', { color: '#ff0000', bold: true })], image_url: '/uploads/g.png' };
  const update = (extra: Record<string, unknown> = {}) => ({ channelId: 7, greeter_enabled: true, greeter_config: JSON.parse(JSON.stringify(config)), ...extra });
  const cases: Array<[string, ServerEvents['channel-greeter-settings-updated'], boolean]> = [
    ['the same', update(), true],
    ['the id as text', update({ channelId: '7' }), true],
    ['another room', update({ channelId: 8 }), false],
    ['switched off', update({ greeter_enabled: false }), false],
    ['another manager\'s text', update({ greeter_config: { segments: [{ text: 'Yo' }], image_url: '/uploads/g.png' } }), false],
    ['no image', update({ greeter_config: { ...config, image_url: null } }), false],
    ['no config', update({ greeter_config: undefined }), false],
  ];
  for (const [name, payload, expected] of cases) assert.equal(confirmsGreeter(payload, 7, true, config), expected, name);
});

test('saving the greeter: done when the update comes back; silence is "not known yet", never a failure', async () => {
  const config = { segments: [run('Welcome')], image_url: null };
  const setUpSave = (connected = true) => {
    const clock = new FakeClock();
    const sent: unknown[] = [];
    const handlers = new Set<(payload: unknown) => void>();
    const deps = {
      clock,
      connected: () => connected,
      emit: (_event: string, payload: unknown) => { sent.push(payload); },
      onUpdate: (handler: (payload: unknown) => void) => { handlers.add(handler); return () => handlers.delete(handler); },
    };
    const results: Array<string | null> = [];
    const save = () => saveGreeterSettings(deps, 7, true, config).then((r) => { results.push(r); });
    const push = (payload: unknown) => [...handlers].forEach((h) => h(payload));
    return { clock, sent, handlers, results, save, push };
  };
  const confirmed = setUpSave();
  void confirmed.save();
  assert.deepEqual(confirmed.sent, [{ channelId: 7, greeter_enabled: true, greeter_config: config }]);
  confirmed.push({ channelId: 9, greeter_enabled: true, greeter_config: config });
  await confirmed.clock.advance(GREETER_CONFIRM_MS - 1);
  assert.deepEqual(confirmed.results, [], 'another room\'s update is not ours');
  confirmed.push({ channelId: 7, greeter_enabled: true, greeter_config: config });
  await settle();
  assert.deepEqual(confirmed.results, [null]);
  assert.equal(confirmed.handlers.size, 0, 'stops listening');
  await confirmed.clock.advance(GREETER_CONFIRM_MS);
  assert.deepEqual(confirmed.results, [null], 'the timer is gone');

  const silent = setUpSave();
  void silent.save();
  await silent.clock.advance(GREETER_CONFIRM_MS);
  assert.deepEqual(silent.results, [NOT_CONFIRMED]);
  assert.doesNotMatch(NOT_CONFIRMED, /no (response|answer)|failed|not saved/i);
  assert.equal(silent.handlers.size, 0);

  const offline = setUpSave(false);
  await offline.save();
  assert.deepEqual([offline.results, offline.sent], [[NOT_CONNECTED], []]);
});

test('the tools and their menu entries follow one rule', () => {
  const roles = (extra: Partial<RoomRoles>): RoomRoles => ({ admin: false, creator: false, kagawad: false, tanod: false, level: 0, ...extra });
  const user = (permissions: string[] = []): User => ({ id: 1, username: 'u', permissions } as User);
  const cases: Array<[string, RoomRoles, User, { roomOptions: boolean; logs: boolean; setTopic: boolean; greeter: boolean }]> = [
    ['a Tanod sets the topic', roles({ tanod: true }), user(), { roomOptions: false, logs: false, setTopic: true, greeter: false }],
    ['a Kagawad without the permissions', roles({ kagawad: true }), user(), { roomOptions: true, logs: false, setTopic: false, greeter: false }],
    ['a Kagawad holding create_channel', roles({ kagawad: true }), user(['create_channel']), { roomOptions: true, logs: false, setTopic: false, greeter: true }],
    ['a level-50 manager sees no logs', roles({ level: 50 }), user(), { roomOptions: true, logs: false, setTopic: false, greeter: false }],
    ['the creator', roles({ creator: true }), user(), { roomOptions: true, logs: true, setTopic: true, greeter: true }],
    ['permissions alone', roles({}), user(['set_channel_topic', 'create_channel']), { roomOptions: false, logs: false, setTopic: true, greeter: true }],
  ];
  for (const [name, r, u, expected] of cases) {
    assert.deepEqual(ownerToolRights(r, u), expected, name);
    const shown = staffVisibility(r, u);
    assert.equal(shown.greeter, expected.greeter, `${name}: menu greeter`);
    assert.equal(shown.setTopic, expected.setTopic, `${name}: menu topic`);
  }
});

test('panels cascade 24 px apart and their chips 74 px apart', () => {
  assert.equal(freeCascadeOffset([]), 0);
  assert.equal(freeCascadeOffset([0]), 24);
  assert.equal(freeCascadeOffset([0, 48]), 24);
  assert.deepEqual(panelAnchor(24), { right: 48, bottom: 48 });
  assert.deepEqual([chipAnchor(0), chipAnchor(24)], [{ right: 24, bottom: 24 }, { right: 24, bottom: 98 }]);
});

test('a dragged panel keeps 60 px inside the window', () => {
  const panel = { width: 500, height: 400 };
  const win = { width: 1200, height: 800 };
  const cases: Array<[string, number, number, { left: number; top: number }]> = [
    ['far left', -5000, 100, { left: -440, top: 100 }],
    ['far right', 5000, 100, { left: 1140, top: 100 }],
    ['above the top', 10, -50, { left: 10, top: 0 }],
    ['below the bottom', 10, 5000, { left: 10, top: 740 }],
  ];
  for (const [name, left, top, expected] of cases) assert.deepEqual(clampDrag(left, top, panel, win), expected, name);
});

test('a panel shown in a window smaller than itself shrinks to fit beside its cascade place', () => {
  const panel = { width: 716, height: 672 };
  const cases: Array<[string, number, { width: number; height: number }, { width: number; height: number }]> = [
    ['a large window leaves it alone', 0, { width: 1600, height: 900 }, panel],
    ['the main window', 0, { width: 384, height: 488 }, { width: 336, height: 440 }],
    ['the main window, second place', 24, { width: 384, height: 488 }, { width: 312, height: 416 }],
    ['only the height is short', 0, { width: 1600, height: 600 }, { width: 716, height: 552 }],
    ['a window smaller than the gaps', 0, { width: 30, height: 30 }, { width: 0, height: 0 }],
  ];
  for (const [name, offset, win, expected] of cases) assert.deepEqual(fittedSize(panel, offset, win), expected, name);
});

test('resizing keeps the size within its bounds and the opposite edge in place', () => {
  const start = { left: 300, top: 200, width: 600, height: 500 };
  const win = { width: 1200, height: 800 };
  const cases: Array<[ResizeEdge, number, number, { left: number; top: number; width: number; height: number }]> = [
    ['left', 500, 0, { left: 440, top: 200, width: 460, height: 500 }],
    ['right', 100, 0, { left: 300, top: 200, width: 700, height: 500 }],
    ['right', 5000, 0, { left: 300, top: 200, width: 1160, height: 500 }],
    ['top', 0, -100, { left: 300, top: 100, width: 600, height: 600 }],
    ['bottom', 0, -400, { left: 300, top: 200, width: 600, height: 340 }],
    ['nw', -50, 400, { left: 250, top: 360, width: 650, height: 340 }],
    ['se', 20, 30, { left: 300, top: 200, width: 620, height: 530 }],
  ];
  for (const [edge, dx, dy, expected] of cases) assert.deepEqual(resizedRect(edge, start, dx, dy, win), expected, `${edge} ${dx},${dy}`);
  // A window smaller than the panel's minimum: the window wins.
  assert.deepEqual(resizedRect('right', start, 100, 0, { width: 400, height: 300 }), { ...start, width: 360 });
  assert.deepEqual(resizedRect('bottom', start, 0, 10, { width: 400, height: 300 }), { ...start, height: 260 });
  assert.equal(resizedSidebar(260, -100), 360);
  assert.equal(resizedSidebar(260, -500), 400);
  assert.equal(resizedSidebar(260, 500), 160);
});

test('closed panels: beyond six, the oldest not shown again are evicted', () => {
  let cache: string[] = [];
  const evicted: string[] = [];
  const shown = new Set<string>();
  const close = (code: string): void => {
    const next = closeIntoCache(cache, code, (c) => shown.has(c));
    cache = next.cache;
    evicted.push(...next.evict);
  };
  for (const code of ['a', 'b', 'c', 'd', 'e', 'f']) close(code);
  assert.deepEqual(evicted, []);
  close('g');
  assert.deepEqual(evicted, ['a']);
  assert.deepEqual(cache, ['b', 'c', 'd', 'e', 'f', 'g']);
  close('c');
  assert.deepEqual(cache, ['b', 'd', 'e', 'f', 'g', 'c'], 'closing again moves a code to the end');
  shown.add('b');
  close('h');
  assert.deepEqual(evicted, ['a'], 'a panel shown again is not evicted');
  assert.deepEqual(cache, ['d', 'e', 'f', 'g', 'c', 'h']);
});

test('the rename section shows only to the creator of a room that is not a sub-room, with a subscription that allows it', () => {
  const window = new Window();
  const doc = window.document as unknown as Document;
  const allowance = { tierName: 'grand', limit: 60, color: null };
  const cases: Array<[string, { creator: boolean; parent: unknown; allowance: typeof allowance | null }, boolean]> = [
    ['creator with a tier that renames', { creator: true, parent: null, allowance }, true],
    ['creator of a sub-room', { creator: true, parent: 7, allowance }, false],
    ['creator without the tier', { creator: true, parent: null, allowance: null }, false],
    ['staff who did not create the room', { creator: false, parent: null, allowance }, false],
  ];
  for (const [name, given, shown] of cases) {
    const panel = doc.createElement('div');
    renderRoomSettingsPanel({
      doc,
      clock: { setTimeout: () => 0 } as never,
      channel: () => ({ code: 'r1', name: 'Old name', parent_channel_id: given.parent }) as never,
      settings: () => ({}),
      rights: () => ({ creator: given.creator }) as never,
      renameAllowance: () => given.allowance,
      emit: () => undefined,
    } as never, 'r1', panel);
    const input = panel.querySelector('#room-opts-rename-input-r1');
    assert.equal(input !== null, shown, name);
    if (input) {
      assert.equal(input.getAttribute('maxlength'), '60');
      assert.equal(panel.querySelector('.room-opts-rename .room-opts-heading')?.textContent, 'Rename Room Grand');
      assert.equal((panel.querySelector('.room-opts-tier') as HTMLElement | null)?.style.color, '#888');
    }
  }
});

test('invite candidates: accepted friends online by the window\'s online list, never by a stale flag of the list', async () => {
  const { inviteCandidates } = await import('../../../web/src/rooms/owner/invite-popup.ts');
  const friend = (extra: Record<string, unknown>) => ({ friend_id: 4, status: 'accepted', username: 'ann', ...extra });
  const cases: Array<[string, unknown, number[], number[]]> = [
    ['in the online list, the flag saying offline', friend({ isOnline: false }), [4], [4]],
    ['the flag saying online, not in the list', friend({ isOnline: true }), [9], []],
    ['no online list yet: the flag', friend({ isOnline: true }), [], [4]],
    ['invisible', friend({ userStatus: 'invisible' }), [4], []],
    ['a pending request', friend({ status: 'pending', direction: 'sent' }), [4], []],
    ['an id given as text', friend({ friend_id: '4' }), [4], [4]],
    ['no usable id', friend({ friend_id: 'x' }), [4], []],
  ];
  for (const [name, entry, online, expected] of cases) {
    assert.deepEqual(inviteCandidates([entry], new Set(online)).map((c) => c.id), expected, name);
  }
  assert.deepEqual(inviteCandidates([friend({ display_name: '', userStatus: 'away' })], new Set([4])), [{ id: 4, name: 'ann', avatar: undefined, status: 'away' }]);
});
test('the invite popup opens under an anchor in the window\'s upper half and over one in its lower half, inside the window', async () => {
  const { invitePopupPlace } = await import('../../../web/src/rooms/owner/invite-popup.ts');
  const cases: Array<[string, { top: number; bottom: number; left: number }, number, { top: number; left: number }]> = [
    ['the menu bar under the header: under it', { top: 58, bottom: 81, left: 400 }, 0, { top: 89, left: 400 }],
    ['a button low in the window: above it', { top: 600, bottom: 620, left: 40 }, 2, { top: 468, left: 40 }],
    ['a long list above a low button stops at the window\'s top', { top: 400, bottom: 420, left: 40 }, 20, { top: 72, left: 40 }],
    ['near the right edge: kept inside', { top: 58, bottom: 81, left: 900 }, 1, { top: 89, left: 716 }],
  ];
  for (const [name, anchor, rows, expected] of cases) assert.deepEqual(invitePopupPlace(anchor, rows, 1024, 700), expected, name);
});

