// Counts the server events whose payload is still untyped: `unknown` itself, or a record whose
// every field is `unknown` (a ServerRecord the handler checks by hand). Run: node web/count-untyped-events.mjs [--list]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const here = path.dirname(fileURLToPath(import.meta.url));
const config = ts.getParsedCommandLineOfConfigFile(path.join(here, 'tsconfig.json'), {}, { ...ts.sys, onUnRecoverableConfigFileDiagnostic: () => {} });
const index = path.join(here, 'src/net/socket-events.ts');
const program = ts.createProgram([index], config.options);
const checker = program.getTypeChecker();
const source = program.getSourceFile(index);

let events;
ts.forEachChild(source, (node) => {
  if (ts.isInterfaceDeclaration(node) && node.name.text === 'ServerEvents') events = checker.getTypeAtLocation(node.name);
});
if (!events) throw new Error('no ServerEvents in socket-events.ts');

function untyped(type) {
  if (type.flags & ts.TypeFlags.Unknown || type.flags & ts.TypeFlags.Any) return true;
  const parts = type.isUnion() ? type.types : [type];
  const objects = parts.filter((part) => !(part.flags & (ts.TypeFlags.Null | ts.TypeFlags.Undefined)));
  if (objects.length !== 1 || !(objects[0].flags & ts.TypeFlags.Object)) return false;
  const props = checker.getPropertiesOfType(objects[0]);
  return props.length > 0 && props.every((prop) => untyped(checker.getTypeOfSymbol(prop)));
}

const names = checker.getPropertiesOfType(events);
const left = names.filter((prop) => untyped(checker.getTypeOfSymbol(prop))).map((prop) => prop.name);
if (process.argv.includes('--list')) for (const name of left.sort()) console.log(name);
console.log(`${left.length} of ${names.length} server events untyped`);
