// Test pages of the browser tests bundle their page script from a TypeScript entry, as the
// client's build does.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const { build } = await import(path.join(repoDir, 'web/node_modules/esbuild/lib/main.js'));

/** The entry and everything it imports as one classic script. */
export async function bundleEntry(entryPath) {
  const result = await build({
    entryPoints: [entryPath],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2020',
    charset: 'utf8',
    logLevel: 'warning',
  });
  return result.outputFiles[0].text;
}
