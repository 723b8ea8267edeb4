import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BUS, windowBus } from '../../../web/src/shell/bus.ts';
import { bringForward } from '../../../web/src/shell/attention.ts';
import { PopoutManager, GIFT_LABEL } from '../../../web/src/popout/popouts.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import { WindowEvents } from '../../../web/src/app/window-events.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { fakeWindows, type FakeWindows, type FakeWindowState } from './support/fake-windows.ts';
import { BalanceRecord } from '../../../web/src/wallet/balance-record.ts';
import { windowState } from './support/window.ts';

function manager({ query = '', states = {} as Record<string, FakeWindowState>, shell = true, theme = 'nord', windows = null as FakeWindows | null } = {}) {
  const clock = new FakeClock();
  const fake = windows ?? fakeWindows({ states });
  const bridge = createBridge(shell ? fake.shell : null);
  const state = windowState(query);
  const eventCalls: string[] = [];
  const events = new WindowEvents();
  events.on('roomAccessDenied', ({ kind, code }) => void eventCalls.push(`denied ${kind} ${code}`));
  events.on('openServicesInPage', (code) => void eventCalls.push(`services in page ${code}`));
  events.on('openGiftInPage', (target) => void eventCalls.push(`gift in page ${JSON.stringify(target)}`));
  const warnings: string[] = [];
  const balance = new BalanceRecord(state);
  const popouts = new PopoutManager({
    bridge,
    clock,
    state,
    spendableCoins: () => balance.totalCoins,
    bus: windowBus(bridge, { kind: null, code: null, isToolWindow: false }),
    events,
    pageTheme: () => theme,
    screen: () => ({ width: 1024, height: 700 }),
    bringForward: (win) => bringForward(win, clock, 1),
    liteMode: () => true,
  });
  return { clock, fake, state, balance, popouts, eventCalls, warnings };
}

/** Console warnings while `run` runs. */
async function warnings(run: () => Promise<void>): Promise<string[]> {
  const seen: string[] = [];
  const original = console.warn;
  console.warn = (...args: unknown[]) => void seen.push(args.map(String).join(' '));
  try {
    await run();
  } finally {
    console.warn = original;
  }
  return seen;
}

test('a DM opens once by its cleaned label; the second call focuses the same window', async () => {
  const { fake, popouts } = manager();
  const channel = { id: 1, code: 'abc/def', name: 'chan', dm_target: { id: 9, username: 'zed', display_name: 'Zed' } };
  await popouts.openDmPopout(channel);
  await popouts.openDmPopout(channel);
  assert.equal(fake.created.length, 1);
  assert.deepEqual(fake.created[0], {
    label: 'dm-abc_def',
    options: {
      url: 'index.html?popout=dm&code=abc%2Fdef',
      title: 'Zed',
      width: 380,
      height: 560,
      minWidth: 320,
      minHeight: 400,
      decorations: false,
      transparent: true,
      shadow: false,
      resizable: true,
      center: true,
      theme: 'dark',
      focus: true,
      backgroundThrottling: 'disabled',
    },
  });
  assert.deepEqual(fake.log, ['dm-abc_def unminimize', 'dm-abc_def show', 'dm-abc_def setFocus']);
});

