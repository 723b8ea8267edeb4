// The rich-text composer's rules: tagged text both ways, pasting and copying, fonts and colours.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { plainTextOf, sanitizePastedHtml } from '../../../web/src/composer/clipboard.ts';
import {
  chatFontOf, DEFAULT_CHAT_FONTS, fontKeyOf, fontStack, hexColor, readCustomColors, withCustomColor, colorPalette,
} from '../../../web/src/composer/format.ts';
import { emojiCodeOf, serializeEditor, taggedTextToEditorHtml, taggedTextToEditorNodes } from '../../../web/src/composer/serialize.ts';
import { HOSTILE_STRINGS } from '../browser/hostile-strings.mjs';
import { memoryStorage } from './support/memory-storage.ts';

function page() {
  const window = new Window({ url: 'http://127.0.0.1/' });
  return window.document as unknown as Document;
}

const FONTS = DEFAULT_CHAT_FONTS;
const SOURCES = { fonts: FONTS, readableTextColor: (color: string) => color };

function box(doc: Document, html: string): HTMLElement {
  const el = doc.createElement('div');
  el.innerHTML = html;
  doc.body.append(el);
  return el;
}

test('the box serialises to tags, inside out: bold, italic, underline, colour, size, font', async (t) => {
  const doc = page();
  const cases: Array<[string, string, string, boolean]> = [
    ['plain text', 'hello', 'hello', false],
    ['bold inside a coloured box', '<span style="color:#ff0000"><strong>hi</strong></span>', '[color=#ff0000][b]hi[/b][/color]', true],
    ['every style', `<span style="font-family:'Great Vibes', cursive"><span style="font-size:17.55px"><span style="color:rgb(1, 2, 3)"><u><em><b>x</b></em></u></span></span></span>`,
      '[font=vibes][size=m][color=#010203][u][i][b]x[/b][/i][/u][/color][/size][/font]', true],
    ['two bold spans', '<b>one</b> and <b>two</b>', '[b]one[/b] and [b]two[/b]', true],
    ['a size alone is no styling', '<span style="font-size:22.82px">big</span>', '[size=l]big[/size]', false],
    ['an unknown pixel size is no size', '<span style="font-size:18px">x</span>', 'x', false],
    ['lines from BR and DIV', 'a<br>b<div>c</div>', 'a\nb\nc', false],
    ['a web address alone goes without tags', '<b> https://a.test/x </b>', ' https://a.test/x ', true],
    ['zero-width spaces go', '<span style="font-weight:700">\u200Bx</span>', '[b]x[/b]', true],
    ['an emoji image becomes its code', 'a<img class="custom-emoji" title="=))" alt="laugh"><img src="x.png">', 'a=))', false],
    ['adjacent equal runs merge', '<b>a</b><strong>b</strong>', '[b]ab[/b]', true],
  ];
  for (const [name, html, text, styled] of cases) {
    await t.test(name, () => assert.deepEqual(serializeEditor(box(doc, html), FONTS), { text, hasStyling: styled }));
  }
});

test('the box own size, colour and font apply to every run', () => {
  const doc = page();
  const el = box(doc, 'x<b>y</b>');
  el.style.color = '#abcdef';
  assert.equal(serializeEditor(el, FONTS).text, '[color=#abcdef]x[/color][color=#abcdef][b]y[/b][/color]');
});

test('a sent text loads back with every formatted span, and serialises to the same text', async (t) => {
  const doc = page();
  const cases = [
    '[b]one[/b] plain [b]two[/b] and [b]three[/b]',
    '[i]a[/i] [u]b[/u]',
    '[font=vibes][size=m][color=#112233][u][i][b]all[/b][/i][/u][/color][/size][/font]',
    '[color=#ff0000]red [/color][color=#ff0000][b]bold red[/b][/color] and [u]under[/u]',
    '[size=l]x[/size]\n[size=m]y[/size]',
  ];
  for (const text of cases) {
    await t.test(text, () => {
      const el = doc.createElement('div');
      el.append(taggedTextToEditorNodes(text, doc, SOURCES));
      doc.body.append(el);
      assert.equal(serializeEditor(el, FONTS).text, text);
    });
  }
});

test('loading for edit: unknown fonts and refused colours keep only their text, unpaired tags stay', () => {
  const doc = page();
  assert.equal(taggedTextToEditorHtml('[font=nope]a[/font][color=url(x)]b[/color]', doc, SOURCES), 'a[color=url(x)]b[/color]');
  assert.equal(taggedTextToEditorHtml('[b]open only', doc, SOURCES), '[b]open only');
  assert.equal(taggedTextToEditorHtml('[b]a [i]b[/b] c[/i]', doc, SOURCES), '<strong>a <em>b</em></strong><em> c</em>');
  assert.equal(taggedTextToEditorHtml('<img src=x onerror=alert(1)>', doc, SOURCES), '&lt;img src=x onerror=alert(1)&gt;');
});

test('hostile texts load for editing as text only', () => {
  const doc = page();
  for (const text of HOSTILE_STRINGS) {
    const el = doc.createElement('div');
    el.append(taggedTextToEditorNodes(`[b]${text}[/b]`, doc, SOURCES));
    const bad = [...el.querySelectorAll('*')].filter((node) => !['STRONG', 'EM', 'U', 'SPAN', 'BR'].includes(node.tagName)
      || [...node.attributes].some((a) => a.name !== 'style'));
    assert.deepEqual(bad.map((node) => node.outerHTML), [], text);
  }
});

