// The property names of an exported TypeScript type, read by the compiler itself, so an
// interface assembled from parts or mapped from a table is listed as the type checker sees it.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../web');

// The compiler is the web client's own pinned dependency.
const ts: typeof import('typescript') = createRequire(path.join(WEB_DIR, 'package.json'))('typescript');

/** The names of the properties of each of `typeNames`, exported from `file` (relative to web/). */
export function exportedTypeKeys(file: string, typeNames: string[]): Map<string, string[]> {
  const fullPath = path.join(WEB_DIR, file);
  const program = ts.createProgram([fullPath], {
    noEmit: true, strict: true, skipLibCheck: true, target: ts.ScriptTarget.ES2022, lib: ['lib.es2022.d.ts', 'lib.dom.d.ts'],
  });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(fullPath);
  const module = source && checker.getSymbolAtLocation(source);
  if (!module) throw new Error(`${file} is not a module`);
  const exported = checker.getExportsOfModule(module);
  const keys = new Map<string, string[]>();
  for (const name of typeNames) {
    const symbol = exported.find((s) => s.name === name);
    if (!symbol) throw new Error(`${file} exports no type ${name}`);
    const target = symbol.flags & ts.SymbolFlags.Alias ? checker.getAliasedSymbol(symbol) : symbol;
    keys.set(name, checker.getPropertiesOfType(checker.getDeclaredTypeOfSymbol(target)).map((p) => p.getName()));
  }
  return keys;
}
