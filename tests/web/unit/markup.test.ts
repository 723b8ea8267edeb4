// The message markup: every pass, its edge cases, and that no pass reaches into another's tags.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { sanitizeChatColor, CHAT_COLOR_NAMES } from '../../../web/src/markup/colors.ts';
import { findCustomEmoji, isEmojiOnly, replaceEmojiCodes, type CustomEmoji } from '../../../web/src/markup/emoji.ts';
import { contentPlainText, formatFileSize, LABEL_MAX, MARKUP_LIMIT, renderContent, type MarkupOptions } from '../../../web/src/markup/render-content.ts';
import { safeHttpUrl } from '../../../web/src/markup/safe-url.ts';

const EMOJIS: CustomEmoji[] = [
  { name: 'biggrin', url: '/emoji/biggrin.gif', code: '=D', size: 'l' },
  { name: 'arrow', url: '/emoji/arrow.gif', code: '=>' },
  { name: 'laugh', url: '/emoji/laugh.gif', code: '=))' },
  { name: 'smile', url: '/emoji/smile.gif', code: '=)' },
  { name: 'quote', url: '/emoji/quote.gif', code: '="' },
  { name: 'amp', url: '/emoji/amp.gif', size: 'huge" x="' },
  { name: 'span', url: 'https://cdn.test/span.png', code: ':span:' },
];

const OPTIONS: MarkupOptions = {
  serverUrl: 'http://srv',
  currentUsername: 'Bob',
  customEmojis: EMOJIS,
  emojiShortcodes: new Map([['grinning', '😀'], ['joy', '😂'], ['thinking', '🤔']]),
  chatFontStacks: new Map([['vibes', "'Great Vibes', cursive"], ['sneaky', "x; background:url(https://a.test/t.png)"]]),
  gifMediaHosts: /^media\d*\.gifs\.test$/,
  // The canvas check runs in the browser tests; here white is the one colour too light.
  readableTextColor: (color) => (color === 'white' || color === '#fff' ? '#000000' : color),
};

const img = (src: string, alt = '') => `<img class="chat-image" src="${src}" alt="${alt}" loading="lazy" decoding="async">`;
const link = (href: string, text: string) => `<a href="${href}" target="_blank" rel="noopener noreferrer nofollow">${text}</a>`;
const emoji = (file: string, alt: string, title: string, size = 'm') => `<img class="custom-emoji size-${size}" src="http://srv/emoji/${file}" alt="${alt}" title="${title}">`;

type Case = [name: string, input: unknown, html: string];

async function table(t: { test: (name: string, fn: () => void) => Promise<void> }, cases: Case[], options = OPTIONS) {
  for (const [name, input, html] of cases) {
    await t.test(name, () => assert.equal(renderContent(input, options), html));
  }
}

