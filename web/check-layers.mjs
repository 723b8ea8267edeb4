#!/usr/bin/env node
// Fails when a web client module imports from a layer above its own, reaches into another
// feature's internals, or takes part in an import cycle (between files, between top folders, or
// between folders at any depth, such as two sub-folders of one feature), and when a module outside
// `net/` reaches the library's socket instead of the socket port.
//
//   node web/check-layers.mjs [SRC_DIR]
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

/**
 * The layers, lowest first. A module imports from its own layer or below. Features are peers:
 * one may use another only through that feature's entry module (the file named here).
 */
export const LAYERS = [
  { layer: 'base', folders: ['util', 'markup', 'ui'] },
  { layer: 'platform', folders: ['shell', 'net', 'boot'] },
  { layer: 'services', folders: ['app', 'session', 'popout', 'chrome', 'messages', 'friends', 'tiers', 'e2e', 'composer', 'emoji', 'notifications'] },
  {
    layer: 'features',
    folders: ['home', 'dms', 'rooms', 'voice', 'signin', 'update', 'theme', 'wallet', 'admin', 'settings', 'games', 'dmcall', 'profile', 'roles', 'members', 'music', 'remote', 'usermenu', 'shop', 'gifts', 'karaoke'],
    entries: {
      home: 'home/home.ts', dms: 'dms/dms.ts', rooms: 'rooms/setup.ts', signin: 'signin/signin.ts',
      voice: 'voice/voice.ts', update: 'update/update-gate.ts', theme: 'theme/theme-state.ts',
      wallet: 'wallet/wallet.ts', admin: 'admin/admin.ts', settings: 'settings/settings.ts',
      games: 'games/games.ts', dmcall: 'dmcall/dmcall.ts', profile: 'profile/profile.ts',
      roles: 'roles/roles.ts', members: 'members/members.ts', music: 'music/music.ts', remote: 'remote/remote.ts', usermenu: 'usermenu/usermenu.ts', shop: 'shop/shop.ts', gifts: 'gifts/gifts.ts', karaoke: 'karaoke/karaoke.ts',
    },
  },
  { layer: 'entries', folders: ['entries'] },
];

const IMPORT = /(?:^|[\s;])(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\s+from\s+)?['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g;

function listModules(dir, root = dir, out = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) listModules(full, root, out);
    else if (entry.name.endsWith('.ts')) out.push(path.relative(root, full).split(path.sep).join('/'));
  }
  return out.sort();
}

/** Relative imports of one module, as module paths under the source folder. */
function importsOf(srcDir, file, known) {
  const text = readFileSync(path.join(srcDir, file), 'utf8');
  const found = new Set();
  for (const match of text.matchAll(IMPORT)) {
    const specifier = match[1] ?? match[2];
    if (!specifier.startsWith('.')) continue;
    const base = path.posix.normalize(path.posix.join(path.posix.dirname(file), specifier));
    const target = [base, `${base}.ts`, `${base}/index.ts`].find((candidate) => known.has(candidate));
    if (target) found.add(target);
  }
  return [...found];
}

/** Strongly connected components with more than one member (or a self-loop), by Tarjan. */
function cycles(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (node) => {
    index.set(node, counter);
    low.set(node, counter++);
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node), index.get(next)));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const members = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      members.push(member);
    } while (member !== node);
    if (members.length > 1 || (graph.get(node) ?? []).includes(node)) found.push(members.sort());
  };
  for (const node of [...graph.keys()].sort()) if (!index.has(node)) visit(node);
  return found;
}

/**
 * Ways of reaching the library's socket itself rather than the socket port. Only `net/` holds the
 * socket; features send, ask and listen through the port.
 */
const RAW_SOCKET = [
  [/\bliveSocket\b/, 'reads the connection\'s live socket'],
  [/\brealtime\??\.socket\b|Pick<RealtimeClient,[^>]*'socket'/, 'reads the realtime client\'s socket'],
  [/\.onSocket\(/, 'takes each new socket'],
  [/import\s+(?:type\s+)?\{[^}]*\b(?:RealtimeSocket|LibrarySocket|emitAck)\b[^}]*\}\s+from\s+'[^']*\/net\/(?:socket-types|emit-ack)'/, 'uses the socket type or the acknowledgement helper of the transport'],
];

