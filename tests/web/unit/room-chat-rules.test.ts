// The room chat's rules: list layout and caps, catch-up without repeats, the send plan, the
// mention match, the unread rules, name colours and system-line pieces.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { catchupEntries, excessOf, historyEntries, HISTORY_LIMIT, LIST_LIMIT, newerThanHistory, oneGreeter, raisedNewest, type HistoryEntry } from '../../../web/src/rooms/chat/list-rules.ts';
import { announcedText, planSend, stripStyleTags } from '../../../web/src/rooms/chat/send-plan.ts';
import { mentionsUser } from '../../../web/src/rooms/chat/mentions.ts';
import { incomingPlan, type IncomingWorld } from '../../../web/src/rooms/chat/incoming-rules.ts';
import { memberNameColor } from '../../../web/src/rooms/chat/member-color.ts';
import { systemTextPieces } from '../../../web/src/rooms/chat/system-text.ts';
import { pastePlan } from '../../../web/src/rooms/chat/chat-input.ts';
import { menuItems } from '../../../web/src/rooms/chat/message-menu.ts';
import { placeAtPointer, placeQuickReactions } from '../../../web/src/rooms/chat/popup.ts';
import { editOutcome } from '../../../web/src/rooms/chat/inline-edit.ts';
import type { Message } from '../../../web/src/net/records.ts';

const HOUR = 3_600_000;
const DAY0 = Date.UTC(2026, 0, 1, 0, 0);
const dayText = (time: number): string => new Date(time).toISOString().slice(0, 10);
const msg = (id: number, time: number, extra: Partial<Message> = {}): Message =>
  ({ id, user_id: 1, username: 'ann', content: `m${id}`, created_at: new Date(time).toISOString(), ...extra });

/** An entry list in short: "d:2026-01-01", "m:5", "g", "a:x". */
function short(entries: Array<HistoryEntry<{ time: number; name?: string }>>): string[] {
  return entries.map((e) => {
    if (e.kind === 'date') return `d:${e.text}`;
    if (e.kind === 'message') return `m:${e.message.id}`;
    if (e.kind === 'greeter') return 'g';
    return `a:${e.announcement.name}`;
  });
}

test('a history of 200 messages draws the last 80, with a date separator before the first of each day', () => {
  // Two messages an hour for 100 hours: about four days.
  const messages = Array.from({ length: 200 }, (_, i) => msg(i + 1, DAY0 + i * HOUR / 2));
  const entries = short(historyEntries(messages, [], null, dayText));
  const ids = entries.filter((e) => e.startsWith('m:'));
  assert.equal(ids.length, HISTORY_LIMIT);
  assert.equal(ids[0], 'm:121');
  assert.equal(ids.at(-1), 'm:200');
  assert.equal(entries[0], `d:${dayText(DAY0 + 120 * HOUR / 2)}`);
  const dates = entries.filter((e) => e.startsWith('d:'));
  assert.deepEqual(dates, [...new Set(dates)], 'one separator per day');
  for (const [i, entry] of entries.entries()) {
    if (!entry.startsWith('d:')) continue;
    const next = messages.find((m) => `m:${m.id}` === entries[i + 1])!;
    assert.equal(entry, `d:${dayText(Date.parse(next.created_at!))}`);
  }
});

