// Server values merged into a form being edited: the user's changes stay, the rest follows the
// server, and a field changed on both sides is named.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mergeIntoForm } from '../../../web/src/util/form-merge-rules.ts';

test('server values merged into a form being edited', () => {
  const filled = { name: 'Velmorin', theme: 'nord', limit: '10' };
  const cases: Array<[string, Record<string, string>, Record<string, string>, { values: Record<string, string>; conflicts: string[] }]> = [
    ['nothing touched: the server\'s values', { ...filled }, { name: 'New', theme: 'nord', limit: '12' },
      { values: { name: 'New', theme: 'nord', limit: '12' }, conflicts: [] }],
    ['a touched field keeps the user\'s value; the others follow', { ...filled, name: 'Mine' }, { name: 'Velmorin', theme: 'daylight', limit: '10' },
      { values: { name: 'Mine', theme: 'daylight', limit: '10' }, conflicts: [] }],
    ['changed on both sides: the user\'s value, named', { ...filled, name: 'Mine' }, { name: 'Theirs', theme: 'nord', limit: '10' },
      { values: { name: 'Mine', theme: 'nord', limit: '10' }, conflicts: ['name'] }],
    ['both sides to the same value: no conflict', { ...filled, name: 'Same' }, { name: 'Same', theme: 'nord', limit: '10' },
      { values: { name: 'Same', theme: 'nord', limit: '10' }, conflicts: [] }],
    ['a field the form never had: the server\'s', { ...filled, extra: 'x' }, { name: 'Velmorin', theme: 'nord', limit: '10', extra: 'y' },
      { values: { name: 'Velmorin', theme: 'nord', limit: '10', extra: 'y' }, conflicts: [] }],
    ['a field the server no longer sends: the user\'s change stays', { ...filled, limit: '11' }, { name: 'Velmorin', theme: 'nord' },
      { values: { name: 'Velmorin', theme: 'nord', limit: '11' }, conflicts: [] }],
  ];
  for (const [name, shown, server, expected] of cases) assert.deepEqual(mergeIntoForm(filled, shown, server), expected, name);
});
