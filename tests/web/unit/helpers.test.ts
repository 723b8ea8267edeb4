import assert from 'node:assert/strict';
import { test } from 'node:test';
import { absoluteUrl, apiUrl, httpUrlOrNull } from '../../../web/src/util/urls.ts';
import { inkOn, nameColorOf, ownNameColorOf, roleTextEffectClass, safeColor } from '../../../web/src/util/colors.ts';
import { letterBubbleColors } from '../../../web/src/ui/letter-bubble.ts';
import { clientPlatformOf } from '../../../web/src/boot/platform.ts';
import { perfModeFor, setUpPerfMode } from '../../../web/src/boot/perf-mode.ts';
import { readPageQuery } from '../../../web/src/boot/page-query.ts';
import { Window } from 'happy-dom';
import { addViewStyles, loadComposerFace, needsRoomStyles } from '../../../web/src/boot/head.ts';
import { tabSessionId, uuidFromBytes } from '../../../web/src/net/tab-id.ts';
import { memoryStorage } from './support/memory-storage.ts';

const SERVER = 'https://chat.example';

test('apiUrl puts the path after the server URL', () => {
  assert.equal(apiUrl(SERVER, '/api/version'), 'https://chat.example/api/version');
});

test('absoluteUrl keeps web URLs and anchors everything else on the server', async (t) => {
  const cases: Array<[unknown, string | null]> = [
    ['', null],
    [null, null],
    [undefined, null],
    ['https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['http://cdn.example/a.png', 'http://cdn.example/a.png'],
    ['/uploads/a.png', 'https://chat.example/uploads/a.png'],
    ['uploads/a.png', 'https://chat.example/uploads/a.png'],
    // Only a lower-case scheme counts as absolute; anything else stays on the server.
    ['HTTPS://cdn.example/a.png', 'https://chat.example/HTTPS://cdn.example/a.png'],
    ['javascript:alert(1)', 'https://chat.example/javascript:alert(1)'],
  ];
  for (const [input, expected] of cases) {
    await t.test(String(input), () => assert.equal(absoluteUrl(SERVER, input), expected));
  }
});

test('httpUrlOrNull accepts only absolute web URLs', async (t) => {
  const cases: Array<[unknown, string | null]> = [
    ['https://dl.example/V.dmg', 'https://dl.example/V.dmg'],
    ['HTTP://dl.example/V.dmg', 'HTTP://dl.example/V.dmg'],
    ['file:///etc/passwd', null],
    ['javascript:alert(1)', null],
    ['/relative', null],
    ['', null],
    [42, null],
  ];
  for (const [input, expected] of cases) {
    await t.test(String(input), () => assert.equal(httpUrlOrNull(input), expected));
  }
});

test('safeColor, nameColorOf and roleTextEffectClass keep only safe shapes', async (t) => {
  const colors: Array<[unknown, string | null]> = [
    ['#abc', '#abc'], ['#AABBCCDD', '#AABBCCDD'], ['#ab', null], ['#abcdefabc', null], ['red', null],
    ['#abc;background:url(x)', null], [null, null], [123, null],
  ];
  for (const [input, expected] of colors) await t.test(`safeColor ${String(input)}`, () => assert.equal(safeColor(input), expected));

  const users: Array<[string, unknown, string]> = [
    ['subscription colour first', { subColor: '#111', role: { color: '#222' } }, '#111'],
    ['a colour name falls back to the role colour', { subColor: 'gold', role: { color: '#222' } }, '#222'],
    ['nothing usable gives the muted colour', { subColor: 'gold', role: { color: 'x' } }, 'var(--text-muted)'],
    ['no user', null, 'var(--text-muted)'],
  ];
  for (const [name, user, expected] of users) await t.test(name, () => assert.equal(nameColorOf(user), expected));

  assert.equal(ownNameColorOf({ role: { color: '#222' } }), '#222');
  assert.equal(ownNameColorOf({ subColor: 'gold' }), null, 'no colour of its own: none, not the muted one');

  const effects: Array<[unknown, string]> = [
    [{ role: { text_effect: 'glow-1' } }, ' un-fx glow-1'],
    [{ role: { text_effect: 'glow x' } }, ''],
    [{ role: { text_effect: '"><img>' } }, ''],
    [{ role: null }, ''],
    [{}, ''],
  ];
  for (const [user, expected] of effects) await t.test(`effect ${JSON.stringify(user)}`, () => assert.equal(roleTextEffectClass(user), expected));
});

test('clientPlatform reads the platform, else the user agent', async (t) => {
  const cases: Array<[string, string, string]> = [
    ['MacIntel', '', 'macos'],
    ['', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'macos'],
    ['Win32', '', 'windows'],
    ['Linux x86_64', 'Mozilla/5.0 (Macintosh)', 'other'],
    ['', 'Mozilla/5.0 (X11; Linux x86_64)', 'other'],
    ['', '', 'other'],
  ];
  for (const [platform, agent, expected] of cases) {
    await t.test(`${platform || '-'} / ${agent || '-'}`, () => assert.equal(clientPlatformOf(platform, agent), expected));
  }
});

test('perf mode: the user switch wins, else on for the legacy tier', async (t) => {
  const cases: Array<[string, string | null, boolean]> = [
    ['legacy', null, true], ['modern', null, false], ['legacy', 'false', false], ['modern', 'true', true], ['modern', 'yes', false],
  ];
  for (const [tier, pref, expected] of cases) await t.test(`${tier} ${pref}`, () => assert.equal(perfModeFor(tier, pref), expected));
});


test('setUpPerfMode applies the cached tier, then the shell answer, which it caches', async (t) => {
  const root = () => {
    const classes = new Set<string>();
    return { classes, classList: { toggle: (name: string, on: boolean) => (on ? classes.add(name) : classes.delete(name)) } } as unknown as HTMLElement & { classes: Set<string> };
  };
  const cases: Array<{ name: string; shell: boolean; answer: () => Promise<unknown>; cached?: string; tier: string; stored: string | undefined; perf: boolean }> = [
    { name: 'the shell says legacy', shell: true, answer: async () => 'legacy', tier: 'legacy', stored: 'legacy', perf: true },
    { name: 'the shell fails', shell: true, answer: async () => { throw new Error('x'); }, cached: 'legacy', tier: 'legacy', stored: 'legacy', perf: true },
    { name: 'no shell, nothing cached', shell: false, answer: async () => 'legacy', tier: 'modern', stored: undefined, perf: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const storage = memoryStorage(c.cached ? { jorvo_os_perf_tier: c.cached } : {});
      const el = root();
      const bridge = { hasShell: () => c.shell, invoke: <T>() => c.answer() as Promise<T> };
      assert.equal(await setUpPerfMode(bridge, storage, el), c.tier);
      assert.equal(storage.map.get('jorvo_os_perf_tier'), c.stored);
      assert.equal(el.classes.has('perf-mode'), c.perf);
    });
  }
});