test('the special forms of a message', (t) => table(t, [
  ['absent text', undefined, ''],
  ['null', null, ''],
  ['a number is taken as text', 42, '42'],
  ['decrypt failure', '[Encrypted — unable to decrypt]',
    '<span class="e2e-decrypt-fail" title="This device could not derive the key used for this message — click to try fixing it">🔒 Encrypted — unable to decrypt <span class="e2e-fix-hint">(tap to fix)</span></span>'],
  ['waiting for a key is plain text', '[Encrypted — waiting for key…]', '[Encrypted — waiting for key…]'],
  ['uploaded image, made absolute', ' /uploads/2024/a_b-c.PNG ', img('http://srv/uploads/2024/a_b-c.PNG')],
  ['uploaded image with a query', '/uploads/a.webp?w=1&h="2"', img('http://srv/uploads/a.webp?w=1&amp;h=&quot;2&quot;')],
  ['not under /uploads/', '/files/a.png', '/files/a.png'],
  ['not an image extension', '/uploads/a.svg', '/uploads/a.svg'],
  ['audio attachment', '[file:Song.MP3](/uploads/s.mp3|3.2 MB)',
    '<div class="file-attachment"><audio controls src="http://srv/uploads/s.mp3"></audio><div class="file-attachment-meta"><span class="file-attachment-name">Song.MP3</span><span class="file-attachment-size">3.2 MB</span></div></div>'],
  ['video attachment: a card until clicked', '[file:clip "1".webm](/uploads/c.webm|10 B)',
    '<div class="file-attachment"><button type="button" class="chat-video-card" data-src="http://srv/uploads/c.webm" aria-label="Play clip &quot;1&quot;.webm"></button><div class="file-attachment-meta"><span class="file-attachment-name">clip &quot;1&quot;.webm</span><span class="file-attachment-size">10 B</span></div></div>'],
  ['pdf card', '[file:a.pdf](/uploads/a.pdf|1.0 KB)',
    '<a class="file-attachment file-attachment-link" href="http://srv/uploads/a.pdf" target="_blank" rel="noopener noreferrer" download="a.pdf"><span class="file-attachment-icon">📄</span><div class="file-attachment-meta"><span class="file-attachment-name">a.pdf</span><span class="file-attachment-size">1.0 KB</span></div></a>'],
  ['archive card icon', '[file:x.tar.gz](https://files.test/x|5 B)',
    '<a class="file-attachment file-attachment-link" href="https://files.test/x" target="_blank" rel="noopener noreferrer" download="x.tar.gz"><span class="file-attachment-icon">📦</span><div class="file-attachment-meta"><span class="file-attachment-name">x.tar.gz</span><span class="file-attachment-size">5 B</span></div></a>'],
  ['other file, and a script URL stays on the server', '[file:"run".sh](javascript:alert(1)|1 B)',
    '<a class="file-attachment file-attachment-link" href="http://srv/javascript:alert(1)" target="_blank" rel="noopener noreferrer" download="&quot;run&quot;.sh"><span class="file-attachment-icon">📎</span><div class="file-attachment-meta"><span class="file-attachment-name">&quot;run&quot;.sh</span><span class="file-attachment-size">1 B</span></div></a>'],
]));

test('links and images', (t) => table(t, [
  ['markdown image', '![a cat](https://img.test/cat.png)', img('https://img.test/cat.png', 'a cat')],
  ['markdown link', 'see [the docs](https://docs.test/a?b=1&c=2)', `see ${link('https://docs.test/a?b=1&amp;c=2', 'the docs')}`],
  ['a script link stays text', '[x](javascript:alert(1))', '[x](javascript:alert(1))'],
  ['a link URL is normalised before it is used', '[x](https://a.test/"onmouseover=x)', link('https://a.test/%22onmouseover=x', 'x')],
  ['an image inside a link', '[![a](https://i.test/a.png)](https://b.test)', link('https://b.test/', img('https://i.test/a.png', 'a'))],
  ['bare link', 'go to https://a.test/x now', `go to ${link('https://a.test/x', 'https://a.test/x')} now`],
  ['bare image then a full stop', 'look https://a.test/cat.JPG.', `look ${img('https://a.test/cat.JPG')}.`],
  ['bare image with a query', 'https://a.test/c.gif?x=1', img('https://a.test/c.gif?x=1')],
  ['GIF service media over https', 'https://media2.gifs.test/v1/abc', img('https://media2.gifs.test/v1/abc')],
  ['GIF service media over http is a link', 'http://media2.gifs.test/v1/abc', link('http://media2.gifs.test/v1/abc', 'http://media2.gifs.test/v1/abc')],
  ['trailing marks go after the link', '(https://a.test/x?!)', `(${link('https://a.test/x', 'https://a.test/x')}?!)`],
  ['a URL after a letter is not a link', 'xhttps://a.test', 'xhttps://a.test'],
  ['a refused URL stays text', 'https://', 'https://'],
  ['quotes in a bare URL stay out of the attribute', `https://a.test/'x"`, link('https://a.test/&#39;x%22', 'https://a.test/&#39;x&quot;')],
  ['markup inside a bare URL stays as typed', 'https://a.test/:joy:/*b*/~~c~~/@bob', link('https://a.test/:joy:/*b*/~~c~~/@bob', 'https://a.test/:joy:/*b*/~~c~~/@bob')],
]));

