// The shared parts of a message's display: reactions, reply banner, link preview, author
// parts, whisper tag and grouping.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { anchorOf, dmListEntries, groupsWith } from '../../../web/src/messages/grouping.ts';
import { insertLinkPreview, renderLinkPreview } from '../../../web/src/messages/link-preview.ts';
import { placeReactionTip, reactionGroups, renderReactions, type Reaction } from '../../../web/src/messages/reactions.ts';
import { cutText, renderReplyBanner } from '../../../web/src/messages/reply-banner.ts';
import { awayStatusEmoji, renderMessageAvatar, renderOnlineIndicator, renderRoleBadge, renderWhisperTag } from '../../../web/src/messages/author.ts';
import type { MessageViewOptions } from '../../../web/src/messages/view-options.ts';
import type { Message } from '../../../web/src/net/records.ts';

function view(extra: Partial<MessageViewOptions> = {}): MessageViewOptions {
  const window = new Window({ url: 'http://127.0.0.1/', width: 800, height: 600 });
  return {
    doc: window.document as unknown as Document,
    serverUrl: 'http://srv',
    currentUserId: 7,
    customEmojis: [{ name: 'lol', url: '/e/lol.gif', code: '=))' }],
    displayNameOf: (id, fallback) => (String(id) === '9' ? 'Nina (nick)' : fallback),
    readableTextColor: (c) => c,
    ...extra,
  };
}

const html = (el: Element | null): string | null => el?.outerHTML ?? null;

test('reactions group by emoji in first-seen order, "You" first, names capped at 12', () => {
  const options = view({ memberColorOf: (code, id) => (code === 'lobby' && String(id) === '5' ? '#123456' : null) });
  const reactions: Reaction[] = [
    { emoji: '👍', user_id: 9, username: 'nina', subColor: 'red', roleColor: '#00f' },
    { emoji: '=))', user_id: 5, username: 'eve' },
    { emoji: '👍', user_id: '7', username: 'me', subColor: '#0f0' },
    ...Array.from({ length: 12 }, (_, i) => ({ emoji: '👍', user_id: 100 + i, username: `u${i}` })),
  ];
  const groups = reactionGroups(reactions, options, 'lobby');
  assert.deepEqual(groups.map((g) => [g.emoji, g.own, g.count, g.reactors.length, g.more]), [['👍', true, 14, 12, 2], ['=))', false, 1, 1, 0]]);
  assert.deepEqual(groups[0]!.reactors.slice(0, 3), [['You', '#0f0'], ['Nina (nick)', '#00f'], ['u0', '']]);
  assert.deepEqual(groups[1]!.reactors, [['eve', '#123456']]);
  assert.deepEqual(reactionGroups([{ emoji: '😀', user_id: 3 }], options)[0]!.reactors, [['Someone', '']]);
});

test('the reactions row: badges with reactors for the tooltip and a label', () => {
  const options = view();
  const row = renderReactions([
    { emoji: '=))', user_id: 7 },
    ...Array.from({ length: 13 }, (_, i) => ({ emoji: '❤️', user_id: 100 + i, username: `u${i}` })),
  ], options)!;
  const [custom, heart] = [...row.querySelectorAll<HTMLElement>('.reaction-badge')];
  assert.equal(row.className, 'reactions-row');
  assert.equal(html(custom!), '<button class="reaction-badge own" type="button" data-emoji="=))" data-reactors="[[&quot;You&quot;,&quot;&quot;]]" aria-label="You reacted with =))"><img class="custom-emoji reaction-custom-emoji size-m" src="http://srv/e/lol.gif" alt="lol"> 1</button>');
  assert.equal(heart!.getAttribute('aria-label'), `${Array.from({ length: 12 }, (_, i) => `u${i}`).join(', ')} +1 more reacted with ❤️`);
  assert.deepEqual(JSON.parse(heart!.dataset.reactors!).at(-1), ['+1 more', '']);
  assert.equal(heart!.textContent, '❤️ 13');
  assert.equal(renderReactions([], options), null);
  assert.equal(renderReactions(undefined, options), null);
  assert.equal(options.doc.querySelectorAll('.reaction-tip-pop').length, 1, 'the tooltip is made once, with the first row');
});

test('the tooltip sits centred above its badge and stays inside the viewport', () => {
  const badge = (left: number, top: number, width = 40, height = 24) => ({ left, top, right: left + width, bottom: top + height, width });
  const cases: Array<[string, ReturnType<typeof badge>, [number, number], { left: number; top: number; below: boolean; arrow: number }]> = [
    ['room above', badge(300, 200), [100, 30], { left: 270, top: 161, below: false, arrow: 50 }],
    ['near the left edge', badge(0, 200), [100, 30], { left: 8, top: 161, below: false, arrow: 12 }],
    ['near the right edge', badge(780, 200), [100, 30], { left: 692, top: 161, below: false, arrow: 88 }],
    ['at the top: under the badge', badge(300, 10), [100, 30], { left: 270, top: 43, below: true, arrow: 50 }],
    ['no room below either', badge(300, 10, 40, 580), [100, 30], { left: 270, top: 8, below: false, arrow: 50 }],
  ];
  for (const [name, rect, [w, h], expected] of cases) assert.deepEqual(placeReactionTip(rect, w, h, 800, 600), expected, name);
});