test('kept announcements and the greeter sit before the first message they are not later than', () => {
  const messages = [msg(1, DAY0 + 10), msg(2, DAY0 + 20), msg(3, DAY0 + 30)];
  const cases: Array<[string, Array<{ time: number; name: string }>, { time: number } | null, string[]]> = [
    ['older than every message: at the top', [{ time: DAY0, name: 'old' }], null, ['a:old', 'd:2026-01-01', 'm:1', 'm:2', 'm:3']],
    ['newer: after the messages', [{ time: DAY0 + 99, name: 'new' }], null, ['d:2026-01-01', 'm:1', 'm:2', 'm:3', 'a:new']],
    ['equal time: before that message; oldest first', [{ time: DAY0 + 20, name: 'b' }, { time: DAY0 + 15, name: 'a' }], null,
      ['d:2026-01-01', 'm:1', 'a:a', 'a:b', 'm:2', 'm:3']],
    ['greeter before announcements of the same place', [{ time: DAY0 + 25, name: 'x' }], { time: DAY0 + 22 },
      ['d:2026-01-01', 'm:1', 'm:2', 'g', 'a:x', 'm:3']],
    ['greeter without a time goes last', [], { time: Number.NaN }, ['d:2026-01-01', 'm:1', 'm:2', 'm:3', 'g']],
  ];
  for (const [name, announcements, greeter, expected] of cases) {
    assert.deepEqual(short(historyEntries(messages, announcements, greeter, dayText)), expected, name);
  }
});

test('one greeter per list: the newest of the history\'s greeter lines, unless the kept one is newer', () => {
  const greet = (id: number, time: number): Message => msg(id, time, { system: true, greeter_segments: [{ text: 'hi' }] });
  const isGreeter = (m: Message): boolean => Array.isArray(m.greeter_segments);
  const three = [greet(1, DAY0 + 10), msg(2, DAY0 + 20), greet(3, DAY0 + 30), msg(4, DAY0 + 40), greet(5, DAY0 + 50)];
  const cases: Array<[string, Message[], { time: number } | null, { ids: number[]; keepKept: boolean }]> = [
    ['three joins, nothing kept: the last greeter only', three, null, { ids: [2, 4, 5], keepKept: false }],
    ['a kept greeter older than the history\'s newest: replaced', three, { time: DAY0 + 45 }, { ids: [2, 4, 5], keepKept: false }],
    ['the same greeter kept and in the history: the history\'s', three, { time: DAY0 + 50 }, { ids: [2, 4, 5], keepKept: false }],
    ['a kept greeter newer than the history: kept, none from the history', three, { time: DAY0 + 60 }, { ids: [2, 4], keepKept: true }],
    ['a kept greeter without a time: the history\'s', three, { time: Number.NaN }, { ids: [2, 4, 5], keepKept: false }],
    ['no greeter in the history: the kept one stays', [msg(2, DAY0 + 20)], { time: DAY0 }, { ids: [2], keepKept: true }],
    ['no greeter anywhere', [msg(2, DAY0 + 20)], null, { ids: [2], keepKept: false }],
  ];
  for (const [name, messages, kept, expected] of cases) {
    const one = oneGreeter(messages, kept, isGreeter);
    assert.deepEqual({ ids: one.messages.map((m) => m.id), keepKept: one.keepKept }, expected, name);
  }
});

test('a catch-up appends only what is not shown, once, continuing the dates of the list', () => {
  const shown = new Set(['1', '2', '3']);
  const answer = [msg(2, DAY0 + 2), msg(3, DAY0 + 3), msg(4, DAY0 + 4), msg(4, DAY0 + 4), msg(5, DAY0 + 25 * HOUR)];
  assert.deepEqual(short(catchupEntries(answer, shown, '2026-01-01', dayText)), ['m:4', 'd:2026-01-02', 'm:5']);
  // Ids that arrive as text are the same messages.
  assert.deepEqual(short(catchupEntries([msg(3, DAY0), { ...msg(6, DAY0), id: '6' }], new Set(['3', '6']), '2026-01-01', dayText)), []);
  // Without a separator in the list yet, the first new message starts one.
  assert.deepEqual(short(catchupEntries([msg(7, DAY0)], new Set(), null, dayText)), ['d:2026-01-01', 'm:7']);
});