test('mentions, spoilers, emoji and inline styles', (t) => table(t, [
  ['mention of someone else', 'hi @alice', 'hi <span class="mention">@alice</span>'],
  ['mention of the user, case-blind', '@bob look', '<span class="mention mention-self">@bob</span> look'],
  ['an @ after a letter is no mention', 'mail a@alice', 'mail a@alice'],
  ['31 word characters mark only 30', `@${'a'.repeat(31)}`, `<span class="mention">@${'a'.repeat(30)}</span>a`],
  ['spoiler across lines', '||a\nb||', '<span class="spoiler">a<br>b</span>'],
  ['custom emoji by name', 'hi :BigGrin:', `hi ${emoji('biggrin.gif', 'biggrin', 'biggrin', 'l')}`],
  ['custom emoji by a code in colons', ':span:', '<img class="custom-emoji size-m" src="https://cdn.test/span.png" alt="span" title="span">'],
  ['standard shortcode', ':Joy: :nothing:', '😂 :nothing:'],
  ['literal codes, longest first', '=)) =)', `${emoji('laugh.gif', 'laugh', '=))')} ${emoji('smile.gif', 'smile', '=)')}`],
  ['codes that escaping changes still render', '=> ="', `${emoji('arrow.gif', 'arrow', '=&gt;')} ${emoji('quote.gif', 'quote', '=&quot;')}`],
  ['entity-like text is not a code; an unknown size is m', '&amp; &gt; :amp:', `&amp;amp; &amp;gt; ${emoji('amp.gif', 'amp', 'amp')}`],
  ['strong, em, del, code', '**b** *i* ~~d~~ `c`', '<strong>b</strong> <em>i</em> <del>d</del> <code>c</code>'],
  ['em inside strong', '***x***', '<em><strong>x</strong></em>'],
  ['no styles across a newline', '**a\nb**', '**a<br>b**'],
  ['inside backticks, emoji codes and strong still apply', '`:joy: **b**`', '<code>😂 <strong>b</strong></code>'],
  ['action text', '_waves hello_', '<em class="action-text">waves hello</em>'],
  ['action text skips the inline styles', '_**x**_', '<em class="action-text">**x**</em>'],
  ['an underscore-framed first word is not action text', '_waves_ hello', '_waves_ hello'],
]));

test('blocks', (t) => table(t, [
  ['heading levels', '# A\n## B\n### C\n#### D', '<div class="chat-heading chat-h1">A</div><div class="chat-heading chat-h2">B</div><div class="chat-heading chat-h3">C</div>#### D'],
  ['rules', '---\n ___ \n--', '<hr class="chat-hr"><hr class="chat-hr">--'],
  ['list', '- a\n- b', '<ul class="chat-list"><li>a</li><li>b</li></ul>'],
  ['ordered list', '1. one\n22. two', '<ol class="chat-list"><li>one</li><li>two</li></ol>'],
  ['a hyphen without a blank is text', '-a', '-a'],
  ['quote with at most one blank removed', '> a\n>b\n>  c', '<blockquote class="chat-blockquote">a<br>b<br> c</blockquote>'],
  ['typed entity text for > stays text', '&gt; not a quote', '&amp;gt; not a quote'],
  ['paragraph lines run up to the next block', 'a\nb\n- c\nd', 'a<br>b<ul class="chat-list"><li>c</li></ul>d'],
  ['markup inside blocks', '# **big** @bob', '<div class="chat-heading chat-h1"><strong>big</strong> <span class="mention mention-self">@bob</span></div>'],
]));

