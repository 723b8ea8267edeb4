// The emoji rules: shortcodes, tabs, recents and favourites, search, suggestions and their moves,
// and the one-pass replacement of codes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  addRecentEmoji, categoryOf, DEFAULT_CATEGORIES, emojiSuggestions, movedIndex, pickerPlacement, pickerTabs, readRecentEmojis, replaceTokens,
  searchEmoji, toggledFavorites, tokenImages,
} from '../../../web/src/emoji/rules.ts';
import { EMOJI_SHORTCODES, STANDARD_CATEGORIES, STANDARD_EMOJI } from '../../../web/src/emoji/standard.ts';
import type { CustomEmoji } from '../../../web/src/markup/emoji.ts';
import { HOSTILE_STRINGS } from '../browser/hostile-strings.mjs';
import { memoryStorage } from './support/memory-storage.ts';

const EMOJIS: CustomEmoji[] = [
  { name: 'laugh', code: '=))', url: '/e/laugh.gif', category: 'ym' },
  { name: 'smile', code: '=)', url: '/e/smile.gif', category: 'cuties' },
  { name: 'heartbeat', url: '/e/hb.gif', category: 'nowhere' },
  { name: '=secret', url: '/e/s.gif', category: '' },
];

test('the standard table: shortcodes from the first keyword, the first row winning', () => {
  assert.equal(STANDARD_EMOJI.length, 283);
  assert.equal(EMOJI_SHORTCODES.size, 248);
  assert.equal(EMOJI_SHORTCODES.get('wave'), '\u{1F44B}');
  assert.equal(EMOJI_SHORTCODES.get('ocean'), '\u{1F30A}');
  assert.equal(EMOJI_SHORTCODES.get('wink'), '\u{1F609}');
  assert.equal(EMOJI_SHORTCODES.get('cat'), '\u{1F63A}');
  assert.equal(EMOJI_SHORTCODES.get('joy'), '\u{1F602}');
  assert.equal(EMOJI_SHORTCODES.get('dog'), '\u{1F436}');
  assert.equal(STANDARD_EMOJI.at(-1)!.keywords, 'hammer tool');
});

// The rows the table is described by, each with its exact keywords; the first keyword is the
// shortcode unless an earlier row already has it (the black heart comes before the black circle).
const DESCRIBED_ROWS: ReadonlyArray<readonly [emoji: string, keywords: string, shortcode: string | null]> = [
  ['\u{1F600}', 'grinning happy', 'grinning'],
  ['\u{1F602}', 'joy tears laughing lol', 'joy'],
  ['\u{1F914}', 'thinking hmm', 'thinking'],
  ['\u{1F436}', 'dog puppy', 'dog'],
  ['\u{1F3A4}', 'microphone karaoke sing', 'microphone'],
  ['\u26AB', 'black circle', null],
  ['\u{1F528}', 'hammer tool', 'hammer'],
];

test('the standard table holds every described row with its keywords and shortcode', () => {
  for (const [emoji, keywords, shortcode] of DESCRIBED_ROWS) {
    assert.equal(STANDARD_EMOJI.find((row) => row.emoji === emoji)?.keywords, keywords, `the row of ${emoji}`);
    if (shortcode) assert.equal(EMOJI_SHORTCODES.get(shortcode), emoji, `:${shortcode}:`);
  }
  assert.equal(new Set(STANDARD_EMOJI.map((row) => row.emoji)).size, STANDARD_EMOJI.length, 'no emoji twice');
});

test('the standard emoji by group: every row once, in table order, the trailing objects with the others', () => {
  assert.deepEqual(STANDARD_CATEGORIES.map((c) => [c.label, c.icon]), [
    ['Smileys', '\u{1F600}'], ['People', '\u{1F44B}'], ['Animals & Nature', '\u{1F436}'], ['Food & Drink', '\u{1F34E}'],
    ['Activities', '\u26BD'], ['Objects', '\u{1F4F1}'], ['Symbols', '\u2764\uFE0F'],
  ]);
  assert.deepEqual(STANDARD_CATEGORIES.flatMap((c) => c.emojis).sort(), STANDARD_EMOJI.map((r) => r.emoji).sort());
  const objects = STANDARD_CATEGORIES.find((c) => c.label === 'Objects')!.emojis;
  assert.ok(objects.includes('\u{1F4F1}') && objects.at(-1) === '\u{1F528}');
  assert.ok(STANDARD_CATEGORIES[0]!.emojis.includes('\u{1F914}') && !STANDARD_CATEGORIES[0]!.emojis.includes('\u{1F44B}'));
  assert.ok(STANDARD_CATEGORIES.every((c) => c.key.startsWith('__std_')), 'no clash with a server category key');
});

