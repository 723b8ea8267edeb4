// A room in the real shell against the test chat server: opened from the rooms directory, the
// room's own pop-out enters the room, sends a message and receives one, shows a picture in its
// viewer and leaves on close; opened from a notification, the room floats as a panel in the main
// window and drags.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { openRoomFromDirectory, pressInApp, pressTextInApp, scrollBarBrightness, typeInApp, useSignedInApp, waitFor } from './harness.mjs';
import { pngPixelsExpression } from '../support/png-pixels.mjs';

let server;
let app;
let main;

const socketEvents = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);

useSignedInApp({}, (s, a, m) => { server = s; app = a; main = m; });

test('a room opened from the rooms directory: its pop-out enters, sends and receives, and leaves on close', async () => {
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await room.waitFor('the room entered', () => room.evaluate(`(() => {
    const root = document.getElementById('room-float-modal-lobby');
    return !!root && getComputedStyle(root).display === 'flex';
  })()`), { timeout: 30_000 });
  assert.equal(await room.evaluate(`document.getElementById('room-float-name-lobby').textContent`), 'Lobby');
  assert.equal(await room.evaluate('document.title'), 'Lobby');
  assert.deepEqual(socketEvents('join-channel').map((e) => e.args[0]), [{ code: 'lobby' }]);
  assert.deepEqual(server.roomPresence('lobby'), [1]);
  await room.waitFor('the member list', () => room.evaluate(`[...document.querySelectorAll('#room-float-sidebar-users-lobby .user-item-name')].map((el) => el.textContent).join()`)
    .then((names) => names === 'Demo User'));
  assert.ok(app.xWindow('Lobby'), 'the room has its own window');

  // Sending: typed into the input and sent with Enter, as a user does.
  await pressInApp(room, '#room-float-input-lobby');
  await typeInApp(room, 'hello from the app');
  const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 };
  await room.client.Input.dispatchKeyEvent({ type: 'rawKeyDown', ...enter });
  await room.client.Input.dispatchKeyEvent({ type: 'keyUp', ...enter });
  await waitFor('the message at the server', () => socketEvents('send-message').some((e) => e.args[0]?.content === 'hello from the app'));
  const lines = () => room.evaluate(`[...document.querySelectorAll('#room-float-messages-lobby [data-msg-id]')].map((el) => el.textContent)`);
  await room.waitFor('the own message shown', async () => (await lines()).some((text) => text.includes('hello from the app')));
  server.sendRoomMessageAs('lobby', 2, 'hello back');
  await room.waitFor('the other message shown', async () => (await lines()).some((text) => text.includes('hello back')));

  await pressInApp(room, '#room-float-close-btn-lobby');
  await waitFor('the leave', () => socketEvents('leave-room-modal').length === 1);
  await waitFor('the window gone', () => !app.xWindow('Lobby'));
  assert.deepEqual(server.roomPresence('lobby'), []);
});

test('an image in a room: its menu copies it, and a paste into the input queues it to send', async () => {
  // A real picture, as an upload the server hands out.
  const png = execFileSync('convert', ['-size', '40x30', 'xc:#e03020', 'png:-']);
  server.state.uploads.set('/uploads/red-square.png', { type: 'image/png', bytes: png });
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await room.waitFor('the room entered', () => room.evaluate(`!!document.getElementById('room-float-input-lobby')`), { timeout: 30_000 });
  server.sendRoomMessageAs('lobby', 2, '/uploads/red-square.png');
  const image = '#room-float-messages-lobby img.chat-image';
  await room.waitFor('the picture shown', () => room.evaluate(`document.querySelector('${image}')?.naturalWidth === 40`));

  await pressInApp(room, image, { button: 'right' });
  await pressTextInApp(room, '.image-context-menu button', '📋 Copy Image');
  await room.waitFor('the copy told', () => room.evaluate(`document.body.innerText.includes('Image copied.')`));
  assert.ok(!(await room.evaluate(`document.body.innerText.includes('Could not copy image.')`)));

  // The system clipboard holds the picture: pasted into the input, it waits there as the attachment.
  await pressInApp(room, '#room-float-input-lobby');
  await room.client.Input.dispatchKeyEvent({ type: 'rawKeyDown', key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86, modifiers: 2, commands: ['paste'] });
  await room.client.Input.dispatchKeyEvent({ type: 'keyUp', key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86, modifiers: 2 });
  await room.waitFor('the pasted picture queued', () => room.evaluate(`(() => {
    const thumb = document.querySelector('#room-float-file-queue-bar-lobby img');
    return !!thumb && thumb.naturalWidth === 40 && thumb.getBoundingClientRect().height > 0;
  })()`));
  await pressInApp(room, '#room-float-close-btn-lobby');
  await waitFor('the window gone', () => !app.xWindow('Lobby'));
});

