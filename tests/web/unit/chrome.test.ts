import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { bringForward, SHAKE_OFFSETS, WindowShaker } from '../../../web/src/shell/attention.ts';
import { WindowDrag } from '../../../web/src/chrome/drag.ts';
import { fitMainWindowToCard, visibleCard } from '../../../web/src/chrome/fit.ts';
import { opaqueColor, withOpaqueBackground } from '../../../web/src/chrome/opaque.ts';
import { wirePinButton } from '../../../web/src/chrome/pin.ts';
import { addResizeHandles } from '../../../web/src/chrome/resize-handles.ts';
import { WindowFlags } from '../../../web/src/chrome/window-flags.ts';
import { followPageTheme } from '../../../web/src/chrome/window-theme.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { fakeWindows, type FakeWindowState } from './support/fake-windows.ts';

function page(body = '') {
  const window = new Window({ url: 'http://127.0.0.1/' });
  window.document.body.innerHTML = body;
  return window.document as unknown as Document;
}

function dragWindow({ kind = 'room' as string | null, isPopout = true, state = {} as FakeWindowState } = {}) {
  const clock = new FakeClock();
  const fake = fakeWindows({ current: 'w', states: { w: { position: { x: 100, y: 50 }, ...state } } });
  const bridge = createBridge(fake.shell);
  const flags = new WindowFlags(bridge, page().documentElement);
  const drag = new WindowDrag({ clock, bridge, flags, isPopout, kind });
  const captured: number[] = [];
  const press = (screenX: number, screenY: number, detail = 1) =>
    drag.press({ detail, screenX, screenY, pointerId: 1, capture: () => void captured.push(1) });
  const move = (screenX: number, screenY: number, pointerId = 1) => drag.move({ pointerId, screenX, screenY });
  const moves = () => fake.log.filter((l) => l.startsWith('w setPosition')).map((l) => l.slice('w setPosition '.length));
  return { clock, fake, flags, drag, press, move, moves, captured };
}

test('drag: a press held still for 100 ms drags, with a 6 px dead zone, in physical pixels', async () => {
  const w = dragWindow({ state: { scale: 2 } });
  w.press(500, 300);
  await w.clock.advance(100);
  assert.deepEqual(w.captured, [1]);
  w.move(503, 303);
  assert.deepEqual(w.moves(), [], 'inside the dead zone');
  w.move(550, 300);
  w.move(540, 310);
  assert.deepEqual(w.moves(), ['{"x":200,"y":50}', '{"x":180,"y":70}']);
  w.move(600, 300, 2);
  assert.equal(w.moves().length, 2, 'another pointer does not drag');
  w.drag.release();
  w.move(700, 300);
  assert.equal(w.moves().length, 2);
  assert.equal(w.drag.dragState, null);
});

test('drag: a flick of more than 6 px within the hold, or a release before it ends, moves nothing', async () => {
  const flick = dragWindow();
  flick.press(500, 300);
  await flick.clock.advance(50);
  flick.move(505, 305);
  await flick.clock.advance(100);
  flick.move(600, 300);
  assert.deepEqual(flick.moves(), []);
  assert.deepEqual(flick.captured, []);

  const early = dragWindow();
  early.press(500, 300);
  await early.clock.advance(99);
  early.drag.release();
  await early.clock.advance(10);
  early.move(600, 300);
  assert.deepEqual(early.moves(), []);
});

test('drag: a release while the window position is being read leaves no drag behind', async () => {
  const clock = new FakeClock();
  const answers: Array<() => void> = [];
  const moved: unknown[] = [];
  const bridge = {
    // Every query waits until the test answers it.
    windowQuery: <T>(_query: unknown, _fallback: T) => new Promise<T>((resolve) => {
      answers.push(() => resolve({ x: 0, y: 0 } as T));
    }),
    setWindowPosition: (position: unknown) => void moved.push(position),
  };
  const flags = new WindowFlags(createBridge(null), page().documentElement);
  const drag = new WindowDrag({ clock, bridge, flags, isPopout: true, kind: 'room' });
  drag.press({ detail: 1, screenX: 500, screenY: 300, pointerId: 1, capture: () => assert.fail('no capture after a release') });
  await clock.advance(100);
  assert.equal(answers.length, 1, 'the position is asked');
  drag.release();
  while (answers.length) answers.shift()!();
  await settle();
  drag.move({ pointerId: 1, screenX: 600, screenY: 300 });
  assert.equal(drag.dragState, null);
  assert.deepEqual(moved, []);
});