test('a history keeps the shown lines newer than all of its messages, unless it holds them', () => {
  const cases: Array<[string, string[], unknown[], string[]]> = [
    ['live lines after the history stay', ['3', '7', '8'], [1, 2, 5], ['7', '8']],
    ['the history holds the live line', ['3', '7'], [1, 5, 7], []],
    ['older shown lines give way to the history', ['1', '2'], [3, 4], []],
    ['an empty history keeps every shown line', ['4', '9'], [], ['4', '9']],
    ['ids that are not numbers are not kept', ['sending-1', '9'], [2], ['9']],
  ];
  for (const [name, shown, ids, expected] of cases) {
    assert.deepEqual(newerThanHistory(shown, ids.map((id) => msg(id as number, DAY0))), expected, name);
  }
});

test('the newest id only rises; the list keeps 120 elements', () => {
  const cases: Array<[number | null, unknown[], number | null]> = [
    [null, [], null],
    [null, [3, '9', 4], 9],
    [10, [3, 4], 10],
    [10, ['x', null, undefined, '', 11], 11],
  ];
  for (const [current, ids, expected] of cases) assert.equal(raisedNewest(current, ids), expected, `${current} ${JSON.stringify(ids)}`);
  assert.equal(LIST_LIMIT, 120);
  assert.deepEqual([0, 120, 121, 200].map((n) => excessOf(n)), [0, 0, 1, 80]);
});

test('the send plan: music, announcements and messages', () => {
  const base = { hasFile: false, canAnnounce: false, whispering: false };
  const cases: Array<[string, Partial<typeof base> & { markup: string }, unknown]> = [
    ['blank', { markup: '   ' }, { kind: 'nothing' }],
    ['blank with a file', { markup: ' ', hasFile: true }, { kind: 'send', text: null }],
    ['plain', { markup: ' hello ' }, { kind: 'send', text: 'hello' }],
    ['/play with a title', { markup: '/play Song Title' }, { kind: 'play', query: 'Song Title' }],
    ['bold /play: the style tags are stripped', { markup: '[b]/PLAY Song[/b]' }, { kind: 'play', query: 'Song' }],
    ['/play alone', { markup: '/play' }, { kind: 'play', query: '' }],
    ['/playlist is no play command', { markup: '/playlist' }, { kind: 'send', text: '/playlist' }],
    ['a styled command goes unstyled', { markup: '[color=#f00]/afk[/color]' }, { kind: 'send', text: '/afk' }],
    ['a styled text keeps its style', { markup: '[i]hi[/i]' }, { kind: 'send', text: '[i]hi[/i]' }],
    ['admin "!word" announces the word', { markup: '!hello', canAnnounce: true }, { kind: 'announce', text: 'hello' }],
    ['admin "!" alone is a message', { markup: '!', canAnnounce: true }, { kind: 'send', text: '!' }],
    ['"!word" of a member is a message', { markup: '!hello' }, { kind: 'send', text: '!hello' }],
    ['admin "/post" announces', { markup: '/POST  big news', canAnnounce: true }, { kind: 'announce', text: 'big news' }],
    ['admin "/post" alone is a message', { markup: '/post', canAnnounce: true }, { kind: 'send', text: '/post' }],
    ['opening style tags stay in front', { markup: '[b][color=#f00]!sale today[/color][/b]', canAnnounce: true }, { kind: 'announce', text: '[b][color=#f00]sale today[/color][/b]' }],
    ['whispering never announces', { markup: '!hello', canAnnounce: true, whispering: true }, { kind: 'send', text: '!hello' }],
  ];
  for (const [name, input, expected] of cases) assert.deepEqual(planSend({ ...base, ...input }), expected, name);
  assert.equal(stripStyleTags('[B]a[/b] [size=3]b[/size] [font=x y]c[/font] [url]d[/url]'), 'a b c [url]d[/url]');
  assert.equal(announcedText('\u200B!hi\u200B'), 'hi');
});

