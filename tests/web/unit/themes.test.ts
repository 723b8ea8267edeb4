// Theme and accent derivation, the switcher's next theme, the appearance pickers' stored values and
// the checks on server-published style sheets.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ACCENTS, accentOrDefault, accentProperties, mix, parseHex, swatchPosition, themeAccent } from '../../../web/src/theme/accents.ts';
import { PICKERS, pickerValue } from '../../../web/src/theme/appearance.ts';
import { nextTheme } from '../../../web/src/theme/home-switcher.ts';
import { isThemeFileName, themeSheetUrl, themesFrom } from '../../../web/src/theme/server-themes.ts';

test('accent properties: lighter hover and link, darker dim, glow by theme, channels as numbers, the ink that reads on it', () => {
  assert.deepEqual(accentProperties('nord', '#3ECFAC'), {
    '--accent': '#3ECFAC',
    '--accent-hover': '#5dd7b9',
    '--accent-dim': '#33aa8d',
    '--accent-glow': 'rgba(62, 207, 172, 0.22)',
    '--accent-rgb': '62,207,172',
    '--text-link': '#5dd7b9',
    '--accent-ink': '#1a1a1a',
  });
  assert.equal(accentProperties('daylight', '#1E8A9E')['--accent-glow'], 'rgba(30, 138, 158, 0.14)');
  assert.equal(accentProperties('daylight', '#1E8A9E')['--accent-ink'], '#fff');
  assert.deepEqual(parseHex('nonsense'), [124, 92, 252]);
  assert.deepEqual(parseHex('#fff'), [255, 255, 255]);
  assert.equal(mix([250, 5, 128], 255, 1), '#ffffff');
  assert.equal(mix([250, 5, 128], 0, 1), '#000000');
});

test('only one of the theme\'s six accents is kept; anything else gives the theme\'s default', () => {
  const cases: Array<[string, 'nord' | 'daylight', unknown, string]> = [
    ['violet on dark', 'nord', '#9B8CFA', '#9B8CFA'],
    ['case ignored, the table\'s spelling kept', 'nord', '#9b8cfa', '#9B8CFA'],
    ['a light accent is not a dark one', 'nord', '#7C5CFC', '#3ECFAC'],
    ['not one of the six', 'nord', '#123456', '#3ECFAC'],
    ['missing', 'daylight', null, '#1E8A9E'],
    ['style text', 'daylight', 'red; background: url(x)', '#1E8A9E'],
    ['rose on light', 'daylight', '#e1477b', '#E1477B'],
  ];
  for (const [name, theme, stored, expected] of cases) assert.equal(accentOrDefault(theme, stored), expected, name);
  assert.equal(themeAccent('nord', 'url(x)'), null);
});

test('swatches lie on a half circle of 27 px from left to right', () => {
  const points = [0, 1, 2, 3, 4, 5].map((i) => swatchPosition(i, 6));
  assert.deepEqual(points, [
    { x: -27, y: 0 }, { x: -22, y: -16 }, { x: -8, y: -26 }, { x: 8, y: -26 }, { x: 22, y: -16 }, { x: 27, y: 0 },
  ]);
});

test('the switcher goes to the other theme, never to dark while the administrators bar it', () => {
  assert.equal(nextTheme('daylight', false), 'nord');
  assert.equal(nextTheme('nord', false), 'daylight');
  assert.equal(nextTheme('daylight', true), 'daylight');
  assert.equal(nextTheme('something', false), 'nord');
});

test('appearance pickers read their stored value, else their default', () => {
  const byId = Object.fromEntries(PICKERS.map((p) => [p.id, p]));
  assert.equal(pickerValue(byId['density-picker']!, null), 'cozy');
  assert.equal(pickerValue(byId['density-picker']!, 'compact'), 'compact');
  assert.equal(pickerValue(byId['font-size-picker']!, 'huge'), 'normal');
  assert.equal(pickerValue(byId['font-size-picker']!, 'x-large'), 'x-large');
  assert.equal(pickerValue(byId['emoji-size-picker']!, ''), 'normal');
  assert.equal(pickerValue(byId['image-mode-picker']!, 'full'), 'full');
});

test('a server theme sheet is loaded from the chat server only, under a plain file name', () => {
  const cases: Array<[string, unknown, string | null]> = [
    ['a plain name', 'ocean.css', 'https://chat.example/themes/ocean.css?_=5'],
    ['dots and dashes', 'my-theme.v2.css', 'https://chat.example/themes/my-theme.v2.css?_=5'],
    ['a path upwards', '../admin.css', null],
    ['a sub-folder', 'a/b.css', null],
    ['an absolute address', 'https://evil.example/x.css', null],
    ['a protocol-relative address', '//evil.example/x.css', null],
    ['not a style sheet', 'x.js', null],
    ['a query', 'x.css?y', null],
    ['not text', 42, null],
  ];
  for (const [name, file, expected] of cases) assert.equal(themeSheetUrl('https://chat.example/app', file, 5), expected, name);
  assert.equal(themeSheetUrl('javascript:alert(1)', 'x.css', 5), null);
  assert.equal(isThemeFileName('..css'), false);
  assert.deepEqual(themesFrom([{ file: 'a.css', name: 'A', author: 'me' }, { file: '../b.css' }, null, { file: 'c.css' }]), [
    { file: 'a.css', name: 'A', author: 'me' }, { file: 'c.css', name: '', author: '' },
  ]);
  assert.equal(themesFrom({ themes: [] }), null);
});

/** A colour's relative luminance and the contrast ratio of two colours, as the contrast guidelines define them. */
const luminance = (hex: string): number => parseHex(hex).map((v) => {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i]!, 0);
const ratio = (a: string, b: string): number => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
};

test('the ink drawn on each accent reads on it: 4.5 to 1 or better on the dark theme\'s, and no worse than white on the light theme\'s', () => {
  for (const accent of ACCENTS) {
    const nordInk = accentProperties('nord', accent.nord)['--accent-ink'];
    assert.ok(ratio(nordInk, accent.nord) >= 4.5, `${accent.key} on the dark theme: ${ratio(nordInk, accent.nord).toFixed(2)}`);
    const dayInk = accentProperties('daylight', accent.daylight)['--accent-ink'];
    assert.ok(ratio(dayInk, accent.daylight) >= ratio('#ffffff', accent.daylight), `${accent.key} on the light theme`);
    assert.ok(ratio(dayInk, accent.daylight) >= 3.8, `${accent.key} on the light theme: ${ratio(dayInk, accent.daylight).toFixed(2)}`);
  }
});

test('a link in each accent reads at 4.5 to 1 or better on the light theme\'s panels, darker than the accent in its hue; the dark theme\'s stays lighter', () => {
  for (const accent of ACCENTS) {
    const link = accentProperties('daylight', accent.daylight)['--text-link'];
    // The light theme's primary, secondary and tertiary backgrounds.
    for (const panel of ['#d4d0ca', '#e4e0da', '#ebe7e1']) assert.ok(ratio(link, panel) >= 4.5, `${accent.key} on ${panel}: ${ratio(link, panel).toFixed(2)}`);
    assert.ok(luminance(link) <= luminance(accent.daylight), accent.key);
    assert.equal(accentProperties('nord', accent.nord)['--text-link'], accentProperties('nord', accent.nord)['--accent-hover']);
  }
  assert.equal(accentProperties('daylight', '#1E8A9E')['--text-link'], '#15616f');
});
