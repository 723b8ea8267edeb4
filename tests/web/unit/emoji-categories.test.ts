// The category section's rules: the manager's count line, a row's icon, the order after a move,
// which typed names are sent, and what an add's answer means.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  addFailure, categoryIcon, categoryPath, deleteQuestion, emojiCountText, movedOrder, renamedTo,
} from '../../../web/src/emoji/category-rules.ts';
import type { CustomEmoji } from '../../../web/src/markup/emoji.ts';

test('the count line: hidden without emoji, plural forms, categories only when there are any', () => {
  const cases: Array<[emojis: number, categories: number, expected: string | null]> = [
    [0, 3, null],
    [1, 0, '1 emoji'],
    [2, 0, '2 emojis'],
    [1, 1, '1 emoji · 1 category'],
    [12, 4, '12 emojis · 4 categories'],
  ];
  for (const [emojis, categories, expected] of cases) assert.equal(emojiCountText(emojis, categories), expected, `${emojis}/${categories}`);
});

test('a row\'s icon: the custom emoji its code names, else the icon text, else the first letter of the name', () => {
  const emojis: CustomEmoji[] = [{ name: 'biggrin', url: '/e/b.gif' }, { name: 'laugh', code: '=))', url: '/e/l.gif' }];
  const cases: Array<[icon: string | undefined, name: string, expected: unknown]> = [
    [':biggrin:', 'Cuties', { emoji: emojis[0] }],
    ['=))', 'Yahoo', { emoji: emojis[1] }],
    ['🔥', 'Hot', { text: '🔥' }],
    [':missing:', 'Gone', { text: ':missing:' }],
    ['', 'Whities', { text: 'W' }],
    [undefined, '😺 cats', { text: '😺' }],
  ];
  for (const [icon, name, expected] of cases) assert.deepEqual(categoryIcon({ key: 'k', name, icon }, emojis), expected, `${icon}`);
  assert.deepEqual(categoryIcon({ key: 'plain' }, emojis), { text: 'p' }, 'the key when there is no name');
});

test('a move swaps a category with its neighbour, and does nothing at either end', () => {
  const keys = ['a', 'b', 'c'];
  const cases: Array<[index: number, step: -1 | 1, expected: string[] | null]> = [
    [1, -1, ['b', 'a', 'c']],
    [1, 1, ['a', 'c', 'b']],
    [0, -1, null],
    [2, 1, null],
    [-1, 1, null],
  ];
  for (const [index, step, expected] of cases) assert.deepEqual(movedOrder(keys, index, step), expected, `${index} ${step}`);
  assert.deepEqual(keys, ['a', 'b', 'c'], 'the shown order is left as it is');
});

test('a typed name is sent trimmed, and not when empty or unchanged', () => {
  const cases: Array<[typed: string, current: string, expected: string | null]> = [
    ['  Party  ', 'Cuties', 'Party'],
    ['   ', 'Cuties', null],
    ['Cuties ', 'Cuties', null],
    ['x'.repeat(40), 'Cuties', 'x'.repeat(30)],
  ];
  for (const [typed, current, expected] of cases) assert.equal(renamedTo(typed, current), expected, JSON.stringify(typed));
});

test('an add fails on a refused status or an error in a success answer, with the server\'s words when it gives any', () => {
  const cases: Array<[result: Parameters<typeof addFailure>[0], expected: string | null]> = [
    [{ ok: true, error: null, data: { success: true } }, null],
    [{ ok: true, error: null, data: null }, null],
    [{ ok: true, error: null, data: { error: 'Name taken' } }, 'Name taken'],
    [{ ok: false, error: 'Not allowed.', data: { error: 'Not allowed.' } }, 'Not allowed.'],
    [{ ok: false, error: null, data: null }, 'Failed to add category'],
    [{ ok: false, error: null, data: { error: '' } }, 'Failed to add category'],
  ];
  for (const [result, expected] of cases) assert.equal(addFailure(result), expected, JSON.stringify(result));
});

test('the delete question and a category\'s path name the key as it is', () => {
  assert.equal(deleteQuestion('cuties'), 'Delete category "cuties"? Its emojis move to Others.');
  assert.equal(categoryPath('a/b c?'), '/api/emoji-categories/a%2Fb%20c%3F');
});