test('mentions: "@" and the name in any case, not followed by a word character; names are text, not patterns', () => {
  const cases: Array<[string, string, boolean]> = [
    ['hey @Demo!', 'demo', true],
    ['@DEMO', 'demo', true],
    ['@demox hi', 'demo', false],
    ['@demo_ hi', 'demo', false],
    ['@demo2', 'demo', false],
    ['demo without a sign', 'demo', false],
    ['@dem', 'demo', false],
    ['first @demox then @demo.', 'demo', true],
    ['hi @A.B*C( there', 'a.b*c(', true],
    ['hi @aXb*c( there', 'a.b*c(', false],
    ['@a.b*c(d', 'a.b*c(', false],
    ['@[x]+? yes', '[x]+?', true],
    ['@ünal', 'Ünal', true],
    ['@ünalx', 'Ünal', false],
    ['', 'demo', false],
    ['@demo', '', false],
  ];
  for (const [content, name, expected] of cases) assert.equal(mentionsUser(content, name), expected, `${content} / ${name}`);
});

test('incoming messages: mention sound, read mark and unread counts', () => {
  const world = (w: Partial<IncomingWorld>): IncomingWorld => ({ currentUserId: 7, currentUsername: 'demo', visible: true, minimized: false, pageHidden: false, ...w });
  const other = msg(1, DAY0, { user_id: 2, content: 'hi @demo' });
  const own = msg(2, DAY0, { user_id: 7, content: 'hi @demo' });
  const greeter = msg(3, DAY0, { user_id: 2, system: true, greeter_segments: [], content: '@demo' });
  const game = msg(4, DAY0, { user_id: 2, trivia_announcement: true, content: '@demo' });
  const flags = (p: ReturnType<typeof incomingPlan>): string =>
    (['show', 'playMention', 'markRead', 'bumpWindowUnread', 'bumpRoomList'] as const).filter((k) => p[k]).join(' ');
  const cases: Array<[string, Message, Partial<IncomingWorld>, string]> = [
    ['shown and read', other, {}, 'show playMention markRead'],
    ['page hidden', other, { pageHidden: true }, 'show playMention bumpRoomList'],
    ['minimised', other, { minimized: true }, 'show playMention bumpWindowUnread bumpRoomList'],
    ['not shown: the sound still plays', other, { visible: false }, 'playMention bumpRoomList'],
    ['own message, hidden page', own, { pageHidden: true }, 'show'],
    ['greeter while minimised', greeter, { minimized: true }, 'show bumpWindowUnread'],
    ['game line, not shown', game, { visible: false }, ''],
    ['mention of a longer name', msg(5, DAY0, { user_id: 2, content: '@demox' }), {}, 'show markRead'],
  ];
  for (const [name, message, w, expected] of cases) assert.equal(flags(incomingPlan(message, world(w))), expected, name);
});

test('member name colour: subscription, administrator red, role, muted', () => {
  const cases: Array<[unknown, string]> = [
    [{ subColor: '#123456', isAdmin: true, role: { color: '#abcdef' } }, '#123456'],
    [{ subColor: 'red;x:y', isAdmin: true, role: { color: '#abcdef' } }, '#e74c3c'],
    [{ role: { color: '#abcdef' } }, '#abcdef'],
    [{ role: { color: 'url(x)' } }, 'var(--text-muted)'],
    [null, 'var(--text-muted)'],
  ];
  for (const [member, expected] of cases) assert.equal(memberNameColor(member as never), expected, JSON.stringify(member));
});

