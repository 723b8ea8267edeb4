// The rich-text composer between two users: formats typed in a DM and in a room arrive as tags
// and show the same on both sides; editing a formatted message keeps every span; the room's
// format saved as the default reaches the user's other window.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FakeShell } from './fake-shell.mjs';
import { press as pressControl } from '../support/press.mjs';
import { menuItem, freshDm, pair, part, useDmServer } from './dm-pages.mjs';
import { roomMaker } from '../support/fixtures.mjs';

let server;
let browser;
useDmServer((s, b) => { server = s; browser = b; });

/** Presses a toolbar button of the DM's composer at its visible centre. */
const press = (page, code, selector) => pressControl(page, `[id=${JSON.stringify(`dm-float-fmt-toolbar-${code}`)}] ${selector}`);

const contentHtml = (page, code, id) => page.evaluate(([c, i]) => [...document.getElementById(`dm-float-messages-${c}`).children]
  .find((el) => el.dataset.msgId === String(i))?.querySelector('.dm-float-msg-content')?.innerHTML ?? null, [code, id]);

async function stored(code, probe, list = 'dmMessages') {
  const deadline = Date.now() + 5000;
  for (;;) {
    const found = server[list](code).find(probe);
    if (found) return found;
    if (Date.now() > deadline) throw new Error('message never reached the server');
    await new Promise((r) => setTimeout(r, 25));
  }
}

test('bold typed in a DM goes out as tags, shows the same on both sides, and an edit keeps every span', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    await (await part(a.dm, 'input', room.code)).click();
    await press(a.dm, room.code, '[data-cmd="bold"]');
    await a.dm.keyboard.type('one');
    await press(a.dm, room.code, '[data-cmd="bold"]');
    await a.dm.keyboard.type(' and ');
    await press(a.dm, room.code, '[data-cmd="bold"]');
    await a.dm.keyboard.type('two');
    await a.dm.keyboard.press('Enter');
    const message = await stored(room.code, (m) => m.content.includes('two'));
    assert.equal(message.content, '[b]one[/b] and [b]two[/b]');
    for (const side of [a, b]) {
      await side.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id) && el.querySelectorAll('strong').length === 2), [room.code, message.id]);
    }
    assert.equal(await contentHtml(a.dm, room.code, message.id), await contentHtml(b.dm, room.code, message.id));

    await menuItem(a.dm, room.code, message.id, 'Edit');
    const spans = await a.dm.evaluate((c) => [...document.getElementById(`dm-float-messages-${c}`).querySelectorAll('.dm-edit-textarea strong')].map((el) => el.textContent), room.code);
    assert.deepEqual(spans, ['one', 'two']);
    await a.dm.keyboard.press('End');
    await a.dm.keyboard.type('!');
    await a.dm.keyboard.press('Enter');
    const edited = await stored(room.code, (m) => m.id === message.id && m.content.includes('!'));
    assert.match(edited.content, /^\[b\]one\[\/b\] and \[b\]two!?\[\/b\]!?$/);
    await b.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children]
      .find((el) => el.dataset.msgId === String(id))?.textContent.includes('two!'), [room.code, message.id]);
    assert.equal(await b.dm.evaluate(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children]
      .find((el) => el.dataset.msgId === String(id)).querySelectorAll('.dm-float-msg-content strong').length, [room.code, message.id]), 2);
  } finally {
    await close();
  }
});

const addRoom = roomMaker(() => server, 900, (id) => ({ code: `fmtroom${id}`, name: 'Formats', created_by: 1, members: [1, 10] }));

/** A user's room pop-out, as the shell opens it. */
async function openRoom(username, room) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  const who = server.state.users.find((u) => u.username === username);
  const page = await shell.open(`room-${room.code}`, `/index.html?popout=room&code=${room.code}`, {
    session: { token: server.issueToken(who.id), user: server.publicUser(who) },
  });
  await page.waitForSelector(`#room-float-modal-${room.code}`, { state: 'visible' });
  return { shell, page };
}

