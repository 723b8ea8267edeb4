// The call window lets go of what it listens to: the view's key listener goes with the view it was
// added for and with the page, and a drag of the self-view that the system cancels ends there.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { DmCall } from '../../../web/src/dmcall/call-engine.ts';
import { wireSelfView } from '../../../web/src/dmcall/call-pip.ts';
import { FakeClock } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

function page() {
  const window = new Window({ url: 'http://127.0.0.1/', width: 800, height: 600 });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = '<div id="dmcall-popout-view"></div>';
  // The document's key listeners now in place.
  const keyListeners = new Set<unknown>();
  const add = doc.addEventListener.bind(doc);
  const remove = doc.removeEventListener.bind(doc);
  doc.addEventListener = ((type: string, fn: unknown, options?: unknown) => {
    if (type === 'keydown') keyListeners.add(fn);
    add(type, fn as EventListener, options as AddEventListenerOptions);
  }) as typeof doc.addEventListener;
  doc.removeEventListener = ((type: string, fn: unknown, options?: unknown) => {
    if (type === 'keydown') keyListeners.delete(fn);
    remove(type, fn as EventListener, options as EventListenerOptions);
  }) as typeof doc.removeEventListener;
  return { window, doc, keyListeners };
}

test('the view\'s key listener: one while a view shows, none once the page lets the engine go', () => {
  const { doc, keyListeners } = page();
  const host = doc.getElementById('dmcall-popout-view')!;
  const engine = new DmCall({
    mode: 'host', hostEl: host, doc, clock: new FakeClock(), storage: memoryStorage({}),
    getSelfId: () => 1, getSelfName: () => 'Demo', getSelfAvatar: () => null, getModalEl: () => null,
    getPartnerName: () => 'Nina', getPartnerAvatar: () => null, getPartnerId: () => '10', resolveAvatarUrl: (u) => u,
    isAdmin: () => false, callLockReason: () => '', canCall: () => true, fetchIceServers: async () => null, notify: () => false,
    createAudioContext: () => null,
  });
  engine.attach('c1');
  assert.ok(host.querySelector('.dm-call-win'));
  assert.equal(keyListeners.size, 1);
  // The view is drawn again from scratch (its root left the page): still one listener.
  host.replaceChildren();
  engine.attach('c2');
  engine.detach('c2');
  engine.attach('c2');
  assert.ok(host.querySelector('.dm-call-win'));
  assert.equal(keyListeners.size, 1);
  engine.dispose();
  assert.equal(keyListeners.size, 0);
});

test('a self-view drag that the system cancels ends there: no corner, no transform, nothing left listening', () => {
  const { window, doc } = page();
  const stage = doc.createElement('div');
  const box = doc.createElement('div');
  stage.append(box);
  doc.body.append(stage);
  const storage = memoryStorage({});
  wireSelfView({ localBox: box, stage }, storage);
  const pointer = (type: string, x: number, y: number) => box.dispatchEvent(new window.PointerEvent(type, { button: 0, clientX: x, clientY: y, pointerId: 1 }) as unknown as Event);
  pointer('pointerdown', 10, 10);
  pointer('pointermove', 300, 200);
  assert.equal(box.classList.contains('dm-call-dragging'), true);
  assert.notEqual(box.style.transform, '');
  pointer('pointercancel', 300, 200);
  assert.equal(box.classList.contains('dm-call-dragging'), false);
  assert.equal(box.style.transform, '');
  pointer('pointermove', 400, 300);
  pointer('pointerup', 400, 300);
  assert.equal(box.style.transform, '', 'the cancelled drag listens no more');
  assert.equal(box.dataset.corner, 'br');
  assert.equal(storage.getItem('jorvo_dm_call_pip'), null);
  // The next drag works as before.
  pointer('pointerdown', 10, 10);
  pointer('pointerup', -200, -200);
  assert.equal(box.dataset.corner, 'tl');
});
