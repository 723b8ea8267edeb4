// A changed emoji restyles the emoji already shown at once: a new size its classes name, and a new
// title only when the change carries a code (an empty one titles it by its name).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { EmojiStore } from '../../../web/src/emoji/store.ts';
import { decodeServerEvent } from '../../../web/src/net/server-event-decode.ts';

function pageWithEmoji() {
  const doc = new Window().document as unknown as Document;
  doc.body.innerHTML = '<img class="custom-emoji size-m" alt=":party:" title="old"><span class="custom-emoji-preview size-s" alt=":party:" title="old"></span>'
    + '<img class="custom-emoji size-m" alt=":wave:" title="wave">';
  // The page's own signal that the pickers redraw, counted here.
  const signals: string[] = [];
  doc.dispatchEvent = (event: Event) => signals.push(event.type) > 0;
  const handlers = new Map<string, (payload: unknown) => void>();
  const store = new EmojiStore({
    doc,
    serverUrl: () => 'https://chat.example',
    hasToken: () => false,
    api: async () => ({ ok: false }) as never,
    socket: {
      on: ((event: string, handler: (payload: unknown) => void) => {
        handlers.set(event, handler);
        return () => handlers.delete(event);
      }) as never,
    },
  });
  const dispose = store.listen();
  const push = async (raw: unknown) => {
    handlers.get('emoji-updated')!(decodeServerEvent('emoji-updated', raw));
    // The lists reload before the pickers are told.
    await new Promise((resolve) => setImmediate(resolve));
  };
  const shown = () => [...doc.querySelectorAll('[alt]')].map((el) => `${el.getAttribute('alt')} ${el.className} "${el.getAttribute('title')}"`);
  return { push, shown, signals, dispose };
}

test('a changed emoji takes its new size and code wherever it is shown, and others stay', async () => {
  const page = pageWithEmoji();
  await page.push({ name: 'party', size: 'xl', code: ':p:', added: [] });
  assert.deepEqual(page.shown(), [':party: custom-emoji size-xl ":p:"', ':party: custom-emoji-preview size-xl ":p:"', ':wave: custom-emoji size-m "wave"']);
  assert.deepEqual(page.signals, ['emoji-picks-changed']);
  page.dispose();
});

test('a change without a code keeps the title, an emptied code titles it by its name, a size no class names is ignored', async () => {
  const cases: Array<[string, unknown, string]> = [
    ['no code', { name: 'party' }, ':party: custom-emoji size-m "old"'],
    ['an emptied code', { name: 'party', code: '' }, ':party: custom-emoji size-m ":party:"'],
    ['a code that is no text', { name: 'party', code: null, size: 'huge' }, ':party: custom-emoji size-m ":party:"'],
    ['no name', { code: 'x', size: 'xl' }, ':party: custom-emoji size-m "old"'],
  ];
  for (const [name, raw, expected] of cases) {
    const page = pageWithEmoji();
    await page.push(raw);
    assert.equal(page.shown()[0], expected, name);
    page.dispose();
  }
});