test('the emoji button opens the standard emoji by group right beside it, and a pick goes into the message', async () => {
  assert.equal(server.state.emoji.list.length, 0, 'a server without custom emoji');
  const room = addRoom();
  const demo = await openRoom('demo', room);
  try {
    const picker = `#room-float-emoji-picker-${room.code}`;
    await pressControl(demo.page, `#room-float-emoji-btn-${room.code}`);
    await demo.page.waitForSelector(`${picker} .emoji-grid .emoji-item`, { state: 'visible' });
    const shown = await demo.page.$eval(picker, (el) => ({
      tabs: [...el.querySelectorAll('.emoji-tab')].map((t) => t.title),
      active: el.querySelector('.emoji-tab.active')?.title,
      first: [...el.querySelectorAll('.emoji-grid .emoji-item')].slice(0, 3).map((b) => b.textContent),
      hint: el.querySelector('.emoji-empty')?.textContent ?? null,
    }));
    assert.deepEqual(shown, {
      tabs: ['Smileys', 'People', 'Animals & Nature', 'Food & Drink', 'Activities', 'Objects', 'Symbols'],
      active: 'Smileys',
      first: ['\u{1F600}', '\u{1F603}', '\u{1F604}'],
      hint: null,
    });
    assert.ok(await demo.page.$eval(`${picker} .emoji-search-input`, (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius)) >= 4, 'the search field is rounded as the app\'s fields are');
    // Beside its button: its bottom edge just above the button, its left edge at the button's.
    const [box, button] = await demo.page.evaluate(([p, b]) => [document.querySelector(p), document.querySelector(b)]
      .map((el) => el.getBoundingClientRect().toJSON()), [picker, `#room-float-emoji-btn-${room.code}`]);
    assert.ok(button.top - box.bottom >= 0 && button.top - box.bottom <= 12, `picker bottom ${box.bottom}, button top ${button.top}`);
    assert.ok(Math.abs(box.left - button.left) <= 12, `picker left ${box.left}, button left ${button.left}`);

    await pressControl(demo.page, `${picker} .emoji-tab[title="Animals & Nature"]`);
    await demo.page.waitForFunction((p) => document.querySelector(`${p} .emoji-grid .emoji-item`)?.textContent === '\u{1F436}', picker);
    await pressControl(demo.page, `${picker} .emoji-grid .emoji-item`);
    assert.equal(await demo.page.$eval(`#room-float-input-${room.code}`, (el) => el.textContent.replace(/\u200B/g, '')), '\u{1F436}');
  } finally {
    await demo.shell.close();
  }
});

test('Enter closes the open room emoji picker and goes no further: nothing is sent', async () => {
  const room = addRoom();
  const demo = await openRoom('demo', room);
  try {
    const picker = `#room-float-emoji-picker-${room.code}`;
    await pressControl(demo.page, `#room-float-input-${room.code}`);
    await demo.page.keyboard.type('hello');
    await pressControl(demo.page, `#room-float-emoji-btn-${room.code}`);
    await demo.page.waitForSelector(`${picker} .emoji-grid .emoji-item`, { state: 'visible' });
    await demo.page.keyboard.press('Enter');
    await demo.page.waitForSelector(picker, { state: 'hidden' });
    assert.equal(await demo.page.$eval(`#room-float-input-${room.code}`, (el) => el.textContent.replace(/\u200B/g, '')), 'hello', 'the message was not sent');
    // Back in the message with the picker shut, Enter sends as usual.
    await pressControl(demo.page, `#room-float-input-${room.code}`);
    await demo.page.keyboard.press('Enter');
    const sent = await stored(room.code, (m) => m.content.includes('hello'), 'roomMessages');
    assert.equal(sent.content, 'hello');
    assert.equal(server.roomMessages(room.code).filter((m) => m.content.includes('hello')).length, 1);
  } finally {
    await demo.shell.close();
  }
});