test('window titles of the kinds that name themselves', async () => {
  const { fake, popouts, state } = manager({ theme: 'daylight' });
  state.account.channels = [{ id: 1, code: 'R', name: 'Lounge' }];
  state.account.currentUser = { id: 1, isAdmin: true };
  await popouts.openDmPopout({ id: 2, code: 'd1', dm_target: { id: 3, username: 'kim' } });
  await popouts.openDmPopout({ id: 2, code: 'd2', name: 'Old chat' });
  await popouts.openDmPopout({ id: 2, code: 'd3' });
  await popouts.openRoomWindow({ id: 1, code: 'R', name: 'Lounge' });
  await popouts.openKaraokeWindow('R');
  await popouts.openMusicWindow('unknown');
  await popouts.openGameWindow('ntt', 'R');
  await popouts.openGameWindow('trivia', 'R');
  await popouts.openViewersWindow('R');
  await popouts.openViewersWindow('unknown');
  await popouts.openProfile(42, 'Ada');
  await popouts.openProfile(43);
  await popouts.openDmCallWindow('d1', { name: 'Kim', start: true });
  await popouts.openWallet();
  await popouts.openAuditLogs();
  assert.deepEqual(fake.created.map((c) => [c.label, c.options.title]), [
    ['dm-d1', 'kim'],
    ['dm-d2', 'Old chat'],
    ['dm-d3', 'Direct Message'],
    ['room-R', 'Lounge'],
    ['karaoke-R', 'Karaoke — Lounge'],
    ['music-unknown', 'Music'],
    ['ntt-R', 'Name That Tune — Lounge'],
    ['trivia-R', 'Trivia Bot — Lounge'],
    ['viewers-R', 'Lounge'],
    ['viewers-unknown', 'Viewers'],
    ['profile-42', 'Ada’s Profile'],
    ['profile-43', 'Profile'],
    ['dmcall-d1', 'Video call — Kim'],
    ['wallet-self', 'QN Coins'],
    ['auditlogs-self', 'Audit Logs'],
  ]);
  assert.ok(fake.created.every((c) => c.options.theme === 'light'));
  const byLabel = new Map(fake.created.map((c) => [c.label, c.options]));
  assert.deepEqual([byLabel.get('karaoke-R')!.width, byLabel.get('karaoke-R')!.height], [620, 668]);
  assert.equal(byLabel.get('profile-42')!.url, 'index.html?popout=profile&code=42&name=Ada');
  assert.equal(byLabel.get('dmcall-d1')!.url, 'index.html?popout=dmcall&code=d1&name=Kim&avatar=&color=&start=1');
});

test('a profile opened twice with another name focuses the first window and keeps its title', async () => {
  const { fake, popouts } = manager();
  await popouts.openProfile(42, 'Ada');
  await popouts.openProfile(42, 'Someone else');
  assert.deepEqual(fake.created.map((c) => c.options.title), ['Ada’s Profile']);
  assert.deepEqual(fake.log, ['profile-42 unminimize', 'profile-42 show', 'profile-42 setFocus']);
});

test('an incoming DM opened in the background stays on top for 4 s or until focused, and asks for attention', async () => {
  const { clock, fake, popouts } = manager();
  await popouts.openDmPopout({ id: 1, code: 'bg' }, false);
  await settle();
  assert.equal(fake.created[0]!.options.alwaysOnTop, true);
  assert.equal(fake.created[0]!.options.focus, false);
  assert.deepEqual(fake.log, ['dm-bg requestUserAttention 1', 'dm-bg setAlwaysOnTop true']);
  await clock.advance(3999);
  assert.equal(fake.log.includes('dm-bg setAlwaysOnTop false'), false);
  await clock.advance(1);
  fake.fire('dm-bg', 'focus');
  assert.deepEqual(fake.log.filter((l) => l === 'dm-bg setAlwaysOnTop false'), ['dm-bg setAlwaysOnTop false']);

  // Focused first: the on-top ends then, and the timer does not end it again.
  fake.log.length = 0;
  await popouts.openDmPopout({ id: 1, code: 'bg2' }, false);
  await settle();
  fake.fire('dm-bg2', 'focus');
  await clock.advance(5000);
  assert.deepEqual(fake.log.filter((l) => l.includes('setAlwaysOnTop')), ['dm-bg2 setAlwaysOnTop true', 'dm-bg2 setAlwaysOnTop false']);
});

test('an existing window asked for without focus is shown only when hidden and not minimized', async () => {
  const cases: Array<[string, FakeWindowState, string[]]> = [
    ['visible', { visible: true }, []],
    ['hidden', { visible: false }, ['room-R show']],
    ['minimized', { visible: false, minimized: true }, []],
    ['minimized query fails', { visible: false, minimized: 'error' }, ['room-R show']],
  ];
  for (const [name, state, expected] of cases) {
    const { fake, popouts } = manager({ states: { 'room-R': state } });
    await popouts.openPopout('room', 'R', 'Room', undefined, false);
    assert.deepEqual(fake.log, expected, name);
    assert.equal(fake.created.length, 0);
  }
  // A DM found in the background is also brought forward.
  const { fake, popouts } = manager({ states: { 'dm-A': { visible: true, minimized: false } } });
  await popouts.openPopout('dm', 'A', null, undefined, false);
  await settle();
  assert.deepEqual(fake.log, ['dm-A requestUserAttention 1', 'dm-A setAlwaysOnTop true']);
});