test('the page query gives its defaults', () => {
  assert.deepEqual(readPageQuery(''), {
    targetUserId: null, title: null, name: null, color: null, buzz: false, buzzFrom: null, buzzUser: null,
    giftKind: 'color', tier: '', bal: '0', room: '', crown: '', subTier: '', mode: null, invitationId: null,
    channelId: null, channelName: null, inviterUsername: null, avatar: '', start: false,
  });
  const q = readPageQuery('buzz=1&start=1&giftKind=sub&bal=12&avatar=https%3A%2F%2Fa%2Fb.png');
  assert.deepEqual([q.buzz, q.start, q.giftKind, q.bal, q.avatar], [true, true, 'sub', '12', 'https://a/b.png']);
  assert.equal(readPageQuery('buzz=true').buzz, false);
});

test('voice and music styles load only where a room can show', () => {
  const kinds: Array<[string | null, boolean]> = [[null, true], ['', true], ['room', true], ['dm', true], ['viewers', true], ['wallet', false], ['music', false]];
  for (const [kind, expected] of kinds) assert.equal(needsRoomStyles(kind), expected, String(kind));
});

test('a window that opens on a composer asks for its font button\'s face with the page; a failed load is left to the fallback', async () => {
  const asked: string[] = [];
  const fonts = { load: (font: string) => { asked.push(font); return Promise.reject(new Error('no such face')); } };
  const doc = { fonts } as unknown as Document;
  for (const kind of ['room', 'dm', null, '', 'wallet', 'cam', 'music']) loadComposerFace(doc, kind);
  assert.deepEqual(asked, ["1em 'Great Vibes'", "1em 'Great Vibes'"]);
  loadComposerFace({} as Document, 'room'); // an engine without a font set
  await new Promise((resolve) => setImmediate(resolve)); // the refusal is caught, not left unhandled
});

