// The events the test chat server sends, read from its source: the first argument of every
// `emit(…)`, the event argument of its small sending helpers (`toUser(id, 'event', …)`), and the
// events it relays under the name it received them. A name built from a template is a pattern.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SERVER_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../server');

export interface SentEvents {
  names: Set<string>;
  /** Names built from templates, such as `gift-${kind}-received`. */
  patterns: RegExp[];
}

function serverSources(): string[] {
  const files = ['server.mjs', ...readdirSync(path.join(SERVER_DIR, 'features')).map((f) => `features/${f}`)];
  return files.filter((f) => f.endsWith('.mjs') && !f.endsWith('.test.mjs')).map((f) => readFileSync(path.join(SERVER_DIR, f), 'utf8'));
}

/** The text of the arguments of the call whose `(` is at `open`. */
export function callArguments(text: string, open: number): string[] {
  const args: string[] = [];
  let depth = 0;
  let start = open + 1;
  for (let i = open; i < text.length; i++) {
    const ch = text[i];
    if (ch === "'" || ch === '"' || ch === '`') {
      i = text.indexOf(ch, i + 1);
      if (i < 0) break;
    } else if (ch === '(' || ch === '[' || ch === '{') {
      depth++;
    } else if (ch === ')' || ch === ']' || ch === '}') {
      depth--;
      if (depth === 0) {
        args.push(text.slice(start, i).trim());
        return args;
      }
    } else if (ch === ',' && depth === 1) {
      args.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  return args;
}

/** The names an argument can evaluate to: its literals, without the ones it is only compared with. */
export function namesIn(argument: string): string[] {
  const chosen = argument.replace(/[!=]==?\s*(['"`])[^'"`]*\1/g, '');
  return [...chosen.matchAll(/'([^']*)'|"([^"]*)"|`([^`]*)`/g)].map((m) => m[1] ?? m[2] ?? m[3] ?? '');
}

/** Sending helpers: a function with an `event` parameter that emits it, with that parameter's index. */
function sendingHelpers(sources: string[]): Map<string, number> {
  const helpers = new Map<string, number>([['emit', 0]]);
  const definition = /(?:const|let)\s+(\w+)\s*=\s*(?:async\s*)?\(([^)]*)\)\s*=>|function\s+(\w+)\s*\(([^)]*)\)|^\s+(\w+)\(([^)]*)\)\s*\{/gm;
  for (const text of sources) {
    for (const m of text.matchAll(definition)) {
      const name = m[1] ?? m[3] ?? m[5] ?? '';
      const params = (m[2] ?? m[4] ?? m[6] ?? '').split(',').map((p) => p.trim().split(/[\s=]/)[0]);
      const at = params.indexOf('event');
      const body = text.slice(m.index, m.index + 600).split('\n').slice(0, 5).join('\n');
      if (at >= 0 && /\bemit\(event\b/.test(body)) helpers.set(name, at);
    }
  }
  return helpers;
}

export function scanSentEvents(): SentEvents {
  const sources = serverSources();
  const helpers = sendingHelpers(sources);
  const found = new Set<string>();
  for (const text of sources) {
    for (const [name, at] of helpers) {
      // `emit` is a socket's method; a helper is called by its own name (so not an array's `push`).
      const call = name === 'emit' ? /\bemit\(/g : new RegExp(`(?<![.\\w])${name}\\(`, 'g');
      for (const m of text.matchAll(call)) {
        const argument = callArguments(text, m.index + m[0].length - 1)[at];
        for (const event of argument ? namesIn(argument) : []) found.add(event);
      }
    }
    // Relays: a loop over event names whose handler emits the same name onward.
    if (/\bemit\(event\b/.test(text)) {
      for (const m of text.matchAll(/for \(const event of \[([^\]]*)\]\)/g)) for (const event of namesIn(m[1] ?? '')) found.add(event);
    }
  }
  const names = new Set([...found].filter((n) => !n.includes('${')));
  const patterns = [...found]
    .filter((n) => n.includes('${'))
    .map((n) => new RegExp(`^${n.split(/\$\{[^}]*\}/).map((part) => part.replace(/[.*+?^$()|[\]\\]/g, '\\$&')).join('[a-z_:-]+')}$`));
  return { names, patterns };
}