test('failures to find or to create a window are logged and nothing else happens', async () => {
  const { fake, popouts } = manager();
  fake.lookupFails = true;
  assert.deepEqual(await warnings(() => popouts.openSettings()), ['[popout] popout window lookup failed settings-self lookup refused']);
  assert.deepEqual(await warnings(() => popouts.openServices('R')), ['[popout] services popout lookup failed services-self lookup refused']);
  fake.lookupFails = false;
  const logged = await warnings(async () => {
    await popouts.openStreamWindow('cam', 'R', 7);
    // The shell could not make the window, so it has none by that label.
    fake.windows.delete('cam-R-7');
    fake.fire('cam-R-7', 'created-error', 'the page could not be loaded');
    await settle();
  });
  assert.deepEqual(logged, ['[popout] stream popout window failed to open cam-R-7 the page could not be loaded']);
});

test('a window that another window creates first is used as found: a DM started here still gets the focus', async () => {
  const windows = fakeWindows();
  const main = manager({ windows });
  const room = manager({ windows, query: 'popout=room&code=lobby' });
  const channel = { id: 4, code: 'new-dm', dm_target: { id: 9, username: 'zed' } };
  const logged = await warnings(async () => {
    // Both windows hear "dm-opened": the main window opens it in the background, the room window
    // that asked for it with focus; the main window's creation lands first.
    await Promise.all([main.popouts.openDmPopout(channel, false), room.popouts.openDmPopout(channel, true)]);
    await new Promise((resolve) => setTimeout(resolve, 5));
    await settle();
  });
  assert.deepEqual(logged, []);
  assert.deepEqual(windows.created.map((c) => c.label), ['dm-new-dm']);
  assert.deepEqual(windows.log.filter((line) => !line.includes('AlwaysOnTop') && !line.includes('Attention')),
    ['dm-new-dm unminimize', 'dm-new-dm show', 'dm-new-dm setFocus']);
});

test('without the web-view facility nothing opens, except the shop and the gift view in the page', async () => {
  const { popouts, eventCalls } = manager({ shell: false });
  await popouts.openSettings();
  await popouts.openDmPopout({ id: 1, code: 'x' });
  await popouts.openServices('R');
  await popouts.openGiftWindow('badge', 7, 'Ada', 'gold', 'R');
  await popouts.prewarmGiftWindow(true);
  assert.deepEqual(eventCalls, [
    'services in page R',
    'gift in page {"kind":"badge","uid":"7","name":"Ada","tier":"gold","code":"R","bal":0}',
  ]);
});

test('the shop: created with its room, then focused and retargeted', async () => {
  const { fake, popouts } = manager();
  await popouts.openServices('A');
  await popouts.openServices('B');
  await popouts.openServices();
  assert.deepEqual(fake.created.map((c) => [c.label, c.options.url, c.options.width, c.options.height]),
    [['services-self', 'index.html?popout=services&code=self&room=A', 860, 700]]);
  await settle();
  assert.deepEqual(fake.emitted, [[BUS.servicesRetarget, { code: 'B' }], [BUS.servicesRetarget, { code: '' }]]);
  assert.deepEqual(fake.log.slice(0, 3), ['services-self unminimize', 'services-self show', 'services-self setFocus']);
});

test('the gift window: created with its target; when open, retargeted four times and focused after 40 ms', async () => {
  const { clock, fake, popouts, balance } = manager();
  // The handed balance is the wallet's whole-coin figure: 12 coins and 1234 hundredths are 24.
  balance.update(() => ({ balance: 1234, coins: 12, conversionRate: 1 }));
  await popouts.openGiftWindow('crown', 7, 'Ada', 'gold', 'R');
  assert.equal(fake.created[0]!.label, GIFT_LABEL);
  assert.equal(fake.created[0]!.options.url,
    'index.html?popout=gift&code=self&giftKind=crown&targetUserId=7&name=Ada&tier=gold&room=R&bal=24');
  assert.equal(fake.created[0]!.options.title, 'Gift a Crown');
  await popouts.openGiftWindow('color', 8);
  const target = { kind: 'color', uid: '8', name: '', tier: '', code: '', bal: 24 };
  const at: number[] = [];
  for (let t = 0; t <= 1000; t += 10) {
    const before = fake.emitted.length;
    await clock.advance(t === 0 ? 0 : 10);
    if (fake.emitted.length > before) at.push(clock.now());
    if (clock.now() === 40) assert.deepEqual(fake.log, ['gift-self unminimize', 'gift-self show', 'gift-self setFocus']);
  }
  assert.deepEqual(at, [0, 200, 500, 1000]);
  assert.deepEqual(fake.emitted, [0, 1, 2, 3].map(() => [BUS.giftRetarget, target]));
});