test('a picker opens beside its button: above when it fits, else below, else on the roomier side, inside the window', () => {
  const bounds = { left: 0, top: 0, width: 800, height: 600 };
  const size = { width: 300, height: 200 };
  const cases: Array<[string, { left: number; top: number; width: number; height: number }, { left: number; top: number }]> = [
    ['composer button at the bottom: above it', { left: 20, top: 560, width: 30, height: 24 }, { left: 20, top: 354 }],
    ['button at the top: below it', { left: 20, top: 10, width: 30, height: 24 }, { left: 20, top: 40 }],
    ['button near the right edge: kept inside', { left: 700, top: 560, width: 30, height: 24 }, { left: 496, top: 354 }],
    ['button near the left edge: kept inside', { left: -10, top: 560, width: 30, height: 24 }, { left: 4, top: 354 }],
  ];
  for (const [name, anchor, expected] of cases) assert.deepEqual(pickerPlacement(anchor, size, bounds), expected, name);
  const low = { left: 0, top: 0, width: 800, height: 300 };
  assert.deepEqual(pickerPlacement({ left: 20, top: 200, width: 30, height: 24 }, size, low), { left: 20, top: 4 }, 'fits neither side, more room above');
  assert.deepEqual(pickerPlacement({ left: 20, top: 100, width: 30, height: 24 }, size, low), { left: 20, top: 96 }, 'fits neither side, more room below');
});

test('categories and tabs: "ym" is Yahoo, unknown categories are Others, empty ones get no tab', () => {
  assert.equal(categoryOf(EMOJIS[0]!, DEFAULT_CATEGORIES), 'Yahoo');
  assert.equal(categoryOf(EMOJIS[2]!, DEFAULT_CATEGORIES), 'Others');
  assert.deepEqual(pickerTabs(EMOJIS, DEFAULT_CATEGORIES, []).map((t) => [t.key, t.emojis.map((e) => e.name)]),
    [['Yahoo', ['laugh']], ['cuties', ['smile']], ['Others', ['heartbeat', '=secret']]]);
  assert.deepEqual(pickerTabs(EMOJIS, DEFAULT_CATEGORIES, ['gone', 'smile'])[0]!.emojis.map((e) => e.name), ['smile']);
  assert.deepEqual(toggledFavorites(toggledFavorites([], 'a'), 'a'), []);
});

test('recents: newest first, no repeats, ten at most; a custom emoji by its code, else ":name:"', () => {
  const storage = memoryStorage();
  for (let i = 0; i < 12; i++) addRecentEmoji(storage, `e${i}`);
  addRecentEmoji(storage, 'e5');
  addRecentEmoji(storage, EMOJIS[0]!);
  addRecentEmoji(storage, EMOJIS[2]!);
  assert.deepEqual(readRecentEmojis(storage), [':heartbeat:', '=))', 'e5', 'e11', 'e10', 'e9', 'e8', 'e7', 'e6', 'e4']);
  assert.deepEqual(readRecentEmojis(memoryStorage({ jorvo_global_recent_emojis: 'nope' })), []);
});

test('search: standard emoji by keyword in table order, then custom emoji by name or code', () => {
  const found = searchEmoji('heart', EMOJIS);
  const custom = found.filter((f) => typeof f !== 'string');
  assert.equal(found.indexOf(custom[0]!), found.length - 1);
  assert.equal(found[0], '\u{1F970}');
  assert.deepEqual(custom.map((e) => (e as CustomEmoji).name), ['heartbeat']);
  assert.deepEqual(searchEmoji('secret', EMOJIS).map((e) => (e as CustomEmoji).name), ['=secret']);
});

test('suggestions: two letters after ":", custom first (not "=" names), at most ten', async (t) => {
  const cases: Array<[string | null, string[] | null, number?]> = [
    [null, null],
    ['hi :l', null],
    ['hi : la', null],
    ['no trigger', null],
    // Keywords contain the query: "laughing", "applause", "launch".
    ['say :lau', ['=))', '\u{1F606}', '\u{1F923}', '\u{1F602}', '\u{1F44F}', '\u{1F680}'], 4],
    [':secr', null],
    [':hea', [':heartbeat:', '\u{1F970}', '\u{1F60D}', '\u{1F618}', '\u{1F63B}', '\u{1F649}', '\u{1F491}', '\u{1F3A7}', '\u{2764}\u{FE0F}', '\u{1F9E1}'], 4],
  ];
  for (const [before, values, back] of cases) {
    await t.test(String(before), () => {
      const found = emojiSuggestions(before, EMOJIS);
      assert.deepEqual(found?.matches.map((m) => m.value) ?? null, values);
      if (back !== undefined) assert.equal(found!.triggerBack, back);
    });
  }
  assert.deepEqual([movedIndex(0, -1, 3), movedIndex(2, 1, 3), movedIndex(1, 1, 3)], [2, 0, 2]);
});

test('codes are replaced in one pass: a later code never reads the image made for an earlier one', () => {
  const images = tokenImages(['laugh', 'smile'], EMOJIS, (e) => `http://srv${e.url}`);
  const html = replaceTokens('a =)) b :laugh: c =) <b>', images)!;
  assert.equal(html.match(/<img /g)?.length, 3);
  assert.equal(html, 'a <img class="custom-emoji size-m" src="http://srv/e/laugh.gif" alt=":laugh:" title="=))"> b '
    + '<img class="custom-emoji size-m" src="http://srv/e/laugh.gif" alt=":laugh:" title="=))"> c '
    + '<img class="custom-emoji size-m" src="http://srv/e/smile.gif" alt=":smile:" title="=)"> &lt;b&gt;');
  assert.equal(replaceTokens('nothing here', images), null);
  for (const text of HOSTILE_STRINGS) {
    const out = replaceTokens(`${text} =))`, images)!;
    assert.equal(out.replace(/<img class="custom-emoji size-m" src="http:\/\/srv\/e\/laugh.gif" alt=":laugh:" title="=\)\)">/g, '').includes('<'), false, text);
  }
});