test('a custom emoji added on the server appears, whole and once, in messages already shown', async () => {
  const room = addRoom();
  // A 1×1 GIF the server hands out as the emoji's image.
  server.state.uploads.set('/uploads/e/laugh.gif', { type: 'image/gif', bytes: Buffer.from('R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==', 'base64') });
  const demo = await openRoom('demo', room);
  const nina = await openRoom('nina', room);
  try {
    await demo.page.click(`#room-float-input-${room.code}`);
    await demo.page.keyboard.type('ha =)) and :laugh: done');
    await demo.page.keyboard.press('Enter');
    const content = (page) => page.waitForFunction((code) => [...document.querySelectorAll(`#room-float-messages-${code} .message-content`)]
      .find((el) => el.textContent.includes('done')), room.code);
    await Promise.all([content(demo.page), content(nina.page)]);
    server.addEmoji({ name: 'laugh', code: '=))', url: '/uploads/e/laugh.gif', size: 'l' });
    for (const page of [demo.page, nina.page]) {
      await page.waitForFunction((code) => document.querySelectorAll(`#room-float-messages-${code} .message-content img.custom-emoji`).length === 2, room.code);
      const shown = await page.$eval(`#room-float-messages-${room.code} .message-content`, (el) => ({
        text: el.textContent,
        titles: [...el.querySelectorAll('img')].map((img) => img.title),
      }));
      assert.deepEqual(shown, { text: 'ha  and  done', titles: ['=))', '=))'] });
    }
  } finally {
    await demo.shell.close();
    await nina.shell.close();
  }
});

test('typing ":" and two letters offers emoji; the arrows move and Enter puts the chosen one in', async () => {
  const room = addRoom();
  const demo = await openRoom('demo', room);
  try {
    const input = `#room-float-input-${room.code}`;
    await demo.page.click(input);
    await demo.page.keyboard.type('hi :j');
    assert.equal(await demo.page.$eval(`#room-float-emoji-ac-${room.code}`, (el) => el.style.display), 'none');
    await demo.page.keyboard.type('o');
    await demo.page.waitForSelector(`#room-float-emoji-ac-${room.code} .room-emoji-ac-item.active`);
    await demo.page.keyboard.press('ArrowDown');
    await demo.page.keyboard.press('ArrowUp');
    await demo.page.keyboard.press('Enter');
    assert.equal(await demo.page.$eval(input, (el) => el.textContent.replace(/\u200B/g, '').replace(/\u00A0/g, ' ')), 'hi \u{1F602} ');
    assert.equal(server.state.messages.get(room.code)?.length ?? 0, 0);
  } finally {
    await demo.shell.close();
  }
});

test('a room message with a size and a colour shows the same for both users', async () => {
  const room = addRoom();
  const demo = await openRoom('demo', room);
  const nina = await openRoom('nina', room);
  try {
    const input = `#room-float-input-${room.code}`;
    await demo.page.click(input);
    await demo.page.click(`#room-float-fmt-toolbar-${room.code} .rt-size-btn[data-size="l"]`);
    await demo.page.click(`#room-float-fmt-toolbar-${room.code} .rt-color-btn`);
    // The fourth swatch of the page theme's palette: Sky Blue on a dark theme, Navy Blue on a light one.
    const swatch = '.fmt-color-picker .fmt-color-grid:last-child .fmt-swatch:nth-child(5)';
    const color = { 'Sky Blue': '#b4d4f8', 'Navy Blue': '#003366' }[await demo.page.$eval(swatch, (el) => el.title)];
    for (const part of ['.fmt-color-hex', '.fmt-color-add']) {
      assert.ok(await demo.page.$eval(`.fmt-color-picker ${part}`, (el) => parseFloat(getComputedStyle(el).borderTopLeftRadius)) >= 4, `${part} is rounded as the app's controls are`);
    }
    await demo.page.click(swatch);
    await demo.page.keyboard.type('big blue');
    await demo.page.keyboard.press('Enter');
    const sentText = `[size=l][color=${color}]big blue[/color][/size]`;
    const shown = (page) => page.waitForFunction(([code, text]) => [...document.querySelectorAll(`#room-float-messages-${code} .message-content`)]
      .find((el) => el.textContent.includes(text))?.innerHTML, [room.code, 'big blue']).then((handle) => handle.jsonValue());
    const [mine, theirs] = await Promise.all([shown(demo.page), shown(nina.page)]);
    assert.equal(mine, theirs);
    assert.match(theirs, /font-size: ?22\.82px/);
    assert.ok((server.state.messages.get(room.code) ?? []).some((m) => m.content === sentText));
    // The composer keeps its format for the next message.
    assert.equal(await demo.page.$eval(input, (el) => el.style.fontSize), '22.82px');
  } finally {
    await demo.shell.close();
    await nina.shell.close();
  }
});