test('the prepared gift window: main window only, hidden and unfocused, and only when forced', async () => {
  const main = manager();
  await main.popouts.prewarmGiftWindow(false);
  assert.equal(main.fake.created.length, 0);
  await main.popouts.prewarmGiftWindow(true);
  await main.popouts.prewarmGiftWindow(true);
  assert.deepEqual(main.fake.created.map((c) => [c.label, c.options.visible, c.options.focus, c.options.url]),
    [['gift-self', false, false, 'index.html?popout=gift&code=self&giftKind=color&targetUserId=&name=&tier=&room=&bal=0']]);
  const popout = manager({ query: 'popout=dm&code=x' });
  await popout.popouts.prewarmGiftWindow(true);
  assert.equal(popout.fake.created.length, 0);
});

test('room invitations: labelled by mode, not resizable, and only with their id or code', async () => {
  const { fake, popouts } = manager();
  await popouts.openRoomInvite({ mode: 'invite', id: 12, channelId: 3, channelName: 'Den', inviterUsername: 'ada' });
  await popouts.openRoomInvite({ mode: 'ping', code: 'the/den', channelName: 'Den', inviterUsername: 'bo' });
  await popouts.openRoomInvite({ mode: 'invite', code: 'x' });
  await popouts.openRoomInvite({ mode: 'ping', id: 5 });
  await popouts.openRoomInvite({ id: 5, code: 'x' });
  assert.deepEqual(fake.created.map((c) => [c.label, c.options.url, c.options.resizable, c.options.maximizable, c.options.title]), [
    ['roominvite-invite-12', 'index.html?popout=roominvite&code=12&mode=invite&channelName=Den&inviterUsername=ada&invitationId=12&channelId=3', false, false, 'Room Invitation'],
    ['roominvite-ping-the_den', 'index.html?popout=roominvite&code=the%2Fden&mode=ping&channelName=Den&inviterUsername=bo', false, false, 'Room Invitation'],
  ]);
});

test('stream windows: one per room and user, not maximizable, focus left to the shell', async () => {
  const { fake, popouts } = manager();
  await popouts.openStreamWindow('screen', 'R', 7, 'Ada’s screen', 'Ada', '#ff0');
  await popouts.openStreamWindow('cam', 'R', 7, null, 'Ada');
  assert.deepEqual(fake.created.map((c) => [c.label, c.options.url, c.options.title, c.options.maximizable, 'focus' in c.options, c.options.width]), [
    ['screen-R-7', 'index.html?popout=screen&code=R&targetUserId=7&title=Ada%E2%80%99s%20screen&name=Ada&color=%23ff0', 'Ada’s screen', false, false, 336],
    ['cam-R-7', 'index.html?popout=cam&code=R&targetUserId=7&title=', 'Camera', false, false, 360],
  ]);
});

test('an invisible user gets the room refusal instead of a window; staff-only tools open only for staff', async () => {
  const { fake, popouts, state, eventCalls } = manager();
  state.account.currentUser = { id: 1, status: 'invisible', isAdmin: false };
  await popouts.openRoomWindow({ id: 1, code: 'R', name: 'Lounge' });
  await popouts.openSubscriptions();
  await popouts.openAuditLogs();
  assert.deepEqual(eventCalls, ['denied invisible R']);
  assert.equal(fake.created.length, 0);
  // A developer is staff, but only an administrator may be in rooms while invisible.
  state.account.currentUser = { id: 1, status: 'invisible', isDev: true };
  await popouts.openRoomWindow({ id: 1, code: 'R' });
  await popouts.openSubscriptions();
  assert.deepEqual(eventCalls, ['denied invisible R', 'denied invisible R']);
  state.account.currentUser = { id: 1, status: 'invisible', isAdmin: true };
  await popouts.openRoomWindow({ id: 1, code: 'R' });
  assert.deepEqual(fake.created.map((c) => [c.label, c.options.title]), [['subscriptions-self', 'Subscriptions'], ['room-R', 'Room']]);
});