test('drag: a maximized pop-out is restored first and then dragged', async () => {
  const w = dragWindow({ state: { maximized: true } });
  await w.flags.read();
  assert.equal(w.flags.isMaximized, true);
  w.press(500, 300);
  await w.clock.advance(100);
  await settle();
  assert.equal(w.flags.isMaximized, false);
  assert.deepEqual(w.fake.log.filter((l) => !l.includes('setPosition')), ['w unmaximize']);
  w.move(520, 300);
  assert.deepEqual(w.moves(), ['{"x":120,"y":50}']);
});

test('drag: a double press maximizes or restores a pop-out, leaves full screen, and does nothing special in stream windows', async () => {
  const room = dragWindow();
  room.press(500, 300, 2);
  await settle();
  assert.deepEqual(room.fake.log, ['w toggleMaximize']);
  assert.equal(room.flags.isMaximized, true);
  room.press(500, 300, 2);
  await settle();
  assert.equal(room.flags.isMaximized, false);

  const full = dragWindow({ state: { fullscreen: true } });
  await full.flags.read();
  full.press(500, 300, 2);
  await settle();
  assert.deepEqual(full.fake.log, ['w setFullscreen false']);
  assert.equal(full.flags.isFullscreen, false);
  // Full screen: a single press does not drag.
  const stillFull = dragWindow({ state: { fullscreen: true } });
  await stillFull.flags.read();
  stillFull.press(500, 300);
  await stillFull.clock.advance(200);
  stillFull.move(600, 300);
  assert.deepEqual(stillFull.moves(), []);

  for (const kind of ['cam', 'screen']) {
    const stream = dragWindow({ kind });
    stream.press(500, 300, 2);
    await stream.clock.advance(1);
    stream.drag.release();
    await stream.clock.advance(200);
    assert.deepEqual(stream.fake.log, [], kind);
  }
  const main = dragWindow({ kind: null, isPopout: false });
  main.press(500, 300, 2);
  await settle();
  assert.equal(main.fake.log.includes('w toggleMaximize'), false);
});

test('resize handles: eight of them, each starting the shell resize after a still 100 ms hold', async () => {
  const doc = page();
  const clock = new FakeClock();
  const started: string[] = [];
  let resizable = true;
  const remove = addResizeHandles(doc, { clock, canResize: () => resizable, startResize: (d) => void started.push(d) });
  const handles = [...doc.querySelectorAll<HTMLElement>('#native-resize-handles .native-resize-handle')];
  assert.deepEqual(handles.map((h) => h.dataset.direction),
    ['North', 'South', 'West', 'East', 'NorthWest', 'NorthEast', 'SouthWest', 'SouthEast']);
  const View = doc.defaultView as unknown as { PointerEvent: typeof PointerEvent };
  const fire = (el: HTMLElement, type: string, screenX = 10, screenY = 10, button = 0) =>
    el.dispatchEvent(new View.PointerEvent(type, { button, screenX, screenY, pointerId: 1, bubbles: true, cancelable: true }));
  const east = handles[3]!;
  fire(east, 'pointerdown');
  await clock.advance(100);
  fire(east, 'pointerdown', 10, 10, 2);
  await clock.advance(100);
  fire(east, 'pointerdown');
  fire(east, 'pointermove', 20, 10);
  await clock.advance(100);
  fire(east, 'pointerdown');
  fire(east, 'pointerup');
  await clock.advance(100);
  resizable = false;
  fire(east, 'pointerdown');
  await clock.advance(100);
  assert.deepEqual(started, ['East']);
  remove();
  assert.equal(doc.getElementById('native-resize-handles'), null);
});