test('code blocks keep what is written in them', (t) => table(t, [
  ['a fenced block with a language', '```js\nlet a = "<b>";\n```',
    '<div class="code-block" data-lang="js"><pre><code>let a = &quot;&lt;b&gt;&quot;;\n</code></pre></div>'],
  ['markdown inside is literal', '```**x** @bob :joy: https://a.test```',
    '<div class="code-block" data-lang=""><pre><code>**x** @bob :joy: https://a.test</code></pre></div>'],
  ['BBCode inside is left as written', '```[b]x[/b] [color=red]y[/color]```',
    '<div class="code-block" data-lang=""><pre><code>[b]x[/b] [color=red]y[/color]</code></pre></div>'],
  ['text around a block', 'before\n```\ncode\n```\nafter', 'before<br><div class="code-block" data-lang=""><pre><code>code\n</code></pre></div><br>after'],
  ['typed placeholder text is just text', 'a\u0000CODEBLOCK_0\u0000b', 'a\u0000CODEBLOCK_0\u0000b'],
]));

test('BBCode', (t) => table(t, [
  ['plain tags, case-blind', '[B]b[/b] [i]i[/I] [u]u[/u] [sup]p[/sup] [sub]s[/sub]',
    '<strong>b</strong> <em>i</em> <u class="chat-underline">u</u> <sup>p</sup> <sub>s</sub>'],
  ['a tag pair across lines', '[b]a\nb[/b]', '<strong>a<br>b</strong>'],
  ['highlight', '[bg=#ff0]x[/bg]', '<mark class="chat-highlight" style="background-color:#ff0">x</mark>'],
  ['white text becomes black', '[color=White]x[/color]', '<span class="chat-colored-text" style="color:#000000">x</span>'],
  ['colour forms', '[color=rgb(1, 2, 3)]a[/color][color=hsl(120, 50%, 50%)]b[/color][color=var(--accent)]c[/color]',
    '<span class="chat-colored-text" style="color:rgb(1, 2, 3)">a</span><span class="chat-colored-text" style="color:hsl(120, 50%, 50%)">b</span><span class="chat-colored-text" style="color:var(--accent)">c</span>'],
  ['a refused colour renders plain', '[color=red;position:fixed]x[/color]', 'x'],
  ['a refused highlight renders plain', '[bg=url(x)]x[/bg]', 'x'],
  ['sizes', '[size=s]a[/size][size=M]b[/size][size=l]c[/size]',
    '<span class="chat-sized-text" style="font-size:13.5px">a</span><span class="chat-sized-text" style="font-size:17.55px">b</span><span class="chat-sized-text" style="font-size:22.82px">c</span>'],
  ['an unknown size renders plain', '[size=xl]x[/size]', 'x'],
  ['chat font', '[font=Vibes]x[/font]', '<span class="chat-cursive-text" style="font-family:&#39;Great Vibes&#39;, cursive">x</span>'],
  ['an unknown font renders plain', '[font=nope]x[/font]', 'x'],
  ['a font stack that is more than families renders plain', '[font=sneaky]x[/font]', 'x'],
  ['left-over tags go, text stays', '[b]open [/i]close [color=x] [span]', 'open close  [span]'],
]));

test('emoji-only messages', (t) => table(t, [
  ['two grinning faces', '😀😀', '<span class="emoji-only-msg">😀😀</span>'],
  ['a flag is not emoji', '🇺🇸', '🇺🇸'],
  ['shortcodes do not count', ':joy:', '😂'],
]));

test('isEmojiOnly', () => {
  const cases: Array<[unknown, boolean]> = [
    ['😀😀', true], [' ❤️ 👍🏽 ', true], ['❤️', true], ['👨‍👩‍👧', true], ['⬆️ ➡️', true],
    ['🇺🇸', false], ['1️⃣', false], ['=))', false], ['', false], ['   ', false], ['😀a', false],
    ['😀'.repeat(12), true], ['😀'.repeat(13), false], [null, false],
  ];
  for (const [text, expected] of cases) assert.equal(isEmojiOnly(text), expected, JSON.stringify(text));
});