test('system-line pieces: every coloured name, longest first; else the first user name; the badge token', () => {
  assert.deepEqual(systemTextPieces({
    text: 'ann gave annie a gift; annie thanks ann',
    nameColors: { ann: '#111111', annie: 'red;x', '': '#222222' },
    badge: false,
  }), [
    { kind: 'name', text: 'ann', color: '#111111' },
    { kind: 'text', text: ' gave ' },
    { kind: 'name', text: 'annie', color: 'var(--text-muted)' },
    { kind: 'text', text: ' a gift; ' },
    { kind: 'name', text: 'annie', color: 'var(--text-muted)' },
    { kind: 'text', text: ' thanks ' },
    { kind: 'name', text: 'ann', color: '#111111' },
  ]);
  assert.deepEqual(systemTextPieces({ text: '{{badge_icon}} bob met bob', username: 'bob', lineColor: '#0f0', badge: true }), [
    { kind: 'badge' },
    { kind: 'text', text: ' ' },
    { kind: 'name', text: 'bob', color: '#0f0' },
    { kind: 'text', text: ' met bob' },
  ]);
  // A name that looks like markup stays one text piece.
  const hostile = '<img src=x onerror=alert(1)>';
  assert.deepEqual(systemTextPieces({ text: `${hostile} joined the room.`, nameColors: { [hostile]: '#fff' }, badge: false }), [
    { kind: 'name', text: hostile, color: '#fff' },
    { kind: 'text', text: ' joined the room.' },
  ]);
  assert.deepEqual(systemTextPieces({ text: 'no token {{badge_icon}}', badge: false }), [{ kind: 'text', text: 'no token {{badge_icon}}' }]);
});

test('paste: a GIF file first, else the first image; a pasted GIF image goes in as its address; other HTML goes in made safe', () => {
  const file = (name: string, type: string) => new File(['x'], name, { type });
  const win = new Window();
  const parse = (html: string) => new win.DOMParser().parseFromString(html, 'text/html') as unknown as Document;
  const png = file('a.png', 'image/png');
  const gif = file('b.gif', 'image/gif');
  assert.deepEqual(pastePlan([file('t.txt', 'text/plain'), png, gif], '', '', parse), { kind: 'file', file: gif });
  assert.deepEqual(pastePlan([png], '', 'x', parse), { kind: 'file', file: png });
  assert.deepEqual(pastePlan([], '<p><img src="https://g.test/a.GIF?x=1"></p>', 'alt', parse), { kind: 'text', text: 'https://g.test/a.GIF?x=1' });
  assert.deepEqual(pastePlan([], '<img class="custom-emoji" src="/e.gif">', 'lol', parse), { kind: 'text', text: 'lol', fromHtml: true });
  assert.deepEqual(pastePlan([], '<b>x</b>', 'x', parse), { kind: 'text', text: 'x', fromHtml: true });
  assert.deepEqual(pastePlan([], '', '', parse), { kind: 'default' });
});

test('the message menu offers what the user may do', () => {
  const cases: Array<[Parameters<typeof menuItems>[0], string]> = [
    [{ messageId: '1', raw: 'hi', own: true, moderator: false }, 'react quote copy edit delete'],
    [{ messageId: '1', raw: 'hi', own: false, moderator: false }, 'react quote copy'],
    [{ messageId: '1', raw: 'hi', own: false, moderator: true }, 'react quote copy delete'],
    [{ messageId: '1', raw: '[Encrypted — unable to decrypt]', own: false, moderator: false }, 'react quote'],
    [{ messageId: '1', raw: '', own: true, moderator: false }, 'react quote edit delete'],
  ];
  for (const [target, expected] of cases) assert.equal(menuItems(target).join(' '), expected, JSON.stringify(target));
});

test('menus stay inside the window; quick reactions sit above their item', () => {
  assert.deepEqual(placeAtPointer(5, 5, 100, 50, 800, 600), { left: 8, top: 8 });
  assert.deepEqual(placeAtPointer(790, 590, 100, 50, 800, 600), { left: 692, top: 542 });
  assert.deepEqual(placeQuickReactions(700, 300, 800), { left: 540, top: 256 });
  assert.deepEqual(placeQuickReactions(2, 20, 800), { left: 8, top: 8 });
});

test('saving an edit: empty or unchanged cancels', () => {
  assert.equal(editOutcome('hi', ' hi '), null);
  assert.equal(editOutcome('hi', '   '), null);
  assert.equal(editOutcome('hi', ' hello '), 'hello');
});