test('shake: thirteen steps 34 ms apart, scaled, then back to the start', async () => {
  const clock = new FakeClock();
  const fake = fakeWindows({ current: 'dm-a', states: { 'dm-a': { position: { x: 100, y: 200 }, scale: 2 } } });
  const win = createBridge(fake.shell).handles.currentWindow;
  const shaker = new WindowShaker({ clock, isMaximized: () => false, critical: 1 });
  await shaker.shake(win);
  await clock.advance(34 * 13);
  const positions = fake.log.map((l) => JSON.parse(l.slice('dm-a setPosition '.length)));
  assert.deepEqual(positions, [...SHAKE_OFFSETS.map(([dx, dy]) => ({ x: 100 + dx * 2, y: 200 + dy * 2 })), { x: 100, y: 200 }]);
});

test('shake: a shake during a shake ends where the window was before the first', async () => {
  const clock = new FakeClock();
  const fake = fakeWindows({ current: 'dm-a', states: { 'dm-a': { position: { x: 100, y: 200 } } } });
  const win = createBridge(fake.shell).handles.currentWindow;
  const shaker = new WindowShaker({ clock, isMaximized: () => false, critical: 1 });
  await shaker.shake(win);
  await clock.advance(34 * 4);
  assert.notDeepEqual(fake.windows.get('dm-a')!.position, { x: 100, y: 200 });
  await shaker.shake(win);
  await clock.advance(34 * 20);
  assert.deepEqual(fake.windows.get('dm-a')!.position, { x: 100, y: 200 });
  // The first shake stopped at its next step: the moves after the second start are the second's alone.
  const moves = fake.log.length;
  assert.equal(moves, 5 + 14);
});

test('shake: a maximized window only asks for attention', async () => {
  const clock = new FakeClock();
  const fake = fakeWindows({ current: 'dm-a' });
  const shaker = new WindowShaker({ clock, isMaximized: () => true, critical: 1 });
  await shaker.shake(createBridge(fake.shell).handles.currentWindow);
  await clock.advance(1000);
  assert.deepEqual(fake.log, ['dm-a requestUserAttention 1']);
});

test('bring-forward: a minimized window is not put on top, and the on-top ends once', async () => {
  const clock = new FakeClock();
  const fake = fakeWindows({ current: 'dm-a', states: { 'dm-a': { minimized: true } } });
  bringForward(createBridge(fake.shell).handles.currentWindow, clock, 1);
  await clock.advance(4000);
  fake.fire('dm-a', 'focus');
  assert.deepEqual(fake.log, ['dm-a requestUserAttention 1', 'dm-a unlisten focus', 'dm-a setAlwaysOnTop false']);
});

test('the pin button: state, command, on-top, and re-asserted on focus loss while pinned', async () => {
  const doc = page('<button id="pin"></button>');
  const fake = fakeWindows({ current: 'cam-R-7', commands: { set_window_pinned: null } });
  const bridge = createBridge(fake.shell);
  const button = doc.getElementById('pin')!;
  wirePinButton(button, { bridge });
  await settle();
  const look = () => [button.classList.contains('is-pinned'), button.getAttribute('aria-pressed'), button.title, button.getAttribute('aria-label')];
  assert.deepEqual(look(), [false, 'false', 'Pin on top', 'Pin on top']);
  button.click();
  assert.deepEqual(look(), [true, 'true', 'Unpin', 'Unpin']);
  fake.focusChanged(false);
  fake.focusChanged(true);
  button.click();
  fake.focusChanged(false);
  await settle();
  assert.deepEqual(fake.invoked, [['set_window_pinned', { pinned: true }], ['set_window_pinned', { pinned: false }]]);
  assert.deepEqual(fake.log, [
    'cam-R-7 setAlwaysOnTop true',
    'cam-R-7 setAlwaysOnTop false', 'cam-R-7 setAlwaysOnTop true',
    'cam-R-7 setAlwaysOnTop false',
  ]);
  assert.deepEqual(look(), [false, 'false', 'Pin on top', 'Pin on top']);

  const without = page('<button id="pin"></button>');
  wirePinButton(without.getElementById('pin'), { bridge: createBridge(null) });
  assert.equal(without.getElementById('pin'), null);
});

