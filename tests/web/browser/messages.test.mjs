// The message renderers and DOM builders in headless Chromium: the hostile-string fixture through
// every one of them, the canvas colour check, the image viewer's downscale, the image menu with a
// fake shell, the reaction tooltip's placement, the video card, the one parse of a page of bubbles
// and the scroll to the end of a list whose rows out of view skip layout.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, newLoopbackContext } from './browser.mjs';
import { HOSTILE_EMOJIS, HOSTILE_STRINGS } from './hostile-strings.mjs';
import { CORNERS, startMessagesPage } from './messages-page/harness.mjs';
import { pngPixelsInPage } from '../support/png-pixels.mjs';

let site;
let browser;

before(async () => {
  site = await startMessagesPage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

/** Opens the page; `shell` (a function run before the page's scripts) can inject a fake bridge. */
async function openPage(shell) {
  const context = await newLoopbackContext(browser);
  await context.addInitScript(() => {
    window.__pwnedCalls = [];
    window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
  });
  if (shell) await context.addInitScript(shell);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(site.pageUrl);
  return { context, page, errors };
}

/** Runs in the page: every renderer and builder over every hostile string, into the view. */
function renderEverything({ strings, emojis, serverUrl }) {
  const M = window.velmorinMessages;
  const view = document.getElementById('view');
  const options = {
    doc: document,
    serverUrl,
    currentUsername: 'span',
    currentUserId: 7,
    customEmojis: emojis,
    emojiShortcodes: new Map([['amp', '&'], ['span', '<span>']]),
    chatFontStacks: new Map([['vibes', "'Great Vibes', cursive"]]),
    displayNameOf: (id, fallback) => fallback,
    roomMemberOf: () => ({ online: true }),
    memberColorOf: (code) => code,
  };
  const lightbox = M.createLightbox({ doc: document, shrink: async () => null });
  const menu = M.createImageMenu({ doc: document, shell: M.shell, notice: (text, kind) => M.notices.post(text, kind) });
  const box = (html) => {
    const div = document.createElement('div');
    div.className = 'message-content';
    div.innerHTML = html;
    view.append(div);
    return div;
  };
  const add = (node) => node && view.append(node);
  const plain = [];
  for (const s of strings) {
    const contents = box(M.renderContent(s, options));
    M.wireChatImages(contents, { lightbox, menu });
    box(M.replaceEmojiCodes(s, options));
    box(M.renderFileAttachment(s, s, s, serverUrl));
    // A video card, and the player a click puts in its place (below).
    M.wireChatImages(box(M.renderFileAttachment(`${s}.mp4`, s, s, serverUrl)), { lightbox, menu });
    plain.push(M.contentPlainText(s, options));
    add(M.renderReactions([
      { emoji: s, user_id: s, username: s, subColor: s, roleColor: s },
      { emoji: '=span', user_id: 7 },
      { emoji: s, user_id: 3, username: s },
    ], options, s));
    add(M.renderReplyBanner({ id: s, user_id: s, username: s, subColor: s, role: { name: s, color: s }, content: s }, options));
    add(M.renderLinkPreview({ url: s, title: s, description: s, image: s, siteName: s }, document));
    add(M.renderLinkPreview({ url: 'https://a.test/', title: s, description: s, image: s, siteName: s }, document));
    const holder = document.createElement('div');
    holder.dataset.msgId = s;
    holder.append(box(''));
    view.append(holder);
    M.insertLinkPreview(view, s, { url: 'https://a.test/p', title: s, image: 'https://a.test/i.png' }, document);
    const message = { id: s, user_id: s, username: s, avatar: s, avatar_shape: s, subColor: s, role: { name: s, color: s } };
    add(M.renderMessageAvatar(message, options));
    add(M.renderMessageAvatar({ ...message, avatar: '' }, options));
    add(M.renderOnlineIndicator(message, s, options));
    add(M.renderRoleBadge(message, document));
    const whisper = { is_whisper: true, whisper_to: s, whisper_to_username: s, whisper_to_sub_color: s, whisper_to_role: { color: s } };
    add(M.renderWhisperTag({ ...message, ...whisper, user_id: 7 }, options));
    add(M.renderWhisperTag({ ...message, ...whisper }, options));
    lightbox.open(s);
    const event = new MouseEvent('contextmenu', { clientX: 20, clientY: 20, cancelable: true });
    menu.show(event, s);
    menu.element?.querySelector('button')?.click();
  }
  for (const image of view.querySelectorAll('img.chat-image')) image.click();
  for (const card of view.querySelectorAll('.chat-video-card')) card.click();
  for (const badge of view.querySelectorAll('.reaction-badge')) badge.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
  return plain;
}

/** Runs in the page: every element that is not of the kinds the renderers make, or carries more. */
function auditDom() {
  const TAGS = new Set(['DIV', 'SPAN', 'A', 'IMG', 'STRONG', 'EM', 'DEL', 'CODE', 'PRE', 'U', 'SUP', 'SUB', 'MARK',
    'HR', 'BR', 'BLOCKQUOTE', 'UL', 'OL', 'LI', 'AUDIO', 'VIDEO', 'BUTTON']);
  const ATTRS = new Set(['class', 'id', 'style', 'href', 'target', 'rel', 'download', 'src', 'alt', 'title', 'loading',
    'decoding', 'controls', 'type', 'role', 'draggable', 'data-lang', 'data-emoji', 'data-reactors', 'data-reply-msg-id',
    'data-msg-id', 'data-below', 'data-src', 'aria-label', 'aria-hidden', 'aria-modal']);
  const STYLE = /^(color|background(-.*)?|font-size|font-family|transform|display|z-index|position|min-width|width|height|left|top|--tip-arrow)$/;
  const faults = [];
  const script = document.querySelector('script[src="/messages.js"]');
  for (const el of document.body.querySelectorAll('*')) {
    if (el === script) continue;
    const where = `${el.tagName.toLowerCase()}.${el.className}`;
    if (!TAGS.has(el.tagName)) faults.push(`element ${el.tagName}`);
    for (const { name, value } of el.attributes) {
      if (!ATTRS.has(name)) faults.push(`attribute ${name} on ${where}`);
      if (name === 'href' && !/^https?:\/\//i.test(value)) faults.push(`href ${value}`);
      if ((name === 'src' || name === 'data-src') && !/^(https?:|blob:)/i.test(value)) faults.push(`${name} ${value}`);
      if (name === 'class' && value.split(/\s+/).some((c) => c && !/^[\w-]+$/.test(c))) faults.push(`class ${value}`);
      if (name === 'data-lang' && !/^[\w+-]*$/.test(value)) faults.push(`data-lang ${value}`);
      if (name === 'target' && (value !== '_blank' || !/\bnoopener\b/.test(el.rel) || !/\bnoreferrer\b/.test(el.rel))) faults.push(`target without rel on ${where}`);
    }
    for (let i = 0; i < el.style.length; i++) {
      if (!STYLE.test(el.style[i])) faults.push(`style ${el.style[i]} on ${where}`);
    }
  }
  return faults;
}

test('the hostile strings run no script and break out of no attribute in any renderer', async () => {
  const { context, page, errors } = await openPage();
  try {
    const plain = await page.evaluate(renderEverything, { strings: HOSTILE_STRINGS, emojis: HOSTILE_EMOJIS, serverUrl: site.url });
    // Every eager image has had its chance to fail and fire a handler (lazy ones off screen never load).
    await page.waitForFunction(() => [...document.images].every((img) => img.loading === 'lazy' || img.complete));
    await page.waitForTimeout(200);
    assert.deepEqual(await page.evaluate(() => window.__pwnedCalls), []);
    assert.deepEqual(await page.evaluate(auditDom), []);
    assert.deepEqual(errors, []);
    // The text of a message is shown as it was written.
    assert.equal(plain[0], HOSTILE_STRINGS[0]);
    assert.equal(plain[HOSTILE_STRINGS.indexOf('&lt;img src=x onerror=__pwned("entity")&gt;')], '&lt;img src=x onerror=__pwned("entity")&gt;');
    const shown = await page.locator('#view').textContent();
    for (const s of ['<svg onload=__pwned("svg")></svg>', '<iframe src="javascript:__pwned(\'iframe\')"></iframe>']) assert.ok(shown.includes(s), s);
  } finally {
    await context.close();
  }
});

test('the canvas check turns colours too light to read into black', async () => {
  const { context, page } = await openPage();
  try {
    const answers = await page.evaluate(() => {
      const { readableTextColor } = window.velmorinMessages;
      return ['white', '#fff', 'lightyellow', 'ivory', 'gold', 'red', 'rgba(255,255,255,0)', 'var(--accent)', 'hsl(0, 0%, 90%)']
        .map((c) => [c, readableTextColor(c)]);
    });
    assert.deepEqual(answers, [
      ['white', '#000000'], ['#fff', '#000000'], ['lightyellow', '#000000'], ['ivory', '#000000'], ['gold', 'gold'],
      ['red', 'red'], ['rgba(255,255,255,0)', 'rgba(255,255,255,0)'], ['var(--accent)', 'var(--accent)'], ['hsl(0, 0%, 90%)', '#000000'],
    ]);
    const html = await page.evaluate(() => window.velmorinMessages.renderContent('[color=white]w[/color]', { serverUrl: '' }));
    assert.equal(html, '<span class="chat-colored-text" style="color:#000000">w</span>');
  } finally {
    await context.close();
  }
});

/** Opens the viewer on an image of the harness and waits until it settled on a source. */
async function viewerSource(page, src) {
  await page.evaluate((url) => {
    window.viewer ??= window.velmorinMessages.createLightbox({ doc: document });
    window.viewer.open(url);
  }, src);
  const img = page.locator('#lightbox-img');
  await page.waitForFunction(() => document.getElementById('lightbox-img').complete);
  return img;
}

test('the viewer shows an image of 3000 px as it is and replaces a larger one by a JPEG that fits', async () => {
  const { context, page } = await openPage();
  try {
    const fits = `${site.url}/img/3000x2000.png`;
    const img = await viewerSource(page, fits);
    // Long enough for a copy to have been made; the full image stays.
    await page.waitForTimeout(1500);
    assert.equal(await img.getAttribute('src'), fits);

    const large = `${site.url}/img/3001x2000.png`;
    await viewerSource(page, large);
    await page.waitForFunction(() => document.getElementById('lightbox-img').src.startsWith('blob:'), null, { timeout: 15_000 });
    await page.waitForFunction(() => document.getElementById('lightbox-img').complete);
    const copy = await page.evaluate(async () => {
      const el = document.getElementById('lightbox-img');
      const blob = await (await fetch(el.src)).blob();
      return [el.naturalWidth, el.naturalHeight, blob.type];
    });
    assert.deepEqual(copy, [3000, 1999, 'image/jpeg']);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#image-lightbox'), false);
    assert.equal(await img.getAttribute('src'), null);
  } finally {
    await context.close();
  }
});

/** A shell that saves into Downloads, except URLs containing "fail". */
function savingShell() {
  window.__VELMORIN__ = {
    invoke(command, args) {
      if (command !== 'save_image_to_downloads') return Promise.reject(`Command ${command} not found`);
      return args.url.includes('fail') ? Promise.reject('Downloads folder is not writable') : Promise.resolve('/home/u/Downloads/x.png');
    },
  };
}

async function showImages(page, paths) {
  await page.evaluate(({ urls }) => {
    const M = window.velmorinMessages;
    const view = document.getElementById('view');
    view.innerHTML = urls.map((url) => M.renderContent(url, { serverUrl: '' })).join('');
    M.wireChatImages(view, {
      lightbox: M.createLightbox({ doc: document }),
      menu: M.createImageMenu({ doc: document, shell: M.shell, notice: (text, kind) => M.notices.post(text, kind) }),
    });
  }, { urls: paths.map((p) => `${site.url}${p}`) });
  await page.waitForFunction(() => [...document.querySelectorAll('#view img')].every((img) => img.complete && img.naturalWidth > 0));
}

test('the image menu saves through the shell and shows its error; the viewer zooms from the keyboard', async () => {
  const { context, page, errors } = await openPage(savingShell);
  try {
    await showImages(page, ['/img/40x30.png', '/img/41x30.png?fail=1']);
    const notices = () => page.$$eval('#notice-stack .notice', (items) => items.map((i) => `${i.className}: ${i.textContent}`));

    await page.click('img.chat-image >> nth=0', { button: 'right' });
    await page.click('.image-context-menu >> text=Save Image');
    await page.waitForFunction(() => document.querySelectorAll('#notice-stack .notice').length === 2);
    assert.deepEqual(await notices(), ['notice notice--success: Image saved to your Downloads folder.', 'notice notice--info: Saving image…']);
    assert.equal(await page.locator('.image-context-menu').count(), 0);

    await page.click('img.chat-image >> nth=1', { button: 'right' });
    await page.click('.image-context-menu >> text=Save Image');
    await page.waitForFunction(() => document.querySelectorAll('#notice-stack .notice').length === 4);
    assert.equal((await notices())[0], 'notice notice--error: Could not save image: Downloads folder is not writable');

    await page.click('img.chat-image >> nth=0');
    assert.equal(await page.isVisible('#image-lightbox'), true);
    for (const key of ['+', '+', '=', '-']) await page.keyboard.press(key);
    assert.equal(await page.textContent('#lightbox-zoom-level'), '150%');
    await page.click('#lightbox-close-btn');
    assert.equal(await page.isVisible('#image-lightbox'), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the viewer zoomed in keeps the middle of the picture in view and scrolls to every corner of it', async () => {
  const { context, page, errors } = await openPage();
  try {
    // Taller than the window: at 100 % it is fitted to a fraction of a pixel, and shows whole.
    await showImages(page, ['/img/corners-1400x800.png']);
    await page.click('img.chat-image');
    await page.waitForFunction(() => document.getElementById('lightbox-img').complete && document.getElementById('lightbox-img').offsetWidth > 0);
    // What there is to scroll, across and down (this browser draws no scroll bars).
    const overflow = () => page.evaluate(() => {
      const canvas = document.getElementById('lightbox-canvas');
      return [canvas.scrollWidth - canvas.clientWidth, canvas.scrollHeight - canvas.clientHeight];
    });
    assert.deepEqual(await overflow(), [0, 0], 'nothing to scroll at 100 %');
    for (let i = 0; i < 4; i++) await page.click('#lightbox-zoom-in');
    assert.equal(await page.textContent('#lightbox-zoom-level'), '200%');
    // The canvas's box inside its scroll bars, on screen.
    const view = await page.evaluate(() => {
      const canvas = document.getElementById('lightbox-canvas');
      const box = canvas.getBoundingClientRect();
      return { x: box.left + canvas.clientLeft, y: box.top + canvas.clientTop, width: canvas.clientWidth, height: canvas.clientHeight };
    });
    assert.ok((await overflow()).every((px) => px > 0), 'the zoomed picture scrolls both ways');
    const colourAt = async (x, y) => {
      const shot = await page.screenshot({ clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 } });
      return (await page.evaluate(pngPixelsInPage, [shot.toString('base64')])).slice(0, 3);
    };
    const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 12);
    const middle = await colourAt(view.x + view.width / 2, view.y + view.height / 2);
    assert.ok(near(middle, CORNERS.middle), `the picture's middle stays in the middle (${middle})`);

    const scrolled = (to) => page.waitForFunction((end) => {
      const canvas = document.getElementById('lightbox-canvas');
      const [x, y] = end ? [canvas.scrollWidth - canvas.clientWidth, canvas.scrollHeight - canvas.clientHeight] : [0, 0];
      return Math.abs(canvas.scrollLeft - x) <= 1 && Math.abs(canvas.scrollTop - y) <= 1;
    }, to);
    await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
    await page.mouse.wheel(-5000, -5000);
    await scrolled(false);
    const topLeft = await colourAt(view.x + 5, view.y + 5);
    assert.ok(near(topLeft, CORNERS.topLeft), `the top left corner is reached (${topLeft})`);
    await page.mouse.wheel(5000, 5000);
    await scrolled(true);
    const bottomRight = await colourAt(view.x + view.width - 5, view.y + view.height - 5);
    assert.ok(near(bottomRight, CORNERS.bottomRight), `the bottom right corner is reached (${bottomRight})`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without the shell Save Image downloads the file under its own name', async () => {
  const { context, page } = await openPage();
  try {
    await showImages(page, ['/img/42x30.png?x=1']);
    await page.click('img.chat-image', { button: 'right' });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('.image-context-menu >> text=Save Image')]);
    assert.equal(download.suggestedFilename(), '42x30.png');
    await download.cancel();
  } finally {
    await context.close();
  }
});

test('the reaction tooltip names the reactors above the badge under the pointer', async () => {
  const { context, page } = await openPage();
  try {
    await page.evaluate(() => {
      const M = window.velmorinMessages;
      const view = document.getElementById('view');
      view.style.cssText = 'padding: 200px 100px';
      view.append(M.renderReactions([
        { emoji: '👍', user_id: 7 }, { emoji: '👍', user_id: 9, username: 'nina', subColor: '#ff0000' },
      ], { doc: document, serverUrl: '', currentUserId: 7 }));
    });
    await page.hover('.reaction-badge');
    const tip = page.locator('.reaction-tip-pop.show');
    await tip.waitFor();
    assert.equal(await tip.textContent(), 'You, nina');
    assert.equal(await page.locator('.reaction-tip-pop .reaction-tip-name').evaluate((el) => getComputedStyle(el).color), 'rgb(0, 0, 0)'.replace('0, 0, 0', '255, 0, 0'));
    const [badge, box] = await Promise.all([page.locator('.reaction-badge').boundingBox(), tip.boundingBox()]);
    assert.ok(Math.abs(box.y + box.height - (badge.y - 9)) <= 1, `tip ends 9 px above the badge (${box.y + box.height} vs ${badge.y})`);
    assert.ok(Math.abs(box.x + box.width / 2 - (badge.x + badge.width / 2)) <= 1, 'tip is centred on the badge');
    await page.mouse.move(5, 5);
    await page.locator('.reaction-tip-pop.show').waitFor({ state: 'detached' });
  } finally {
    await context.close();
  }
});

test('a video attachment is a card until clicked or pressed, then its player with controls, playing', async () => {
  const { context, page, errors } = await openPage();
  try {
    // The test page serves no video: which element was asked to play is what counts.
    await page.evaluate(() => {
      const play = HTMLMediaElement.prototype.play;
      window.__played = [];
      HTMLMediaElement.prototype.play = function playAndNote() {
        window.__played.push(this);
        return play.call(this);
      };
    });
    for (const press of [(card) => card.click(), (card) => card.press('Enter'), (card) => card.press(' ')]) {
      await page.evaluate((serverUrl) => {
        const M = window.velmorinMessages;
        const view = document.getElementById('view');
        view.innerHTML = M.renderContent('[file:clip.mp4](/uploads/clip.mp4|2.0 MB)', { doc: document, serverUrl });
        const lightbox = M.createLightbox({ doc: document, shrink: async () => null });
        window.__unwire?.();
        window.__unwire = M.wireChatImages(view, { lightbox, menu: M.createImageMenu({ doc: document, shell: M.shell, notice: () => {} }) });
      }, site.url);
      assert.equal(await page.locator('#view video').count(), 0, 'no player before the click');
      const card = page.locator('#view .chat-video-card');
      assert.equal(await card.getAttribute('aria-label'), 'Play clip.mp4');
      await press(card);
      const video = page.locator('#view video.chat-video');
      await video.waitFor();
      assert.deepEqual(await video.evaluate((v) => [v.controls, v.src, document.activeElement === v, window.__played.at(-1) === v]),
        [true, `${site.url}/uploads/clip.mp4`, true, true]);
      assert.equal(await page.locator('#view .chat-video-card').count(), 0);
      assert.equal(await page.locator('#view .file-attachment-name').textContent(), 'clip.mp4');
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a page of DM bubbles parsed together gives each bubble the content it has parsed alone', async () => {
  const { context, page, errors } = await openPage();
  try {
    const texts = [
      // Misnested and unclosed formatting must not reach into the next bubble.
      '*a **b* c**', '**a *b** c*', '~~a **b~~ c**', '[b]a [i]b[/b] c[/i]', '||a **b|| c**', '> **quote\nplain',
      'plain after', '- item *one\n- item two*', '[file:clip.mp4](/uploads/clip.mp4|1 MB)', ...HOSTILE_STRINGS,
    ];
    const faults = await page.evaluate(({ texts, serverUrl }) => {
      const M = window.velmorinMessages;
      const view = document.getElementById('view');
      const options = { doc: document, serverUrl, currentUsername: 'me', currentUserId: 7 };
      const messages = texts.map((content, i) => ({
        id: i + 1, user_id: i % 2 ? 7 : 9, username: i % 2 ? 'me' : 'nina', created_at: '2024-05-01T08:00:00Z', content,
        edited_at: i % 3 ? null : '2024-05-01T09:00:00Z',
      }));
      const ctx = { view: options, currentUser: { id: 7, username: 'me' }, partner: { id: 9, username: 'nina' }, isHiddenUser: () => false };
      M.renderDmHistory(view, messages, ctx, { oldestMsgId: null, noMoreHistory: false }, null);
      const found = [];
      messages.forEach((m, i) => {
        const wrap = [...view.children].find((el) => el.dataset.msgId === String(m.id));
        const alone = document.createElement('div');
        alone.insertAdjacentHTML('beforeend', M.renderContent(texts[i], options));
        const content = wrap.querySelector('.dm-float-msg-content');
        const label = content.querySelector(':scope > .dm-float-grouped-time');
        const tag = content.querySelector(':scope > .dm-edited-tag');
        const together = document.createElement('div');
        together.append(...[...content.childNodes].filter((n) => n !== label && n !== tag).map((n) => n.cloneNode(true)));
        const shown = together.innerHTML;
        if (shown !== alone.innerHTML) found.push(`message ${i}: ${shown} ≠ ${alone.innerHTML}`);
        if (!!tag !== !!m.edited_at || (tag && content.lastChild !== tag)) found.push(`message ${i}: the edited tag is not last`);
      });
      return found;
    }, { texts, serverUrl: site.url });
    assert.deepEqual(faults, []);
    // Whatever a fragment leaves open stays in it.
    const batched = await page.evaluate(() => {
      const M = window.velmorinMessages;
      const batch = new M.HtmlBatch();
      const targets = ['<em>open <a href="https://a.test/">link', '<strong>x</em>y', 'plain', '<div><b>bold', 'last'].map((html) => {
        const div = document.createElement('div');
        const end = div.appendChild(document.createElement('hr'));
        batch.add(div, html, end);
        return div;
      });
      batch.parse(document);
      return targets.map((div) => div.innerHTML);
    });
    assert.deepEqual(batched, [
      '<em>open <a href="https://a.test/">link</a></em><hr>', '<strong>xy</strong><hr>', 'plain<hr>', '<div><b>bold</b></div><hr>', 'last<hr>',
    ]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a DM list whose rows out of view skip layout still ends at its last message, unless the user moved it', async () => {
  const { context, page, errors } = await openPage();
  try {
    const gaps = await page.evaluate(async (serverUrl) => {
      const M = window.velmorinMessages;
      const view = document.getElementById('view');
      view.className = 'dm-float-messages';
      view.style.cssText = 'display: block; width: 380px; height: 560px; overflow-y: auto';
      const options = { doc: document, serverUrl, currentUsername: 'me', currentUserId: 7 };
      const ctx = { view: options, currentUser: { id: 7, username: 'me' }, partner: { id: 9, username: 'nina' }, isHiddenUser: () => false };
      // Rows far taller than the stand-in height, so the end moves as they are drawn.
      const text = (i) => Array.from({ length: 1 + (i % 7) }, (_, j) => `line ${j} of message ${i}`).join('\n');
      const message = (i) => ({ id: i, user_id: i % 2 ? 7 : 9, username: i % 2 ? 'me' : 'nina', created_at: new Date(Date.UTC(2024, 4, 1, 8, i)).toISOString(), content: text(i) });
      const frames = async (n) => { for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(r)); };
      const gap = () => Math.round(view.scrollHeight - view.clientHeight - view.scrollTop);
      const paging = { oldestMsgId: null, noMoreHistory: false };
      M.renderDmHistory(view, Array.from({ length: 300 }, (_, i) => message(i + 1)), ctx, paging, null);
      M.scrollToEnd(view);
      await frames(20);
      const afterHistory = gap();
      for (let i = 301; i <= 306; i++) {
        M.appendDmMessage(view, message(i), ctx, paging, 1000);
        await frames(1);
      }
      await frames(20);
      const afterAppends = gap();
      M.appendDmMessage(view, message(307), ctx, paging, 1000);
      view.scrollTop = 0;
      await frames(20);
      return [afterHistory, afterAppends, view.scrollTop, view.style.overflowAnchor];
    }, site.url);
    assert.deepEqual(gaps, [0, 0, 0, '']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