test('a picture in the viewer fits with no scroll bar, and zoomed in scrolls to its corner with dark bars', async () => {
  // Wider than the window: fitted to it, to a fraction of a pixel; its top left corner marked white.
  const png = execFileSync('convert', ['-size', '1400x1000', 'xc:#2878c8', '-fill', 'white', '-draw', 'rectangle 0,0 39,39', 'png:-']);
  server.state.uploads.set('/uploads/wide.png', { type: 'image/png', bytes: png });
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await room.waitFor('the room entered', () => room.evaluate(`!!document.getElementById('room-float-input-lobby')`), { timeout: 30_000 });
  server.sendRoomMessageAs('lobby', 2, '/uploads/wide.png');
  const image = '#room-float-messages-lobby img.chat-image[src$="/uploads/wide.png"]';
  await room.waitFor('the picture shown', () => room.evaluate(`document.querySelector(${JSON.stringify(image)})?.naturalWidth === 1400`));

  await pressInApp(room, image);
  await room.waitFor('the viewer shown', () => room.evaluate(`(() => {
    const img = document.getElementById('lightbox-img');
    return img.complete && img.naturalWidth === 1400 && img.offsetWidth > 0;
  })()`));
  const bars = () => room.evaluate(`(() => {
    const canvas = document.getElementById('lightbox-canvas');
    return [canvas.offsetWidth - canvas.clientWidth, canvas.offsetHeight - canvas.clientHeight];
  })()`);
  assert.deepEqual(await bars(), [0, 0], 'no scroll bar at 100 %');

  for (let i = 0; i < 4; i++) await pressInApp(room, '#lightbox-zoom-in');
  await room.waitFor('200 %', () => room.evaluate(`document.getElementById('lightbox-zoom-level').textContent === '200%'`));
  assert.ok((await bars()).every((bar) => bar > 0), 'the zoomed picture scrolls both ways');
  const bar = await scrollBarBrightness(room, '#lightbox-canvas');
  assert.ok(bar < 110, `the viewer's scroll bar is dark in the light theme (${bar})`);

  // Wheeled to its start, the picture's own top left corner shows at the canvas's.
  const view = await room.evaluate(`(() => {
    const canvas = document.getElementById('lightbox-canvas');
    const box = canvas.getBoundingClientRect();
    return { x: Math.round(box.left + canvas.clientWidth / 2), y: Math.round(box.top + canvas.clientHeight / 2), left: box.left, top: box.top };
  })()`);
  await room.client.Input.dispatchMouseEvent({ type: 'mouseWheel', x: view.x, y: view.y, deltaX: -5000, deltaY: -5000 });
  await room.waitFor('scrolled to the start', () => room.evaluate(`(() => {
    const canvas = document.getElementById('lightbox-canvas');
    return canvas.scrollLeft === 0 && canvas.scrollTop === 0;
  })()`));
  const scale = await room.evaluate('devicePixelRatio');
  // Read until drawn: a busy machine can show a frame or two before the corner's tiles are painted.
  let corner = [];
  await room.waitFor('the top left corner white on screen', async () => {
    const { data } = await room.client.Page.captureScreenshot({ format: 'png' });
    corner = (await room.evaluate(pngPixelsExpression([data, Math.round((view.left + 6) * scale), Math.round((view.top + 6) * scale), 1, 1]))).slice(0, 3);
    return corner.every((v) => v > 230);
  }, { timeout: 10_000 }).catch(() => assert.fail(`the top left corner is white on screen (${corner})`));
  await room.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  await room.waitFor('the viewer closed', () => room.evaluate(`document.getElementById('image-lightbox').style.display === 'none'`));
  await pressInApp(room, '#room-float-close-btn-lobby');
  await waitFor('the window gone', () => !app.xWindow('Lobby'));
});

