// The app's web engine (Qt WebEngine 6.4, Chromium 102) is older than the browser the page tests
// run in. CSS it does not know is dropped there without a word, and a script calling what it
// lacks throws there only: every page test passes while the app shows or does nothing.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('../../../web/', import.meta.url));

function filesUnder(dir: string, ending: RegExp): string[] {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && ending.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name));
}

const withoutComments = (text: string): string => text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');

/** What each file holds of `features`, as "file: feature". */
function uses(files: string[], features: Array<[RegExp, string]>): string[] {
  return files.flatMap((file) => {
    const text = withoutComments(readFileSync(file, 'utf8'));
    return features.filter(([pattern]) => pattern.test(text)).map(([, name]) => `${file.slice(web.length)}: ${name}`);
  });
}

test('the stylesheets use no CSS newer than the app\'s web engine', () => {
  const features: Array<[RegExp, string]> = [
    [/color-mix\(/, 'color-mix()'],
    [/:has\(/, ':has()'],
    [/\d(?:dvh|svh|lvh|dvw|svw|lvw)\b/, 'dynamic viewport units'],
    [/@container\b|container-type\s*:/, 'container queries'],
    [/text-wrap\s*:\s*(?:balance|pretty)/, 'text-wrap'],
    [/@starting-style|transition-behavior\s*:/, 'entry transitions'],
    [/(?:^|[;{]\s*)(?:translate|rotate|scale)\s*:/m, 'individual transform properties'],
  ];
  const files = [...filesUnder(join(web, 'styles'), /\.css$/), ...filesUnder(join(web, 'pages'), /\.html$/)];
  assert.ok(files.length > 10);
  assert.deepEqual(uses(files, features), []);
  // The scan finds what it looks for.
  assert.equal(features[0]![0].test('a { background: color-mix(in srgb, red 12%, transparent); }'), true);
});

test('the scripts call nothing newer than the app\'s web engine', () => {
  const features: Array<[RegExp, string]> = [
    [/\.(?:toSorted|toReversed|toSpliced)\(/, 'copying array methods'],
    [/Promise\.withResolvers/, 'Promise.withResolvers'],
    [/(?:Object|Map)\.groupBy/, 'groupBy'],
    [/AbortSignal\.(?:timeout|any)/, 'AbortSignal.timeout / any'],
    [/Array\.fromAsync/, 'Array.fromAsync'],
    [/\.isWellFormed\(/, 'isWellFormed'],
    [/\.(?:union|intersection|symmetricDifference|isSubsetOf|isSupersetOf|isDisjointFrom)\(/, 'set methods'],
    [/\.(?:showPopover|hidePopover|togglePopover)\(/, 'popovers'],
    [/\.checkVisibility\(/, 'checkVisibility'],
  ];
  const files = filesUnder(join(web, 'src'), /\.ts$/);
  assert.ok(files.length > 100);
  assert.deepEqual(uses(files, features), []);
});