test('the tooltip names the reactors of the badge under the pointer, in their colours', () => {
  const options = view();
  const row = renderReactions([{ emoji: '👍', user_id: 9, subColor: '#f00' }, { emoji: '👍', user_id: 3, username: '<b>x</b>' }], options)!;
  options.doc.body.append(row);
  const badge = row.querySelector('.reaction-badge')!;
  const tip = options.doc.querySelector<HTMLElement>('.reaction-tip-pop')!;
  const MouseEvent = options.doc.defaultView!.MouseEvent;
  badge.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
  assert.equal(tip.innerHTML, '<span class="reaction-tip-name" style="color: #f00;">Nina (nick)</span>, &lt;b&gt;x&lt;/b&gt;');
  assert.equal(tip.classList.contains('show'), true);
  assert.equal(tip.getAttribute('aria-hidden'), 'true');
  badge.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: options.doc.body }));
  assert.equal(tip.classList.contains('show'), false);
  badge.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
  options.doc.dispatchEvent(new options.doc.defaultView!.Event('scroll'));
  assert.equal(tip.classList.contains('show'), false, 'any scroll hides it');
});

test('the reply banner: author in the name colour and the first 80 characters of the text', () => {
  const options = view();
  const banner = renderReplyBanner({ id: 41, user_id: 9, username: 'nina', subColor: '#abcdef', content: `**${'a'.repeat(85)}**` }, options)!;
  assert.equal(banner.getAttribute('data-reply-msg-id'), '41');
  assert.equal(banner.querySelector<HTMLElement>('.reply-line')!.style.background, '#abcdef');
  assert.equal(banner.querySelector('.reply-author')!.textContent, 'Nina (nick)');
  assert.equal(banner.querySelector('.reply-preview')!.textContent, `${'a'.repeat(80)}…`);
  const plain = renderReplyBanner({ id: 1, username: 'x', role: { color: 'bad' }, content: '<img src=x onerror=alert(1)> [b]hi[/b]' }, options)!;
  assert.equal(plain.querySelector('.reply-preview')!.textContent, '<img src=x onerror=alert(1)> hi');
  assert.equal(plain.querySelector<HTMLElement>('.reply-author')!.style.color, 'var(--text-muted)');
  assert.equal(renderReplyBanner(null, options), null);
  assert.equal(cutText('😀'.repeat(81), 80), `${'😀'.repeat(80)}…`);
});

test('the link preview card: only with a title and a web link; the image only when it is a web image', () => {
  const { doc } = view();
  const cases: Array<[string, unknown, string | null]> = [
    ['no title', { url: 'https://a.test', image: 'https://a.test/i.png' }, null],
    ['script link', { url: 'javascript:alert(1)', title: 'T' }, null],
    ['relative link', { url: '/x', title: 'T' }, null],
    ['full card', { url: 'https://a.test/p', title: 'T <b>', description: 'D', image: 'https://a.test/i.png', siteName: 'Site' },
      '<a class="link-preview-card" href="https://a.test/p" target="_blank" rel="noopener noreferrer nofollow"><div class="link-preview-image"><img src="https://a.test/i.png" alt="" loading="lazy"></div><div class="link-preview-body"><div class="link-preview-site">Site</div><div class="link-preview-title">T &lt;b&gt;</div><div class="link-preview-desc">D</div></div></a>'],
    ['script image and no description', { url: 'http://a.test', title: 'T', image: 'javascript:alert(1)' },
      '<a class="link-preview-card" href="http://a.test/" target="_blank" rel="noopener noreferrer nofollow"><div class="link-preview-body"><div class="link-preview-site"></div><div class="link-preview-title">T</div></div></a>'],
  ];
  for (const [name, preview, expected] of cases) assert.equal(html(renderLinkPreview(preview as never, doc)), expected, name);
});

test('a card that arrives later goes after each message-content of that message, once', () => {
  const { doc } = view();
  doc.body.innerHTML = '<div data-msg-id="5"><div class="message-content">a</div></div>'
    + '<div data-msg-id="5&quot;]"><div class="message-content">b</div></div>'
    + '<div class="dm-float-msg-wrap" data-msg-id="6"><div class="dm-float-msg-content">c</div></div>';
  const preview = { url: 'https://a.test', title: 'T' };
  assert.equal(insertLinkPreview(doc, 5, preview, doc), 1);
  assert.equal(insertLinkPreview(doc, '5', preview, doc), 0, 'a card already follows');
  assert.equal(insertLinkPreview(doc, '5"]', preview, doc), 1, 'ids with selector characters are compared as text');
  assert.equal(insertLinkPreview(doc, 6, preview, doc), 0, 'DM bubbles get no card');
  assert.equal(doc.querySelectorAll('.link-preview-card').length, 2);
});