test('window flags: mirrored on the root and told to every listener, even after a broken one', async (t) => {
  const doc = page();
  const fake = fakeWindows({ current: 'room-R' });
  const bridge = createBridge(fake.shell);
  const flags = new WindowFlags(bridge, doc.documentElement);
  const seen: string[] = [];
  const warn = console.warn;
  console.warn = () => {};
  t.after(() => { console.warn = warn; });
  flags.onChange(() => { throw new Error('a broken listener'); });
  flags.onChange((f) => void seen.push(`${f.isMaximized} ${f.isFullscreen}`));
  fake.windows.get('room-R')!.maximized = true;
  await flags.read();
  assert.equal(doc.documentElement.classList.contains('win-maximized'), true);
  await flags.setFullscreen(true);
  assert.deepEqual(seen, ['true false', 'true true', 'true true']);
  assert.equal(doc.documentElement.classList.contains('win-fullscreen'), true);
});

test('fit: after the fonts and two frames, the window takes the visible card\'s size, rounded up, and is centred', async () => {
  const doc = page(`
    <div id="update-gate-screen" style="display:none"><div class="auth-card" id="gate"></div></div>
    <div id="auth-screen"><div class="auth-card" id="auth"></div></div>
    <div id="home-screen" style="display:none"><div class="auth-card" id="home"></div></div>`);
  assert.equal(visibleCard(doc)?.id, 'auth');
  const card = doc.getElementById('auth')!;
  card.getBoundingClientRect = () => ({ width: 384, height: 465.2 }) as DOMRect;
  const clock = new FakeClock();
  const fake = fakeWindows();
  const frames: string[] = [];
  const deps = {
    doc,
    clock,
    bridge: createBridge(fake.shell),
    isMain: true,
    nextFrame: async () => void frames.push('frame'),
  };
  // Fonts that never report ready: the fit goes ahead after 1.5 s.
  Object.defineProperty(doc, 'fonts', { value: { ready: new Promise(() => {}) } });
  let done = false;
  void fitMainWindowToCard(deps).then(() => { done = true; });
  await clock.advance(1499);
  assert.deepEqual([done, fake.log], [false, []]);
  await clock.advance(1);
  assert.equal(done, true);
  assert.deepEqual(frames, ['frame', 'frame']);
  assert.deepEqual(fake.log, ['main setSize {"width":384,"height":466}', 'main center']);

  // A refit after a layout change keeps the window where the user put it.
  fake.log.length = 0;
  const refitting = fitMainWindowToCard({ ...deps, center: false });
  await clock.advance(1500);
  await refitting;
  assert.deepEqual(fake.log, ['main setSize {"width":384,"height":466}']);

  fake.log.length = 0;
  card.getBoundingClientRect = () => ({ width: 0, height: 0 }) as DOMRect;
  const fitting = fitMainWindowToCard(deps);
  await clock.advance(1500);
  await fitting;
  assert.deepEqual(fake.log, [], 'a card of no size leaves the window as it is');
  await fitMainWindowToCard({ ...deps, isMain: false });
  await fitMainWindowToCard({ ...deps, bridge: createBridge(null) });
  assert.deepEqual(fake.log, []);
});