test('the views\' style sheet is added once, ahead of css/style, and every caller hears when it has settled', async () => {
  const window = new Window({ url: 'http://127.0.0.1:9/', settings: { disableCSSFileLoading: true } });
  const doc = window.document as unknown as Document;
  doc.head.innerHTML = '<link rel="stylesheet" href="css/style.css"><link rel="stylesheet" href="css/native.css">';
  // The head's script and the application script each ask, before it has loaded.
  await Promise.all([addViewStyles(doc), addViewStyles(doc)]);
  const sheets = () => [...doc.head.querySelectorAll('link')].map((link) => link.getAttribute('href'));
  assert.deepEqual(sheets(), ['css/views.css', 'css/style.css', 'css/native.css']);
  // A caller after it has settled (loaded or failed) is not left waiting.
  await addViewStyles(doc);
  assert.deepEqual(sheets(), ['css/views.css', 'css/style.css', 'css/native.css']);
  await window.happyDOM.close();
});

test('tab session ids are v4 UUIDs kept for the window', () => {
  assert.equal(uuidFromBytes(new Uint8Array(16).fill(0xff)), 'ffffffff-ffff-4fff-bfff-ffffffffffff');
  assert.equal(uuidFromBytes(new Uint8Array(16)), '00000000-0000-4000-8000-000000000000');
  const storage = memoryStorage();
  let made = 0;
  const crypto = { getRandomValues: (a: Uint8Array) => { made++; return a.fill(7); } };
  const first = tabSessionId(storage, crypto);
  assert.match(first, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(tabSessionId(storage, crypto), first);
  assert.equal(made, 1);
  assert.equal(tabSessionId(memoryStorage(), { randomUUID: () => 'from-the-engine', getRandomValues: (a) => a }), 'from-the-engine');
});

test('inkOn keeps white on a colour unless near-black reads clearly better there, or reads where white does not', () => {
  const cases: Array<[string, string]> = [
    ['#000', '#fff'], ['#ffffff', '#1a1a1a'], ['#7c3aed', '#fff'], ['#1d4ed8', '#fff'],
    ['#fde047', '#1a1a1a'], ['#22c55e', '#1a1a1a'], ['#a3acbd', '#1a1a1a'], ['#fff8', '#1a1a1a'],
    // A mid grey (a tier without a colour): white reads 3.5 to 1, near-black 4.9.
    ['#888888', '#1a1a1a'],
    // About as good either way, and neither reads at 4.5: white stays.
    ['#ff000080', '#fff'], ['#1E8A9E', '#fff'],
  ];
  for (const [colour, ink] of cases) assert.equal(inkOn(colour), ink, colour);
});

test('a letter bubble takes the name colour with the ink that reads on it, and the muted colour with its own ink', () => {
  assert.deepEqual(letterBubbleColors('#fde047'), { background: '#fde047', color: '#1a1a1a' });
  assert.deepEqual(letterBubbleColors('#1d4ed8'), { background: '#1d4ed8', color: '#fff' });
  assert.deepEqual(letterBubbleColors('var(--text-muted)'), { background: 'var(--text-muted)', color: 'var(--text-muted-ink)' });
});
