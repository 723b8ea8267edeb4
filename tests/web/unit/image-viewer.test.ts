// The image lightbox and the image context menu.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { Window } from 'happy-dom';
import { createLightbox, downscaleSize, type Shrinker } from '../../../web/src/messages/lightbox.ts';
import { createImageMenu, type ImageMenuDeps } from '../../../web/src/messages/image-menu.ts';
import { downloadNameOf, isGifUrl, isViewableImageUrl } from '../../../web/src/messages/image-urls.ts';
import { closeImageViewers, wireChatImages } from '../../../web/src/messages/chat-images.ts';

function page() {
  const window = new Window({ url: 'http://127.0.0.1/', width: 800, height: 600 });
  return { window, doc: window.document as unknown as Document };
}

/** A shrinker whose answers the test hands out: one pending call per open. */
function manualShrinker() {
  const calls: Array<{ src: string; current: () => boolean; resolve: (blob: Blob | null) => void }> = [];
  const shrink: Shrinker = (src, current) => new Promise((resolve) => calls.push({ src, current, resolve }));
  return { calls, shrink };
}

const settle = () => sleep(0);

test('downscaleSize keeps images up to 3000 px and fits larger ones', () => {
  const cases: Array<[number, number, { width: number; height: number } | null]> = [
    [3000, 2000, null], [3000, 3000, null], [3001, 2000, { width: 3000, height: 1999 }],
    [2000, 6000, { width: 1000, height: 3000 }], [9000, 9000, { width: 3000, height: 3000 }],
  ];
  for (const [w, h, expected] of cases) assert.deepEqual(downscaleSize(w, h), expected, `${w}×${h}`);
});

test('image URL rules', () => {
  const viewable: Array<[unknown, boolean]> = [
    ['https://a.test/x.png', true], ['HTTP://a.test/x', true], ['blob:http://127.0.0.1/1-2', true], ['data:image/png;base64,AA', true],
    ['data:text/html,<script>', false], ['javascript:alert(1)', false], ['/uploads/a.png', false], ['', false], [null, false],
  ];
  for (const [src, expected] of viewable) assert.equal(isViewableImageUrl(src), expected, String(src));
  assert.deepEqual(['a.GIF', 'a.gif?x=1', 'a.gifv', 'gif.png'].map(isGifUrl), [true, true, false, false]);
  // A page-made image is named for its type: its URL holds only a random id.
  const names: Array<[string, string, string]> = [
    ['https://a.test/p/cat.png?x=1', '', 'cat.png'], ['https://a.test/', '', 'image'],
    ['blob:velmorin://localhost/f14e8c0c-fe65', 'image/png', 'image.png'], ['blob:http://h/uuid', 'image/jpeg', 'image.jpg'],
    ['data:image/gif;base64,R0lG', 'image/gif', 'image.gif'], ['blob:http://h/uuid', 'application/octet-stream', 'image'], ['blob:http://h/uuid', '', 'image'],
  ];
  for (const [src, type, name] of names) assert.equal(downloadNameOf(src, type), name, `${src} ${type}`);
});

test('the lightbox opens above the room windows at 100 % and zooms in steps between 20 % and 500 %', () => {
  const { doc, window } = page();
  const box = createLightbox({ doc, topRoomZ: () => 10_000_050, shrink: async () => null });
  const overlay = doc.getElementById('image-lightbox')!;
  assert.deepEqual([overlay.getAttribute('role'), overlay.getAttribute('aria-label'), overlay.getAttribute('aria-modal'), overlay.style.display], ['dialog', 'Image viewer', 'true', 'none']);
  box.open('https://a.test/cat.png');
  const img = doc.getElementById('lightbox-img') as HTMLImageElement;
  const level = () => doc.getElementById('lightbox-zoom-level')!.textContent;
  assert.deepEqual([overlay.style.display, overlay.style.zIndex, img.getAttribute('src'), level(), img.getAttribute('draggable')],
    ['flex', '10000250', 'https://a.test/cat.png', '100%', 'false']);
  const click = (id: string, times = 1) => { for (let i = 0; i < times; i++) doc.getElementById(id)!.click(); };
  click('lightbox-zoom-in', 3);
  assert.deepEqual([level(), img.style.transform], ['175%', 'scale(1.75)']);
  click('lightbox-zoom-in', 20);
  assert.equal(level(), '500%');
  click('lightbox-zoom-out', 30);
  assert.equal(level(), '20%');
  const key = (k: string) => doc.dispatchEvent(new window.KeyboardEvent('keydown', { key: k }) as unknown as Event);
  key('0');
  assert.equal(level(), '100%');
  assert.equal(createLightbox({ doc }), box, 'one viewer per page, so keys act once');
  key('+');
  key('=');
  key('-');
  assert.equal(level(), '125%');
  click('lightbox-zoom-reset');
  assert.equal(box.zoom, 1);
  box.setZoom(9);
  assert.equal(level(), '500%');
  box.open('https://a.test/other.png');
  assert.equal(level(), '100%', 'every open starts at 100 %');
});