test('a room window\'s compact size shrinks the window to its scaled frame, and the default size brings it back', async () => {
  const room = await openRoomFromDirectory(app, main, 'lobby');
  await room.waitFor('the room entered', () => room.evaluate(`!!document.getElementById('room-float-input-lobby')`), { timeout: 30_000 });
  const sized = (width, height) => () => {
    const win = app.xWindow('Lobby');
    return win?.width === width && win?.height === height;
  };
  await waitFor('the default size', sized(716, 672));
  await pressInApp(room, '#room-float-size-compact-btn-lobby');
  await waitFor('the compact window', sized(573, 538));
  // The page lays itself out for the new size after the window has it: pressed before, a button
  // is aimed at where it stood in the old layout.
  await room.waitFor('the compact layout', () => room.evaluate(`innerWidth === 573 && innerHeight === 538
    && new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))`));
  // The frame, drawn at four fifths, fills the window: no empty band under it.
  const frame = await room.evaluate(`(() => {
    const box = document.querySelector('#room-float-modal-lobby .room-float-scale').getBoundingClientRect();
    return [Math.round(box.width), Math.round(box.height), innerWidth, innerHeight];
  })()`);
  assert.ok(Math.abs(frame[0] - frame[2]) <= 2 && Math.abs(frame[1] - frame[3]) <= 2, `frame ${frame}`);
  await pressInApp(room, '#room-float-size-default-btn-lobby');
  await waitFor('the default size again', sized(716, 672));
  await room.waitFor('the default layout', () => room.evaluate('innerWidth === 716 && innerHeight === 672'));
  await pressInApp(room, '#room-float-close-btn-lobby');
  await waitFor('the window gone', () => !app.xWindow('Lobby'));
});

test('a room named by a notification floats as a panel in the main window, and a held press on its header drags it', async () => {
  const note = server.notify(1, { type: 'mention', title: 'Mentioned in Music', message: 'hi', data: { channelId: 2 } });
  await pressInApp(main, '#home-notif-btn');
  const entry = `#notification-list .nc-item[data-id="${note.id}"]`;
  await main.waitFor('the entry', () => main.evaluate(`!!document.querySelector(${JSON.stringify(entry)})`));
  await pressInApp(main, entry);
  await main.waitFor('the panel shown', () => main.evaluate(`(() => {
    const root = document.getElementById('room-float-modal-music');
    return !!root && getComputedStyle(root).display === 'flex' && !root.classList.contains('standalone');
  })()`), { timeout: 30_000 });
  assert.equal(app.xWindow('Music'), null, 'no window of its own');

  // The panel may still be settling into its place (its entrance, the fit to the window): the drag
  // is measured from where it rests.
  let last = null;
  await main.waitFor('the panel at rest', async () => {
    const now = await main.evaluate(`JSON.stringify(document.getElementById('room-float-modal-music').getBoundingClientRect())`);
    const still = now === last;
    last = now;
    if (!still) await new Promise((resolve) => setTimeout(resolve, 150));
    return still;
  });
  // Real pointer input through the page: press on the room's name, hold until the drag begins, move.
  const at = await main.evaluate(`(() => {
    const name = document.getElementById('room-float-name-music').getBoundingClientRect();
    const root = document.getElementById('room-float-modal-music').getBoundingClientRect();
    return { x: Math.round(name.left + 5), y: Math.round(name.top + 5), left: root.left, top: root.top };
  })()`);
  const mouse = (type, x, y) => main.client.Input.dispatchMouseEvent({ type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  await mouse('mousePressed', at.x, at.y);
  await main.waitFor('the drag begun', () => main.evaluate(`document.getElementById('room-float-modal-music').classList.contains('dragging')`));
  for (const step of [10, 40, 80]) await mouse('mouseMoved', at.x - step, at.y + step / 2);
  await mouse('mouseReleased', at.x - 80, at.y + 40);
  const moved = await main.evaluate(`(() => {
    const root = document.getElementById('room-float-modal-music').getBoundingClientRect();
    return { left: root.left, top: root.top };
  })()`);
  assert.deepEqual(moved, { left: at.left - 80, top: at.top + 40 });
  await pressInApp(main, '#room-float-close-btn-music');
  await waitFor('the leave', () => socketEvents('leave-room-modal').some((e) => e.args[0]?.code === 'music'));
});