test('the shell theme follows the page theme; the opaque background during a capture comes from it', async () => {
  const doc = page();
  const fake = fakeWindows();
  doc.documentElement.setAttribute('data-theme', 'daylight');
  followPageTheme(doc.documentElement, createBridge(fake.shell));
  doc.documentElement.setAttribute('data-theme', 'nord');
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(fake.log, ['main setTheme "light"', 'main setTheme "dark"']);

  assert.deepEqual(opaqueColor('#1a2B3c', 'dark'), [26, 43, 60, 255]);
  assert.deepEqual(opaqueColor(' #abc', 'light'), [255, 255, 255, 255]);
  assert.deepEqual(opaqueColor('rgb(1,2,3)', 'dark'), [10, 10, 10, 255]);
  fake.log.length = 0;
  const win = createBridge(fake.shell).handles.currentWindow;
  await assert.rejects(withOpaqueBackground(win, () => [1, 2, 3, 255], async () => { throw new Error('picker refused'); }), /picker refused/);
  assert.equal(await withOpaqueBackground(win, () => [1, 2, 3, 255], async () => 'stream'), 'stream');
  assert.deepEqual(fake.log, [
    'main setBackgroundColor [1,2,3,255]', 'main setBackgroundColor null',
    'main setBackgroundColor [1,2,3,255]', 'main setBackgroundColor null',
  ]);
});

test('set-up: card buttons in every window; resize handles and the flags, read at load and on resize, in pop-outs', async () => {
  const { WindowChrome } = await import('../../../web/src/chrome/chrome.ts');
  const body = '<button id="card-min"></button><button id="card-close"></button><button id="gate-min"></button>';
  const setUp = (current: string, isPopout: boolean) => {
    const doc = page(body);
    const fake = fakeWindows({ current });
    const closes: string[] = [];
    const chrome = new WindowChrome({
      doc, clock: new FakeClock(), bridge: createBridge(fake.shell), isMain: !isPopout, isPopout, kind: isPopout ? 'room' : null,
      closeRequest: () => void closes.push('close'),
    });
    const dispose = chrome.setUp();
    return { doc, fake, closes, chrome, dispose };
  };
  const main = setUp('main', false);
  main.doc.getElementById('card-min')!.click();
  main.doc.getElementById('gate-min')!.click();
  main.doc.getElementById('card-close')!.click();
  await settle();
  assert.deepEqual(main.closes, ['close']);
  assert.deepEqual(main.fake.log.filter((l) => !l.includes('setTheme')), ['main minimize', 'main minimize']);
  assert.equal(main.doc.getElementById('native-resize-handles'), null);

  const room = setUp('room-R', true);
  assert.equal(room.doc.querySelectorAll('#native-resize-handles .native-resize-handle').length, 8);
  await settle();
  room.fake.windows.get('room-R')!.maximized = true;
  room.fake.resized();
  await settle();
  assert.equal(room.chrome.flags.isMaximized, true);
  assert.equal(room.doc.documentElement.classList.contains('win-maximized'), true);
  room.dispose();
  assert.equal(room.doc.getElementById('native-resize-handles'), null);
});

test('fit: a hidden main window, which draws no frames, is still fitted', async () => {
  const { WindowChrome } = await import('../../../web/src/chrome/chrome.ts');
  const doc = page('<div id="auth-screen"><div class="auth-card" id="auth"></div></div>');
  doc.getElementById('auth')!.getBoundingClientRect = () => ({ width: 384, height: 500 }) as DOMRect;
  (doc.defaultView as unknown as { requestAnimationFrame: () => number }).requestAnimationFrame = () => 0;
  Object.defineProperty(doc, 'fonts', { value: { ready: Promise.resolve() } });
  const clock = new FakeClock();
  const fake = fakeWindows();
  const chrome = new WindowChrome({ doc, clock, bridge: createBridge(fake.shell), isMain: true, isPopout: false, kind: null, closeRequest: () => {} });
  let done = false;
  void chrome.fitMainWindowToCard().then(() => { done = true; });
  await clock.advance(200);
  assert.equal(done, true);
  assert.deepEqual(fake.log, ['main setSize {"width":384,"height":500}', 'main center']);
  // A page that knows it is hidden does not wait for frames at all.
  Object.defineProperty(doc, 'visibilityState', { value: 'hidden' });
  fake.log.length = 0;
  await chrome.fitMainWindowToCard();
  assert.deepEqual(fake.log, ['main setSize {"width":384,"height":500}', 'main center']);
});
