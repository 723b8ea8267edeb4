import assert from 'node:assert/strict';
import { test } from 'node:test';
import { compareVersions } from '../../../web/src/util/compare-versions.ts';
import { escapeHtml } from '../../../web/src/util/escape-html.ts';

test('compareVersions reads dotted numbers, not text', async (t) => {
  const cases: Array<[unknown, unknown, number]> = [
    ['4.3.4', '4.3.4', 0],
    ['4.3', '4.3.0', 0],
    ['4.3.0', '4.3', 0],
    ['4.3.4-beta', '4.3.4', 0],
    ['4.3.10', '4.3.4', 1],
    ['4.3.4', '4.3.10', -1],
    ['4.4.0', '4.3.99', 1],
    ['5', '4.99.99', 1],
    ['', '0', 0],
    ['', '0.0.1', -1],
    [null, undefined, 0],
    ['4.x.1', '4.0.1', 0],
    ['v4.3.4', '0.3.4', 0],
    ['010.2', '10.2', 0],
    ['4.3.4.1', '4.3.4', 1],
  ];
  for (const [a, b, expected] of cases) {
    await t.test(`${String(a)} vs ${String(b)}`, () => {
      assert.equal(compareVersions(a, b), expected);
      assert.equal(compareVersions(b, a), -expected || 0);
    });
  }
});

test('escapeHtml replaces the five HTML-significant characters', async (t) => {
  const cases: Array<[unknown, string]> = [
    ['plain text', 'plain text'],
    ['<script>alert("x")</script>', '&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;'],
    [`it's "quoted"`, 'it&#39;s &quot;quoted&quot;'],
    ['a & b', 'a &amp; b'],
    ['&amp;', '&amp;amp;'],
    [null, ''],
    [undefined, ''],
    [42, '42'],
    ['" onmouseover="x', '&quot; onmouseover=&quot;x'],
  ];
  for (const [input, expected] of cases) {
    await t.test(JSON.stringify(input) ?? 'undefined', () => assert.equal(escapeHtml(input), expected));
  }
});