test('sanitizeChatColor accepts only known colour forms', () => {
  const cases: Array<[unknown, string | null]> = [
    ['#abc', '#abc'], [' #AABBCCDD ', '#AABBCCDD'], ['#ab', null], ['#abcdefabc', null], ['#ggg', null],
    ['rgb(255,0,0)', 'rgb(255,0,0)'], ['rgba(1, 2, 3, 0.5)', 'rgba(1, 2, 3, 0.5)'], ['rgba(1,2,3,1)', 'rgba(1,2,3,1)'],
    ['rgb(1,2,3,4)', null], ['rgb(1000,0,0)', null], ['rgb(1,2)', null],
    ['hsl(120, 50%, 25%)', 'hsl(120, 50%, 25%)'], ['hsl(120, 50, 25)', null],
    ['var(--text-muted)', 'var(--text-muted)'], ['var(--x);color:red', null], ['var(--a) x', null],
    ['Red', 'red'], [' LightGrey ', 'lightgrey'], ['rebeccapurple', null], ['red;x', null],
    ['expression(alert(1))', null], ['', null], [undefined, null], [7, null],
  ];
  for (const [text, expected] of cases) assert.equal(sanitizeChatColor(text), expected, String(text));
  assert.equal(CHAT_COLOR_NAMES.size, 58);
});

test('safeHttpUrl gives the normalised web URL or null', () => {
  const cases: Array<[unknown, string | null]> = [
    ['https://a.test', 'https://a.test/'], ['HTTP://A.test/x y', 'http://a.test/x%20y'],
    ['javascript:alert(1)', null], ['data:text/html,x', null], ['//a.test/x', null], ['/uploads/a.png', null],
    ['ftp://a.test', null], ['https://', null], ['', null], [null, null],
  ];
  for (const [text, expected] of cases) assert.equal(safeHttpUrl(text), expected, String(text));
});

test('formatFileSize', () => {
  const cases: Array<[number, string]> = [
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [1024 * 1024 - 1, '1024.0 KB'],
    [1024 * 1024, '1.0 MB'], [25 * 1024 * 1024 + 52429, '25.1 MB'],
  ];
  for (const [bytes, expected] of cases) assert.equal(formatFileSize(bytes), expected, String(bytes));
});

test('findCustomEmoji: the first match in list order', () => {
  const list: CustomEmoji[] = [
    { name: 'wave', code: '=w=' }, { name: 'Wave', code: ':hi:' }, { name: 'hi' }, { name: 'x', code: '=x' },
  ];
  const cases: Array<[unknown, string | undefined]> = [
    [':WAVE:', '=w='], [':hi:', ':hi:'], ['=x', '=x'], ['=w=', '=w='], ['w', '=w='], ['hi', undefined],
    ['HI', undefined], ['=nothing', undefined], ['', undefined], [null, undefined],
  ];
  for (const [token, code] of cases) assert.equal(findCustomEmoji(token, list)?.code, code, String(token));
  assert.equal(findCustomEmoji('hi', list)?.name, 'hi');
  assert.equal(findCustomEmoji(':wave:', []), null);
});

test('replaceEmojiCodes escapes its text once and renders the codes', () => {
  assert.equal(replaceEmojiCodes('<b> =) :joy: & ="', OPTIONS),
    `&lt;b&gt; ${emoji('smile.gif', 'smile', '=)')} 😂 &amp; ${emoji('quote.gif', 'quote', '=&quot;')}`);
  assert.equal(replaceEmojiCodes(undefined, OPTIONS), '');
});