test('the lightbox closes on Escape, its button and the backdrop, not on the image', () => {
  const { doc, window } = page();
  const box = createLightbox({ doc, shrink: async () => null });
  const overlay = doc.getElementById('image-lightbox')!;
  const closers: Array<[string, () => void, boolean]> = [
    ['a click on the image', () => doc.getElementById('lightbox-img')!.click(), false],
    ['Escape', () => doc.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape' }) as unknown as Event), true],
    ['the close button', () => doc.getElementById('lightbox-close-btn')!.click(), true],
    ['the backdrop', () => overlay.click(), true],
  ];
  for (const [name, act, closes] of closers) {
    box.open('https://a.test/cat.png');
    act();
    assert.equal(overlay.style.display === 'none', closes, name);
    if (closes) assert.deepEqual([box.source, doc.getElementById('lightbox-img')!.hasAttribute('src')], [null, false], name);
    box.close();
  }
  box.open('javascript:alert(1)');
  assert.deepEqual([overlay.style.display, box.source], ['none', null], 'a script URL is never loaded');
  // Keys do nothing while it is closed.
  doc.dispatchEvent(new window.KeyboardEvent('keydown', { key: '+' }) as unknown as Event);
  assert.equal(box.zoom, 1);
});

test('a smaller copy replaces the image only while the same source is still shown', async () => {
  const { doc, window } = page();
  const freed: string[] = [];
  const revoke = window.URL.revokeObjectURL.bind(window.URL);
  window.URL.revokeObjectURL = (url: string) => { freed.push(url); revoke(url); };
  const { calls, shrink } = manualShrinker();
  const box = createLightbox({ doc, shrink });
  const img = () => doc.getElementById('lightbox-img')!.getAttribute('src');

  box.open('https://a.test/big.png');
  calls[0]!.resolve(new window.Blob(['jpeg'], { type: 'image/jpeg' }) as unknown as Blob);
  await settle();
  const copy = img()!;
  assert.match(copy, /^blob:/);

  box.open('https://a.test/a.png');
  assert.deepEqual(freed, [copy], 'a new open frees the old copy');
  box.open('https://a.test/b.png');
  assert.equal(calls[1]!.current(), false, 'the older source is no longer current');
  calls[1]!.resolve(new window.Blob(['late']) as unknown as Blob);
  await settle();
  assert.equal(img(), 'https://a.test/b.png', 'a late copy of an older source is dropped');

  box.close();
  calls[2]!.resolve(new window.Blob(['late']) as unknown as Blob);
  await settle();
  assert.equal(img(), null, 'a copy arriving after close is dropped');

  box.open('https://a.test/c.png');
  calls[3]!.resolve(null);
  await settle();
  assert.equal(img(), 'https://a.test/c.png', 'no copy: the full image stays');
});

function menuHarness({ shell = true, answer, ...fields }: Partial<Omit<ImageMenuDeps, 'shell'>> & { shell?: boolean; answer?: () => Promise<unknown> } = {}) {
  const { doc, window } = page();
  const notices: string[] = [];
  const invoked: unknown[] = [];
  const copied: Blob[] = [];
  const opened: unknown[][] = [];
  const downloads: Array<[string, string, string]> = [];
  window.open = ((...args: unknown[]) => { opened.push(args); return null; }) as typeof window.open;
  doc.addEventListener('click', (event) => {
    const a = event.target as HTMLAnchorElement;
    if (a.tagName === 'A' && a.hasAttribute('download')) {
      downloads.push([a.getAttribute('href')!, a.getAttribute('download')!, `${a.target} ${a.rel}`]);
      event.preventDefault();
    }
  }, true);
  const menu = createImageMenu({
    doc,
    shell: {
      hasShell: () => shell,
      invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
        invoked.push([command, args]);
        return (await (answer ?? (async () => '/home/u/Downloads/cat.png'))()) as T;
      },
    },
    notice: (message, kind) => void notices.push(`${kind}: ${message}`),
    topRoomZ: () => 10_000_009,
    copyImage: async (blob) => void copied.push(blob),
    ...fields,
  });
  const rightClick = (x = 100, y = 100) => new window.MouseEvent('contextmenu', { clientX: x, clientY: y, cancelable: true }) as unknown as MouseEvent;
  const choose = (label: string) => [...menu.element!.querySelectorAll('button')].find((b) => b.textContent!.includes(label))!.click();
  return { doc, window, menu, notices, invoked, copied, opened, downloads, rightClick, choose };
}