test('author parts: avatar, online mark, role badge', () => {
  const options = view({ roomMemberOf: (code, id) => (code === 'lobby' ? { online: String(id) === '9' } : null) });
  const m = (fields: Partial<Message>): Message => ({ id: 1, user_id: 9, ...fields });
  const cases: Array<[string, Element | null, string | null]> = [
    ['image avatar made absolute', renderMessageAvatar(m({ username: 'nina', avatar: '/a/n.png', avatar_shape: 'hex' }), options),
      '<img class="message-avatar message-avatar-img avatar-hex" src="http://srv/a/n.png" alt="N" loading="lazy">'],
    ['letter avatar in the author colour, in the ink that reads on it', renderMessageAvatar(m({ username: 'élan', subColor: '#abc' }), options),
      '<div class="message-avatar avatar-circle" style="background: #abc; color: #1a1a1a;">É</div>'],
    ['no name, a shape that is no class name', renderMessageAvatar(m({ avatar_shape: 'x" onclick="y' }), options),
      '<div class="message-avatar avatar-circle" style="background: var(--text-muted); color: var(--text-muted-ink);">?</div>'],
    ['online member', renderOnlineIndicator(m({}), 'lobby', options), '<span class="message-status-indicator status-online" title="online"></span>'],
    ['offline member', renderOnlineIndicator(m({ user_id: 3 }), 'lobby', options), null],
    ['role badge in the subscription colour', renderRoleBadge(m({ role: { name: 'Mod', color: '#00f' }, subColor: '#f00' }), options.doc),
      '<span class="user-role-badge msg-role-badge" style="color: #f00;">Mod</span>'],
    ['role badge colour falls back past a named colour', renderRoleBadge(m({ role: { name: 'Mod', color: '#00f' }, subColor: 'red' }), options.doc),
      '<span class="user-role-badge msg-role-badge" style="color: #00f;">Mod</span>'],
    ['no role name', renderRoleBadge(m({ role: { color: '#00f' } }), options.doc), null],
  ];
  for (const [name, el, expected] of cases) assert.equal(html(el), expected, name);
});

test('the whisper tag names the other side', () => {
  const options = view({ authorColorOf: () => '#0a0' });
  const cases: Array<[string, Partial<Message>, string | null]> = [
    ['not a whisper', { user_id: 9 }, null],
    ['own whisper', { user_id: 7, is_whisper: true, whisper_to: 9, whisper_to_username: 'nina', whisper_to_sub_color: '#123' },
      '<span class="whisper-tag">🤫 Whisper to <span class="whisper-tag-name" style="color: #123;">Nina (nick)</span></span>'],
    ['own whisper to nobody known', { user_id: 7, is_whisper: true, whisper_to: 4, whisper_to_role: { color: '#456' } },
      '<span class="whisper-tag">🤫 Whisper to <span class="whisper-tag-name" style="color: #456;">user</span></span>'],
    ['incoming whisper', { user_id: 3, username: 'eve', is_whisper: true },
      '<span class="whisper-tag">🤫 Whisper from <span class="whisper-tag-name" style="color: #0a0;">eve</span></span>'],
  ];
  for (const [name, fields, expected] of cases) assert.equal(html(renderWhisperTag({ id: 1, user_id: 0, ...fields } as Message, options)), expected, name);
});

test('awayStatusEmoji', () => {
  const cases: Array<[unknown, string | null]> = [
    ['💤 nina is away from keyboard', '💤'], ['⏳ nina will be right back', '⏳'], ['🕐 a b will be back soon', '🕐'],
    ['💤 is away from keyboard', null], ['nina is away from keyboard', null], ['💤 nina is away', null], [null, null],
  ];
  for (const [text, expected] of cases) assert.equal(awayStatusEmoji(text), expected, String(text));
});

test('grouping: same author within five minutes, restarted by a new day or a system line', () => {
  const at = (iso: string, user_id: unknown, extra = {}) => ({ created_at: iso, user_id, ...extra });
  const messages = [
    at('2024-05-01T10:00:00Z', 9),
    at('2024-05-01T10:04:59Z', '9'),
    at('2024-05-01T10:09:59Z', 9),
    at('2024-05-01T10:10:00Z', 7),
    at('2024-05-01T10:11:00Z', 7, { system: true }),
    at('2024-05-01T10:12:00Z', 7),
    at('2024-05-02T10:12:30Z', 7),
    at('2024-05-02T10:13:00Z', 7),
    { user_id: 7 },
  ];
  const entries = dmListEntries(messages, (time) => new Date(time).toISOString().slice(0, 10));
  assert.deepEqual(entries.map((e) => (e.kind === 'date' ? e.text : e.grouped)), [
    '2024-05-01', false, true, false, false, true, false, '2024-05-02', false, true, false,
  ]);
  const anchor = anchorOf(at('2024-05-01T10:00:00Z', 9));
  assert.equal(groupsWith(anchor, at('2024-05-01T10:04:59.999Z', 9)), true);
  assert.equal(groupsWith(anchor, at('2024-05-01T10:05:00Z', 9)), false);
  assert.equal(groupsWith(anchorOf(at('2024-05-01T10:00:00Z', 9, { system: true })), at('2024-05-01T10:01:00Z', 9)), false);
  assert.equal(groupsWith(null, at('2024-05-01T10:01:00Z', 9)), false);
});
