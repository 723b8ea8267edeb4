// The floating room panel over a page: the drag after its hold and tolerance, the clamp, the
// resize by an edge and by the sidebar, the cascade and the chip stack, restoring on a click that
// ends no drag, and the closed-panel cache evicting the oldest hidden panel.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { FloatPanels } from '../../../web/src/rooms/float/float-panel.ts';
import { FakeClock } from './support/fake-clock.ts';

const FRAME = (code: string): string => `
<div id="room-float-modal-${code}" class="room-float-modal">
  <div id="room-float-resize-left-${code}"></div><div id="room-float-resize-right-${code}"></div>
  <div id="room-float-resize-top-${code}"></div><div id="room-float-resize-bottom-${code}"></div>
  <div id="room-float-resize-nw-${code}"></div><div id="room-float-resize-ne-${code}"></div>
  <div id="room-float-resize-sw-${code}"></div><div id="room-float-resize-se-${code}"></div>
  <div id="room-float-header-${code}"><span class="title">Room</span><button type="button">x</button></div>
  <aside id="room-float-sidebar-${code}"><div id="room-float-sidebar-resize-handle-${code}"></div></aside>
</div>`;

function setUp(codes: string[]) {
  const window = new Window({ url: 'http://127.0.0.1/', width: 1200, height: 800 });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = codes.map(FRAME).join('');
  const clock = new FakeClock();
  const visible = new Set<string>();
  const minimized = new Set<string>();
  const evicted: string[] = [];
  const restored: string[] = [];
  const root = (code: string): HTMLElement | null => doc.getElementById(`room-float-modal-${code}`);
  const panels = new FloatPanels({
    doc, clock, root,
    el: (code, id) => doc.getElementById(`${id}-${code}`),
    visible: (code) => visible.has(code),
    minimized: (code) => minimized.has(code),
    restore: (code) => restored.push(code),
    evict: (code) => {
      evicted.push(code);
      root(code)?.remove();
    },
  });
  // The layout happy-dom does not do: the panel's rectangle follows its inline place and size.
  for (const code of codes) {
    const el = root(code)!;
    Object.assign(el.style, { left: '300px', top: '200px', width: '600px', height: '500px' });
    el.getBoundingClientRect = () => {
      const [left, top, width, height] = ['left', 'top', 'width', 'height'].map((k) => Number.parseFloat(el.style.getPropertyValue(k)) || 0);
      return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON: () => ({}) } as DOMRect;
    };
    const side = doc.getElementById(`room-float-sidebar-${code}`)!;
    side.getBoundingClientRect = () => ({ width: 260 }) as DOMRect;
  }
  const View = window as unknown as { PointerEvent: typeof PointerEvent; MouseEvent: typeof MouseEvent };
  const pointer = (target: EventTarget, type: string, x: number, y: number): void => {
    target.dispatchEvent(new View.PointerEvent(type, { button: 0, clientX: x, clientY: y, pointerId: 1, bubbles: true, cancelable: true }));
  };
  const click = (target: EventTarget): void => {
    target.dispatchEvent(new View.MouseEvent('click', { bubbles: true }));
  };
  return { doc, clock, panels, root, visible, minimized, evicted, restored, pointer, click };
}

test('a header drag starts after the hold, ignores the first 6 px and keeps 60 px inside the window', async () => {
  const { doc, clock, panels, root, pointer } = setUp(['a']);
  const panel = root('a')!;
  panels.wire('a', panel);
  const title = doc.querySelector('#room-float-header-a .title')!;
  pointer(title, 'pointerdown', 400, 210);
  await clock.advance(100);
  assert.ok(panel.classList.contains('dragging'));
  pointer(doc, 'pointermove', 404, 210);
  assert.equal(panel.style.left, '300px', 'inside the tolerance nothing moves');
  pointer(doc, 'pointermove', 450, 260);
  assert.deepEqual([panel.style.left, panel.style.top, panel.style.right], ['350px', '250px', 'auto']);
  pointer(doc, 'pointermove', -5000, 260);
  assert.equal(panel.style.left, '-540px', 'dragged far left: 60 px stay in');
  pointer(doc, 'pointerup', -5000, 260);
  assert.ok(!panel.classList.contains('dragging'));
});

test('a press that moves more than 6 px within the hold does not drag; a press on a header button neither', async () => {
  const { doc, clock, panels, root, pointer } = setUp(['a']);
  const panel = root('a')!;
  panels.wire('a', panel);
  pointer(doc.querySelector('#room-float-header-a .title')!, 'pointerdown', 400, 210);
  pointer(doc, 'pointermove', 410, 210);
  await clock.advance(100);
  assert.ok(!panel.classList.contains('dragging'));
  pointer(doc, 'pointerup', 410, 210);
  pointer(doc.querySelector('#room-float-header-a button')!, 'pointerdown', 400, 210);
  await clock.advance(100);
  assert.ok(!panel.classList.contains('dragging'));
});

test('resizing from the left stops at the minimum width with the right edge kept; the sidebar edge widens the sidebar', () => {
  const { doc, panels, root, pointer } = setUp(['a']);
  const panel = root('a')!;
  panels.wire('a', panel);
  pointer(doc.getElementById('room-float-resize-left-a')!, 'pointerdown', 300, 400);
  pointer(doc, 'pointermove', 800, 400);
  assert.deepEqual([panel.style.left, panel.style.width], ['440px', '460px']);
  pointer(doc, 'pointerup', 800, 400);
  pointer(doc.getElementById('room-float-sidebar-resize-handle-a')!, 'pointerdown', 700, 400);
  pointer(doc, 'pointermove', 600, 400);
  assert.equal(doc.getElementById('room-float-sidebar-a')!.style.width, '360px');
});

test('two panels cascade 24 px apart and their chips stack 74 px apart', () => {
  const { panels, root } = setUp(['a', 'b']);
  panels.place('a');
  panels.place('b');
  assert.deepEqual([root('a')!.style.right, root('b')!.style.right, root('b')!.style.left], ['24px', '48px', 'auto']);
  panels.dock('a');
  panels.dock('b');
  assert.deepEqual([root('a')!.style.bottom, root('b')!.style.bottom], ['24px', '98px']);
});

test('a click on a minimised panel restores it, unless it ends a drag', async () => {
  const { doc, clock, panels, root, minimized, restored, pointer, click } = setUp(['a']);
  const panel = root('a')!;
  panels.wire('a', panel);
  minimized.add('a');
  const title = doc.querySelector('#room-float-header-a .title')!;
  pointer(title, 'pointerdown', 400, 210);
  await clock.advance(100);
  pointer(doc, 'pointermove', 480, 260);
  pointer(doc, 'pointerup', 480, 260);
  click(title);
  assert.deepEqual(restored, [], 'the click that ends a drag');
  await clock.advance(100);
  click(title);
  assert.deepEqual(restored, ['a']);
});

test('with seven panels closed in turn the first is evicted, unless shown again', () => {
  const codes = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  const { panels, evicted, visible, root } = setUp(codes);
  panels.place('a');
  for (const code of codes.slice(0, 7)) panels.closed(code);
  assert.deepEqual(evicted, ['a']);
  assert.equal(root('a'), null);
  visible.add('b');
  panels.closed('h');
  assert.deepEqual(evicted, ['a'], 'b is shown again');
  // The evicted room gave up its cascade place.
  panels.place('c');
  assert.equal(root('c')!.style.right, '24px');
});
