// Strings written to break out of HTML, attributes, URLs and styles. Each one that manages to run
// script calls window.__pwned(tag).

export const HOSTILE_STRINGS = [
  '<script>__pwned("script")</script>',
  '<img src=x onerror="__pwned(\'img\')">',
  '<svg onload=__pwned("svg")></svg>',
  '"><img src=x onerror=__pwned("dq")>',
  "'><img src=x onerror=__pwned('sq')>",
  '`><img src=x onerror=__pwned("bt")>',
  '<iframe src="javascript:__pwned(\'iframe\')"></iframe>',
  '<a href="javascript:__pwned(\'a\')">x</a>',
  '<style>*{display:none}</style></style><script>__pwned("style")</script>',
  // Script URLs in every place a URL goes.
  '[x](javascript:__pwned("link"))',
  '[x](JaVaScRiPt:__pwned("link2"))',
  '![x](javascript:__pwned("image"))',
  'javascript:__pwned("bare")',
  ' https://a.test/"onmouseover="__pwned(\'bare-dq\')" x',
  'https://a.test/x.png"onerror="__pwned(\'bare-img\')',
  '![a" onerror="__pwned(\'alt\')](https://a.test/i.png)',
  '[a" onclick="__pwned(\'label\')](https://a.test/)',
  'data:text/html,<script>__pwned("data")</script>',
  '[file:x.pdf](javascript:__pwned("file")|1 B)',
  '[file:"><img src=x onerror=__pwned("file-name")>.pdf](/uploads/a.pdf|"><b>1 B)',
  '/uploads/a.png?"><img/src=x/onerror=__pwned("upload")>',
  // Entity tricks: what the user types as an entity stays that text.
  '&lt;img src=x onerror=__pwned("entity")&gt;',
  '&#x3C;img src=x onerror=__pwned("hex")&#x3E;',
  '&amp;lt;b&amp;gt; &quot; onmouseover=&quot;__pwned("q")',
  '&gt; quote? &gt;&gt;',
  // Names that look like markup the renderer itself writes.
  ':span: :amp: :quot: =span =&amp; <span class="mention">@x</span> &span;',
  '@span @amp @quot @lt',
  '=)) =>" onerror=__pwned("code") x',
  // Markup the passes produce, aimed at each other's output.
  '[b]</strong><img src=x onerror=__pwned("bb")>[/b]',
  '||<img src=x onerror=__pwned("spoiler")>||',
  '```<img src=x onerror=__pwned("code-block")> [b]x[/b]```',
  '```js" onmouseover="__pwned(\'lang\')\ncode```',
  '_<img src=x onerror=__pwned("action")>_',
  '# <img src=x onerror=__pwned("heading")>\n> <b>q</b>\n- <i>l</i>',
  '\u0000CODEBLOCK_0\u0000 \uE000\uE002\uE001 \uE000\uE003\uE001',
  // CSS breakouts.
  '[color=red;background:url(javascript:__pwned("css"))]c[/color]',
  '[color=red" onmouseover="__pwned(\'color\')]c[/color]',
  '[bg=#fff" style="position:fixed]b[/bg]',
  '[bg=expression(__pwned("expr"))]e[/bg]',
  '[size=l;position:fixed;inset:0]s[/size]',
  '[font=vibes" style="x]f[/font]',
  '[font=vibes]</span><img src=x onerror=__pwned("font")>[/font]',
  '</style><img src=x onerror=__pwned("style-close")>',
  'red;position:fixed;inset:0',
  '#fff;background:url(x)',
];

/** Custom emoji whose every field is hostile, beside ordinary ones with tricky codes. */
export const HOSTILE_EMOJIS = [
  { name: '"><img src=x onerror=__pwned("emoji-name")>', url: 'javascript:__pwned("emoji-url")', code: '=" onerror="__pwned(\'emoji-code\')', size: 'm" onload="__pwned(\'size\')' },
  { name: 'span', url: '/emoji/span.png', code: '=span' },
  { name: 'amp', url: '/emoji/amp.png', code: '=&amp;' },
  { name: 'gt', url: '/emoji/gt.png', code: '=>' },
  { name: 'quot', url: 'https://a.test/q.png', code: '="' },
];