test('no pass reaches into the tags another pass made', (t) => table(t, [
  ['a mention inside an image description', '![hi @bob](https://i.test/a.png)', img('https://i.test/a.png', 'hi @bob')],
  ['emoji codes inside a link URL', '[x](https://a.test/:joy:/=D) =D', `${link('https://a.test/:joy:/=D', 'x')} ${emoji('biggrin.gif', 'biggrin', '=D', 'l')}`],
  ['inline styles inside an image URL', '![a](https://i.test/*x*.png)', img('https://i.test/*x*.png', 'a')],
  ['a spoiler pair across an href', '[a](https://a.test/||b) c||', `${link('https://a.test/||b', 'a')} c||`],
  ['a literal emoji code that spells an attribute', 'https://a.test/x =_blank=', `${link('https://a.test/x', 'https://a.test/x')} =_blank=`],
  ['BBCode around a link keeps the link whole', '[b] https://a.test/ [/b]', `<strong> ${link('https://a.test/', 'https://a.test/')} </strong>`],
  ['a URL right after a tag is not a link', '[b]https://a.test/[/b]', '<strong>https://a.test/</strong>'],
  ['placeholder characters typed by the user stay text', 'a\uE000\uE002\uE001b', 'a&#xe000;&#xe002;&#xe001;b'],
  ['script tags are text', '<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
  ['an attribute breakout is text', '" onmouseover = "alert(1)', '&quot; onmouseover = &quot;alert(1)'],
]));

test('tag removal never takes HTML that an earlier pass made', (t) => table(t, [
  ['a link whose label looks like a tag value', '[[b=](https://x.example)] text', `[${link('https://x.example/', 'b=')}] text`],
  ['a link inside a tag value', '[b=[x](https://x.example)] text', `[b=${link('https://x.example/', 'x')}] text`],
  ['an image inside a tag value', '[b=![a](https://i.test/a.png)] text', `[b=${img('https://i.test/a.png', 'a')}] text`],
  ['strong text inside a closing tag value', '[/color=**x**]', '[/color=<strong>x</strong>]'],
  ['a link inside a refused highlight', '[bg=(https://a.test/)]x[/bg]', `[bg=(${link('https://a.test/', 'https://a.test/')})]x`],
]));

test('labels, URLs and fences end where a single scan can tell', (t) => table(t, [
  ['a label holds no "["', '[a [b](https://x.test)', `[a ${link('https://x.test/', 'b')}`],
  ['an image description holds no "["', '![a [b](https://x.test/c.png)', `![a ${link('https://x.test/c.png', 'b')}`],
  ['the longest label', `[${'a'.repeat(LABEL_MAX)}](https://x.test)`, link('https://x.test/', 'a'.repeat(LABEL_MAX))],
  ['a longer label is text', `[${'a'.repeat(LABEL_MAX + 1)}](https://x.test)`, `[${'a'.repeat(LABEL_MAX + 1)}](${link('https://x.test/', 'https://x.test')})`],
  ['the longest image description', `![${'a'.repeat(LABEL_MAX)}](https://x.test/c.png)`, img('https://x.test/c.png', 'a'.repeat(LABEL_MAX))],
  ['brackets in a link URL', '[x](https://a.test/?a[0]=1&b]=2)', link('https://a.test/?a[0]=1&amp;b]=2', 'x')],
  ['a link URL ends before "]("', '[a](https://x.test/](y)', `[a](${link('https://x.test/', 'https://x.test/')}](y)`],
  ['trailing marks after dots inside a URL', 'https://a.test/x...y.,;:!?)', `${link('https://a.test/x...y', 'https://a.test/x...y')}.,;:!?)`],
  ['a fence language is the whole word', '```abc def```', '<div class="code-block" data-lang="abc"><pre><code> def</code></pre></div>'],
  ['a fence without its end is text', '```js\nlet a;', '```js<br>let a;'],
  ['a tag pair needs its own closing tag', '[b]a[i]b[/b] [i]c', '<strong>ab</strong> c'],
  ['pairs before the last closing tag, openings after it', '[u]a[/u][u]b[u]c[/u] [u]d', '<u class="chat-underline">a</u><u class="chat-underline">bc</u> d'],
  ['a refused pair keeps the pairs inside it as written', '[color=nope][color=red]x[/color][/color]', 'x'],
]));

test('hostile texts render as the same rules say', (t) => {
  const fill = (unit: string) => unit.repeat(50_000 / unit.length);
  return table(t, [
    ['"[" repeated', fill('['), fill('[')],
    ['"![" repeated', fill('!['), fill('![')],
    ['a URL, dots and a letter', `https://a.test/${fill('.')}x`, link(`https://a.test/${fill('.')}x`, `https://a.test/${fill('.')}x`)],
    ['a URL and dots', `https://a.test/${fill('.')}`, `${link('https://a.test/', 'https://a.test/')}${fill('.')}`],
    ['"[/b" repeated', fill('[/b'), fill('[/b')],
    ['"[b]" repeated, never closed', `${fill('[b]')}x`, 'x'],
    ['"[color=red]" repeated, never closed', `${fill('[color=red]')}x`, 'x'],
    ['"[b=" repeated', fill('[b='), fill('[b=')],
    ['a fence and a long word', `\`\`\`${fill('a')}`, `\`\`\`${fill('a')}`],
    ['a fence, a language and a long body', `\`\`\`js\n${fill('a ')}`, `\`\`\`js<br>${fill('a ')}`],
  ], { ...OPTIONS, markupLimit: Infinity });
});

test('text past the markup limit shows as plain text', async (t) => {
  await table(t, [
    ['markup up to the limit', '**bold** and **more**', '<strong>bold</strong> and **more**'],
    ['the rest is escaped once, its lines kept', '**b**\n\n<i>&\nx', '<strong>b</strong><br><br>&lt;i&gt;&amp;<br>x'],
    ['a text of the limit is all markup', '**bold** a', '<strong>bold</strong> a'],
    ['the cut never splits a surrogate pair', 'abcdefghi😀x', 'abcdefghi😀x'],
    ['a tag pair across the cut', '[b]012345[/b]', '012345[/b]'],
  ], { ...OPTIONS, markupLimit: 10 });
  await t.test('the default limit', () => {
    const text = `${'a'.repeat(MARKUP_LIMIT - 5)}**b** **c**`;
    assert.equal(renderContent(text, OPTIONS), `${'a'.repeat(MARKUP_LIMIT - 5)}<strong>b</strong> **c**`);
  });
  await t.test('a megabyte of unclosed tags', () => {
    const text = '[b]'.repeat(1_000_000 / 3);
    const tail = text.slice(MARKUP_LIMIT - MARKUP_LIMIT % 3);
    assert.equal(renderContent(text, OPTIONS), tail);
  });
});

test('custom emoji codes found by their literal text never match inside a link made earlier', () => {
  const options: MarkupOptions = { ...OPTIONS, customEmojis: [{ name: 'blank', url: '/e.gif', code: '="_blank"' }, { name: 'rel', url: '/r.gif', code: '=noopener' }] };
  const html = renderContent('https://a.test/ ="_blank"', options);
  assert.equal(html, `${link('https://a.test/', 'https://a.test/')} <img class="custom-emoji size-m" src="http://srv/e.gif" alt="blank" title="=&quot;_blank&quot;">`);
});

test('contentPlainText is the visible text of the rendered content', () => {
  const { document } = new Window({ url: 'http://127.0.0.1/' });
  const doc = document as unknown as Document;
  const cases: Array<[unknown, string]> = [
    ['**hi** @bob [b]x[/b] <i>', 'hi @bob x <i>'],
    ['see [docs](https://a.test) &amp;', 'see docs &amp;'],
    ['/uploads/a.png', ''],
    ['[file:a.pdf](/uploads/a.pdf|1 B)', '📄a.pdf1 B'],
    [null, ''],
  ];
  for (const [content, expected] of cases) assert.equal(contentPlainText(content, OPTIONS, doc), expected, String(content));
});
