// The import checker on small source trees: cycles between sub-folders of one feature are caught as
// well as upward imports and cycles between top folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkLayers } from '../../../web/check-layers.mjs';

function tree(files: Record<string, string>): string {
  const dir = mkdtempSync(path.join(tmpdir(), 'layers-'));
  for (const [file, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    writeFileSync(path.join(dir, file), text);
  }
  return dir;
}

const CASES: [string, Record<string, string>, RegExp | null][] = [
  ['sub-folders importing each other', {
    'rooms/setup.ts': '',
    'rooms/owner/modal.ts': "import type { Upload } from '../options/deps';\nexport const x = 1;",
    'rooms/options/deps.ts': 'export type Upload = string;',
    'rooms/options/tab.ts': "import { x } from '../owner/modal';",
  }, /import cycle between folders: rooms\/options → rooms\/owner/],
  ['a feature and its own sub-folder', {
    'rooms/setup.ts': "import './chat/row';",
    'rooms/rules.ts': 'export const p = 1;',
    'rooms/chat/row.ts': "import { p } from '../rules';",
  }, /import cycle between folders: rooms → rooms\/chat/],
  ['one direction only', {
    'rooms/setup.ts': "import './chat/row';",
    'rooms/chat/row.ts': "import { p } from './placeholder';",
    'rooms/chat/placeholder.ts': 'export const p = 1;',
  }, null],
  ['an upward import', {
    'util/a.ts': "import '../rooms/setup';",
    'rooms/setup.ts': '',
  }, /util\/a\.ts \(base\) imports rooms\/setup\.ts \(features\)/],
];

for (const [name, files, problem] of CASES) {
  test(`layers: ${name}`, () => {
    const dir = tree(files);
    try {
      const { problems } = checkLayers(dir);
      if (problem) assert.ok(problems.some((p: string) => problem.test(p)), problems.join('\n'));
      else assert.deepEqual(problems, []);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