test('the image menu: three items, one menu at a time, kept 8 px inside the window', () => {
  const h = menuHarness();
  const event = h.rightClick(5, 590);
  h.menu.show(event, 'https://a.test/cat.png');
  h.menu.show(h.rightClick(), 'https://a.test/cat.png');
  assert.equal(h.doc.querySelectorAll('.image-context-menu').length, 1);
  assert.equal(createImageMenu({ doc: h.doc, shell: { hasShell: () => false, invoke: async () => null as never }, notice: () => {} }), h.menu);
  const el = h.menu.element!;
  assert.deepEqual([...el.querySelectorAll('button')].map((b) => b.textContent), ['💾 Save Image', '📋 Copy Image', '🔗 Open in New Tab']);
  assert.deepEqual([el.style.position, el.style.zIndex, el.style.minWidth], ['fixed', '10000309', '170px']);
  assert.equal(event.defaultPrevented, true);
  h.menu.show(h.rightClick(5, 1000), 'https://a.test/cat.png');
  assert.deepEqual([h.menu.element!.style.left, h.menu.element!.style.top], ['8px', '592px']);
  h.menu.show(h.rightClick(), 'javascript:alert(1)');
  assert.equal(h.menu.element, null, 'no menu for a script URL');
});

test('Save Image goes through the shell for web images and shows the outcome', async () => {
  const cases: Array<[string, (() => Promise<unknown>) | undefined, string]> = [
    ['saved', undefined, 'success: Image saved to your Downloads folder.'],
    ['an error text', () => Promise.reject('Downloads folder is not writable'), 'error: Could not save image: Downloads folder is not writable'],
    ['an Error', () => Promise.reject(new Error('HTTP 404')), 'error: Could not save image: HTTP 404'],
    ['no text', () => Promise.reject(null), 'error: Could not save image: unknown error'],
  ];
  for (const [name, answer, outcome] of cases) {
    const h = menuHarness({ answer });
    h.menu.show(h.rightClick(), 'https://a.test/cat.png?s=1');
    h.choose('Save Image');
    await settle();
    assert.deepEqual(h.invoked, [['save_image_to_downloads', { url: 'https://a.test/cat.png?s=1' }]], name);
    assert.deepEqual(h.notices, ['info: Saving image…', outcome], name);
    assert.equal(h.menu.element, null, `${name}: choosing closes the menu`);
  }
});