test('a chat font the server lists on another origin loads, and its faces are in the page', async () => {
  // Another origin than the page's, as the app's own scheme is to the chat server.
  const other = server.url.replace('127.0.0.1', 'localhost');
  server.state.fonts = { fonts: [{ key: 'hand', label: 'Server Hand', family: 'Server Hand', fallback: 'cursive', src_url: `${other}/fonts/GreatVibes-Regular.ttf`, format: 'truetype' }] };
  const room = addRoom();
  const demo = await openRoom('demo', room);
  try {
    const faces = await demo.page.evaluate(async () => {
      await new Promise((resolve) => {
        if (document.getElementById('rt-chat-font-faces')?.textContent.includes('Server Hand')) resolve();
        else document.addEventListener('chat-fonts-changed', resolve, { once: true });
      });
      return (await document.fonts.load('16px "Server Hand"')).map((face) => face.status);
    });
    assert.deepEqual(faces, ['loaded']);
  } finally {
    server.state.fonts = { fonts: [] };
    await demo.shell.close();
  }
});

/** Composes `text` through the input method, as a user of a Chinese or Japanese keyboard does. */
async function compose(page, steps, text) {
  const cdp = await page.context().newCDPSession(page);
  try {
    for (const step of steps) await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
    await cdp.send('Input.insertText', { text });
  } finally {
    await cdp.detach();
  }
}

/** The computed styles of the characters of `text` as the composer shows them. */
const styleOfShown = (page, input, text) => page.evaluate(([sel, t]) => {
  const box = document.querySelector(sel);
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.nodeValue.includes(t)) continue;
    const style = getComputedStyle(node.parentElement);
    return { weight: style.fontWeight, italic: style.fontStyle, underline: style.textDecorationLine };
  }
  return null;
}, [input, text]);

const bold = (toolbar) => `${toolbar} [data-cmd="bold"]`;
const italic = (toolbar) => `${toolbar} [data-cmd="italic"]`;

const imeCases = [
  {
    name: 'bold, then italic, chosen in the middle of a line',
    async write(page, input, toolbar) {
      await pressControl(page, input);
      await page.keyboard.type('plain ');
      await pressControl(page, bold(toolbar));
      await compose(page, ['n', 'ni', '\u4F60'], '\u4F60\u597D');
      await pressControl(page, bold(toolbar));
      await pressControl(page, italic(toolbar));
      await compose(page, ['k', '\u304B'], '\u304B\u306A');
    },
    shown: [['plain', '400', 'normal'], ['\u4F60\u597D', '700', 'normal'], ['\u304B\u306A', '400', 'italic']],
    sent: 'plain [b]\u4F60\u597D[/b][i]\u304B\u306A[/i]',
  },
  {
    // The composer keeps its format after sending: the next message starts in an empty box.
    name: 'the next message after a bold one is sent',
    async write(page, input, toolbar, code) {
      await pressControl(page, input);
      await pressControl(page, bold(toolbar));
      await page.keyboard.type('first');
      await page.keyboard.press('Enter');
      await page.waitForFunction((c) => document.querySelector(`#room-float-messages-${c} .message-content strong`), code);
      await compose(page, ['n', 'ni', '\u4F60'], '\u4F60\u597D');
    },
    shown: [['\u4F60\u597D', '700', 'normal']],
    sent: '[b]\u4F60\u597D[/b]',
  },
];

for (const c of imeCases) {
  test(`a format chosen before typing applies to text composed through an input method: ${c.name}`, async () => {
    const room = addRoom();
    const demo = await openRoom('demo', room);
    try {
      const input = `#room-float-input-${room.code}`;
      await c.write(demo.page, input, `#room-float-fmt-toolbar-${room.code}`, room.code);
      for (const [text, weight, italicStyle] of c.shown) {
        assert.deepEqual(await styleOfShown(demo.page, input, text), { weight, italic: italicStyle, underline: 'none' }, text);
      }
      await demo.page.keyboard.press('Enter');
      const sentTexts = () => (server.state.messages.get(room.code) ?? []).map((m) => m.content);
      await demo.page.waitForFunction((code) => [...document.querySelectorAll(`#room-float-messages-${code} .message-content`)].some((el) => /[\u4F60\u304B]/.test(el.textContent)), room.code);
      assert.ok(sentTexts().includes(c.sent), JSON.stringify(sentTexts()));
    } finally {
      await demo.shell.close();
    }
  });
}