/** Modules that still reach the socket itself, each with why. */
export const RAW_SOCKET_ALLOWED = {};

/** Modules outside `net/` that reach the socket itself and are not allowed to. */
export function checkSocketAccess(srcDir, allowed = RAW_SOCKET_ALLOWED) {
  const problems = [];
  const offending = new Set();
  for (const file of listModules(srcDir)) {
    if (file.startsWith('net/')) continue;
    const lines = readFileSync(path.join(srcDir, file), 'utf8').split('\n');
    lines.forEach((line, i) => {
      for (const [pattern, what] of RAW_SOCKET) {
        if (!pattern.test(line)) continue;
        offending.add(file);
        if (!(file in allowed)) problems.push(`${file}:${i + 1} ${what}: use the socket port (net/socket-port.ts)`);
      }
    });
  }
  for (const file of Object.keys(allowed)) {
    if (!offending.has(file)) problems.push(`${file} no longer reaches the socket itself: take it off the allow-list in web/check-layers.mjs`);
  }
  return problems;
}

export function checkLayers(srcDir) {
  const modules = listModules(srcDir);
  const known = new Set(modules);
  const rank = new Map();
  const entryOf = new Map();
  LAYERS.forEach((layer, i) => {
    for (const folder of layer.folders) rank.set(folder, { i, name: layer.layer });
    for (const [folder, entry] of Object.entries(layer.entries ?? {})) entryOf.set(folder, entry);
  });
  const folderOf = (file) => (file.includes('/') ? file.slice(0, file.indexOf('/')) : '');
  const problems = [];
  const fileGraph = new Map();
  const folderGraph = new Map();
  const dirGraph = new Map();

  for (const file of modules) {
    const from = folderOf(file);
    const fromLayer = rank.get(from);
    if (!fromLayer) {
      if (from !== '') problems.push(`${file}: folder "${from}" is in no layer (add it to the table in web/check-layers.mjs)`);
      continue;
    }
    const targets = importsOf(srcDir, file, known);
    fileGraph.set(file, targets);
    for (const target of targets) {
      const fromDir = path.posix.dirname(file);
      const toDir = path.posix.dirname(target);
      if (toDir !== fromDir) {
        if (!dirGraph.has(fromDir)) dirGraph.set(fromDir, new Set());
        dirGraph.get(fromDir).add(toDir);
      }
      const to = folderOf(target);
      const toLayer = rank.get(to);
      if (!toLayer) continue;
      if (to !== from) {
        if (!folderGraph.has(from)) folderGraph.set(from, new Set());
        folderGraph.get(from).add(to);
      }
      if (toLayer.i > fromLayer.i) {
        problems.push(`${file} (${fromLayer.name}) imports ${target} (${toLayer.name}): a layer may only use its own or lower layers`);
      } else if (to !== from && toLayer.name === 'features' && fromLayer.name === 'features' && entryOf.get(to) !== target) {
        problems.push(`${file} imports ${target}: another feature is used only through its entry ${entryOf.get(to)}`);
      }
    }
  }
  for (const members of cycles(fileGraph)) problems.push(`import cycle between files: ${members.join(' → ')}`);
  const folders = new Map([...folderGraph].map(([folder, set]) => [folder, [...set]]));
  for (const members of cycles(folders)) problems.push(`import cycle between folders: ${members.join(' → ')}`);
  const dirs = new Map([...dirGraph].map(([dir, set]) => [dir, [...set]]));
  for (const members of cycles(dirs)) {
    // A cycle of top folders is reported once, above.
    if (members.some((dir) => dir.includes('/'))) problems.push(`import cycle between folders: ${members.join(' → ')}`);
  }
  return { modules: modules.length, problems };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const srcDir = process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), 'src');
  const { modules, problems } = checkLayers(srcDir);
  problems.push(...checkSocketAccess(srcDir));
  if (problems.length) {
    console.error(`layers: ${problems.length} problem(s) in ${modules} modules:`);
    for (const problem of problems) console.error(`  ${problem}`);
    process.exit(1);
  }
  console.log(`layers: ${modules} modules, no upward import, no cycle, no socket reached past the port`);
}