test('paste keeps text, breaks, basic styles and emoji of the chat server only', async (t) => {
  const doc = page();
  const server = 'https://chat.test';
  const cases: Array<[string, string, string]> = [
    ['scripts and styles go with their contents', 'a<script>alert(1)</script><style>*{}</style><iframe src="x">i</iframe>b', 'ab'],
    ['handlers and links go, text stays', '<a href="javascript:alert(1)" onclick="x()">link</a><img src=x onerror=alert(1)>', 'link'],
    ['a span keeps bold and loses the font', '<span style="font-weight:700;font-family:Evil">x</span>', '<span style="font-weight: bold;">x</span>'],
    ['only the three sizes stay', '<span style="font-size:17.55px">a</span><span style="font-size:40px">b</span>', '<span style="font-size: 17.55px;">a</span>b'],
    ['a refused colour goes', '<span style="color:expression(alert(1))">x</span>', 'x'],
    ['blocks become breaks', '<p>one</p><p>two</p>', 'one<br>two'],
    ['basic tags stay', '<b>b</b><em>i</em><u>u</u>', '<b>b</b><em>i</em><u>u</u>'],
    ['an emoji of the server stays', '<img class="custom-emoji" src="https://chat.test/e/a.gif" alt=":a:" title=":a:" onerror="x()">',
      '<img src="https://chat.test/e/a.gif" class="custom-emoji" alt=":a:" title=":a:">'],
    ['an emoji of a look-alike host becomes its code', '<img class="custom-emoji" src="https://chat.test.evil.test/e/a.gif" title="=))">', '=))'],
    ['an emoji whose URL only starts like the server becomes its code', '<img class="yahoo-emoji" src="https://chat.test@evil.test/a.gif" alt="wave">', ':wave:'],
  ];
  for (const [name, html, expected] of cases) {
    await t.test(name, () => assert.equal(sanitizePastedHtml(html, server, doc), expected));
  }
});

test('hostile strings pasted as HTML leave no element that runs or loads anything', () => {
  const doc = page();
  for (const text of HOSTILE_STRINGS) {
    const holder = doc.createElement('div');
    holder.innerHTML = sanitizePastedHtml(text, 'https://chat.test', doc);
    const bad = [...holder.querySelectorAll('*')].filter((el) => !['B', 'STRONG', 'I', 'EM', 'U', 'SPAN', 'BR'].includes(el.tagName)
      || [...el.attributes].some((a) => a.name !== 'style'));
    assert.deepEqual(bad.map((el) => el.outerHTML), [], text);
  }
});

test('plain text of a copied piece: emoji codes, line ends, no buttons', () => {
  const doc = page();
  const el = box(doc, '<div>Hi <img class="custom-emoji" alt="wave"><button>React</button></div><div>there</div><br><br><br><p>end</p>');
  assert.equal(plainTextOf(el), 'Hi :wave:\nthere\n\nend');
});

test('emoji codes of images', () => {
  const doc = page();
  const img = (attrs: string) => box(doc, `<img ${attrs}>`).firstElementChild!;
  assert.equal(emojiCodeOf(img('title=" =)) " alt="x"')), '=))');
  assert.equal(emojiCodeOf(img('title="wave" alt=":wave:"')), ':wave:');
  assert.equal(emojiCodeOf(img('alt="wave"')), ':wave:');
  assert.equal(emojiCodeOf(img('')), '');
});

test('font stacks are made of a family name and a generic fall-back only', () => {
  assert.equal(fontStack({ family: 'Great Vibes', fallback: 'cursive' }), "'Great Vibes', cursive");
  assert.equal(fontStack({ family: 'Vibes_2', fallback: 'serif' }), 'Vibes_2, serif');
  assert.equal(fontStack({ family: "O'Neil", fallback: 'fantasy; color:red' }), 'ONeil, cursive');
  assert.equal(fontStack({ family: 'x; background:url(https://a.test)', fallback: 'cursive' }), null);
  assert.equal(chatFontOf({ key: 'Bad Key', family: 'A' }), null);
  assert.equal(chatFontOf({ key: 'ok', family: 'a}b' }), null);
  assert.deepEqual(chatFontOf({ key: 'ok', family: 'Nice', fallback: 'monospace' })?.fallback, 'monospace');
  assert.equal(fontKeyOf('"great vibes", cursive', FONTS), 'vibes');
  assert.equal(fontKeyOf('Arial', FONTS), null);
});

test('colours read as six lower-case hex digits', () => {
  assert.equal(hexColor('#ABC'), '#aabbcc');
  assert.equal(hexColor('rgb(255, 0, 16)'), '#ff0010');
  assert.equal(hexColor('red'), null);
  assert.equal(colorPalette('daylight')[0]!.label, 'Near Black');
  assert.equal(colorPalette(null)[0]!.label, 'White');
});

test('custom colours: newest first, no repeats, five at most; a bad stored list is none', () => {
  let list: string[] = [];
  for (const c of ['#000001', '#000002', '#000003', '#000004', '#000005', '#000006']) list = withCustomColor(list, c);
  assert.deepEqual(list, ['#000006', '#000005', '#000004', '#000003', '#000002']);
  assert.deepEqual(withCustomColor(list, '#000003'), ['#000003', '#000006', '#000005', '#000004', '#000002']);
  const storage = memoryStorage({ jorvo_fmt_custom_colors: '{bad' });
  assert.deepEqual(readCustomColors(storage as unknown as Storage), []);
});