test('without the shell, or for a page-made image, Save Image downloads under the last path segment, or as an image of its type', async () => {
  // Where a browser will not download another origin's file, the link opens in a new tab.
  const tab = '_blank noopener noreferrer';
  const cases: Array<[boolean, string, [string, string, string]]> = [
    [false, 'https://a.test/p/cat.png?s=1', ['https://a.test/p/cat.png?s=1', 'cat.png', tab]],
    [true, 'blob:http://127.0.0.1/abc-1', ['blob:http://127.0.0.1/abc-1', 'image.png', tab]],
    [false, 'https://a.test/', ['https://a.test/', 'image', tab]],
  ];
  for (const [shell, src, expected] of cases) {
    const h = menuHarness({ shell });
    // A decrypted picture: its blob says what it is.
    h.window.fetch = (async () => new h.window.Response('png', { headers: { 'Content-Type': 'image/png' } })) as typeof h.window.fetch;
    h.menu.show(h.rightClick(), src);
    h.choose('Save Image');
    await sleep(5);
    assert.deepEqual([h.downloads, h.invoked, h.notices], [[expected], [], []], src);
    assert.equal(h.doc.querySelectorAll('a[download]').length, 0, 'the temporary link is gone');
  }
});

test('Copy Image and Open in New Tab', async () => {
  const h = menuHarness();
  h.window.fetch = (async () => new h.window.Response('png', { headers: { 'Content-Type': 'image/png' } })) as typeof h.window.fetch;
  h.menu.show(h.rightClick(), 'https://a.test/cat.png');
  h.choose('Copy Image');
  await sleep(5);
  assert.deepEqual([h.copied.length, h.notices], [1, ['success: Image copied.']]);

  const failing = menuHarness({ copyImage: async () => { throw new Error('denied'); } });
  failing.window.fetch = (async () => new failing.window.Response('png')) as typeof failing.window.fetch;
  failing.menu.show(failing.rightClick(), 'https://a.test/cat.png');
  failing.choose('Copy Image');
  await sleep(5);
  assert.deepEqual(failing.notices, ['error: Could not copy image.']);

  h.menu.show(h.rightClick(), 'https://a.test/cat.png');
  h.choose('Open in New Tab');
  assert.deepEqual(h.opened, [['https://a.test/cat.png', '_blank', 'noopener,noreferrer']]);
});

test('a click outside closes the menu, but only from 10 ms after it opened', async () => {
  const h = menuHarness();
  h.menu.show(h.rightClick(), 'https://a.test/cat.png');
  h.doc.body.click();
  assert.notEqual(h.menu.element, null, 'the opening click does not count');
  await sleep(20);
  h.menu.element!.click();
  assert.notEqual(h.menu.element, null, 'a click inside keeps it');
  h.doc.body.click();
  assert.equal(h.menu.element, null);
});

test('chat images in a list open the viewer and the menu', () => {
  const { doc, window } = page();
  doc.body.innerHTML = '<div id="list"><img class="chat-image" src="https://a.test/a.png"><img class="avatar" src="https://a.test/b.png"></div><img class="chat-image" id="outside" src="https://a.test/c.png">';
  const opened: string[] = [];
  const menus: string[] = [];
  const stop = wireChatImages(doc.getElementById('list')!, {
    lightbox: { open: (src: string) => void opened.push(src) } as never,
    menu: { show: (_e: MouseEvent, src: string) => void menus.push(src) } as never,
  });
  const [chat, avatar] = [...doc.querySelectorAll<HTMLElement>('#list img')];
  chat!.click();
  avatar!.click();
  doc.getElementById('outside')!.click();
  chat!.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true }) as unknown as Event);
  stop();
  chat!.click();
  assert.deepEqual([opened, menus], [['https://a.test/a.png'], ['https://a.test/a.png']]);
});

test('closing the image viewers closes what is open and makes nothing on a page without them', () => {
  const { doc, window } = page();
  closeImageViewers(doc);
  assert.equal(doc.getElementById('image-lightbox'), null);
  const box = createLightbox({ doc, shrink: async () => null });
  const menu = createImageMenu({ doc, shell: { hasShell: () => false, invoke: async () => null } as never, notice: () => {} });
  box.open('https://a.test/cat.png');
  menu.show(new window.MouseEvent('contextmenu') as unknown as MouseEvent, 'https://a.test/cat.png');
  assert.ok(doc.querySelector('.image-context-menu'));
  closeImageViewers(doc);
  assert.deepEqual([box.source, doc.getElementById('image-lightbox')!.style.display, menu.element, doc.querySelector('.image-context-menu')], [null, 'none', null, null]);
});
