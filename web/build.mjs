#!/usr/bin/env node
// Builds the web client into an output folder (default <repo>/dist, or --outdir DIR) that the
// native build embeds. The folder is wiped first so that no stale document is ever embedded.
//
//   VELMORIN_DEFAULT_SERVER_URL=https://chat.velmorin.app node web/build.mjs [--outdir DIR] [--test-hooks]
//
// The server URL is required and becomes the page's built-in fallback server; the native build
// passes the same value that the shell answers for `default_server_url`. --test-hooks makes a test
// build, whose pages put on `window` the objects the browser tests and benchmarks read; without it
// that code is left out of the bundles altogether.
import { createHash } from 'node:crypto';
import { build } from 'esbuild';
import { cp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { imageInputMetadata, withModelMetadata } from './tflite-metadata.mjs';

const webDir = path.dirname(fileURLToPath(import.meta.url));
const repoDir = path.dirname(webDir);
const modules = path.join(webDir, 'node_modules');

/** Scripts under js/, each one bundle from src/entries/<name>.ts. */
const scriptEntries = [
  'dm-call', 'e2e', 'music-playlists', 'theme', 'theme-init',
  'status-theme-switcher', 'dark-theme-policy', 'password-toggle',
];

/**
 * The application script, js/native.js, a module: what it imports on demand (the features past
 * the sign-in card) and the code both parts share become scripts of their own beside it.
 */
const applicationEntry = 'native';

/** Style sheets under css/, each from styles/<name>.css. */
const styleEntries = ['style', 'views', 'native', 'voice', 'music', 'webfonts', 'emoji'];

/**
 * Every text size of the sheets follows the Font Size choice: a size in px becomes that size times
 * `--fs-mul` (1 unless the user chose another), so no rule can forget it.
 */
const textFollowsFontSize = {
  name: 'text-follows-font-size',
  setup(builder) {
    builder.onLoad({ filter: /\.css$/ }, async (args) => ({
      contents: (await readFile(args.path, 'utf8')).replace(/font-size:\s*(\d*\.?\d+)px/g, 'font-size: calc($1px * var(--fs-mul))'),
      loader: 'css',
    }));
  },
};

/** fonts/<name> ← file inside node_modules. */
/**
 * The call's background blur, served from the app's own pages: the vision library's module, the
 * WebAssembly builds it picks between (with and without SIMD), and the selfie segmentation model.
 */
const vision = {
  'vision/vision_bundle.mjs': '@mediapipe/tasks-vision/vision_bundle.mjs',
  'vision/wasm/vision_wasm_internal.js': '@mediapipe/tasks-vision/wasm/vision_wasm_internal.js',
  'vision/wasm/vision_wasm_internal.wasm': '@mediapipe/tasks-vision/wasm/vision_wasm_internal.wasm',
  'vision/wasm/vision_wasm_nosimd_internal.js': '@mediapipe/tasks-vision/wasm/vision_wasm_nosimd_internal.js',
  'vision/wasm/vision_wasm_nosimd_internal.wasm': '@mediapipe/tasks-vision/wasm/vision_wasm_nosimd_internal.wasm',
};

/** The selfie segmentation model, given the input metadata the library's segmenter needs (pixels scaled to 0-1). */
async function writeSegmentationModel() {
  const model = await readFile(path.join(modules, '@mediapipe/selfie_segmentation/selfie_segmentation.tflite'));
  const metadata = imageInputMetadata({ name: 'selfie segmentation', mean: [0], std: [255] });
  await mkdir(path.join(outdir, 'vision'), { recursive: true });
  await writeFile(path.join(outdir, 'vision/selfie_segmentation.tflite'), withModelMetadata(model, metadata));
}

const fonts = {
  'GreatVibes-Regular.ttf': '@expo-google-fonts/great-vibes/400Regular/GreatVibes_400Regular.ttf',
  // Priestacy, Rustic Roadway and Segoe Print are not freely licensed and no npm package ships
  // them. Freely licensed fonts of a similar style stand in under the file names the pages use
  // (browsers detect the font format from the data, not from the extension):
  //   Priestacy.otf     ← Dancing Script (SIL Open Font License)
  //   RusticRoadway.otf ← Permanent Marker (Apache License 2.0)
  //   segoepr.ttf       ← Patrick Hand (SIL Open Font License)
  'Priestacy.otf': '@expo-google-fonts/dancing-script/400Regular/DancingScript_400Regular.ttf',
  'RusticRoadway.otf': '@expo-google-fonts/permanent-marker/400Regular/PermanentMarker_400Regular.ttf',
  'segoepr.ttf': '@expo-google-fonts/patrick-hand/400Regular/PatrickHand_400Regular.ttf',
  'TwemojiCountryFlags.woff2': 'country-flag-emoji-polyfill/dist/TwemojiCountryFlags.woff2',
  // The interface fonts are packaged rather than fetched from a font service, so that the pages
  // make no third-party request; css/webfonts.css declares them.
  ...Object.fromEntries([400, 500, 600, 700].map((w) => [
    `inter-latin-${w}-normal.woff2`, `@fontsource/inter/files/inter-latin-${w}-normal.woff2`,
  ])),
  'share-tech-mono-latin-400-normal.woff2': '@fontsource/share-tech-mono/files/share-tech-mono-latin-400-normal.woff2',
};

function fail(message) {
  console.error(`web build: ${message}`);
  process.exit(1);
}

function parseArgs(argv) {
  let outdir = path.join(repoDir, 'dist');
  let testHooks = false;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--test-hooks') {
      testHooks = true;
    } else if (arg === '--outdir') {
      if (!argv[i + 1]) fail('--outdir needs a folder');
      outdir = argv[++i];
    } else if (arg.startsWith('--outdir=')) {
      outdir = arg.slice('--outdir='.length);
    } else {
      fail(`unknown argument ${arg} (usage: node build.mjs [--outdir DIR] [--test-hooks])`);
    }
  }
  outdir = path.resolve(outdir);
  // The folder is wiped: never let a wrong argument take the sources with it.
  if (!path.relative(outdir, webDir).startsWith('..') || outdir === path.parse(outdir).root) {
    fail(`refusing to wipe ${outdir}: it holds the web sources`);
  }
  return { outdir, testHooks };
}

function serverUrlFromEnv() {
  const value = process.env.VELMORIN_DEFAULT_SERVER_URL;
  const example = 'for example VELMORIN_DEFAULT_SERVER_URL=https://chat.velmorin.app';
  if (!value) fail(`VELMORIN_DEFAULT_SERVER_URL is not set; it names the built-in chat server, ${example}`);
  let url;
  try { url = new URL(value); } catch { url = null; }
  // Plain http only for a server on this machine (development), so tokens never travel in the clear.
  const loopback = url?.protocol === 'http:' && ['127.0.0.1', 'localhost'].includes(url.hostname);
  if (!url || (url.protocol !== 'https:' && !loopback) || url.origin !== value) {
    fail(`VELMORIN_DEFAULT_SERVER_URL must be an https origin (or http on 127.0.0.1 or localhost) without path or trailing slash, ${example} (got "${value}")`);
  }
  return value;
}

const { outdir, testHooks } = parseArgs(process.argv.slice(2));
const builtInServerUrl = serverUrlFromEnv();

await rm(outdir, { recursive: true, force: true });
await mkdir(outdir, { recursive: true });

const copy = (from, to) => cp(from, path.join(outdir, to), { recursive: true });
const define = {
  __VELMORIN_BUILT_IN_SERVER_URL__: JSON.stringify(builtInServerUrl),
  // A constant, so that the bundler drops every `if (__VELMORIN_TEST_HOOKS__)` branch of a production build.
  __VELMORIN_TEST_HOOKS__: JSON.stringify(testHooks),
};

// Each page carries a Content Security Policy: scripts only from the app itself (and the page's
// own inline scripts, by digest), so an injected script never runs. The chat server is reached
// over https/wss, or plain http/ws on this machine for development and tests: by 127.0.0.1 or
// localhost only, since a policy cannot name an IPv6 literal; the server switch accepts the same.
const LOOPBACK = 'http://127.0.0.1:* http://localhost:*';
const POLICIES = {
  app: [
    "default-src 'self'",
    // WebAssembly (the call's blur) compiles under 'wasm-unsafe-eval'; script eval stays off.
    "script-src 'self' 'wasm-unsafe-eval' %INLINE%",
    "style-src 'self' 'unsafe-inline'",
    `img-src 'self' data: blob: https: ${LOOPBACK}`,
    // Chat fonts may come from the chat server.
    `font-src 'self' data: https: ${LOOPBACK}`,
    // blob: the page's own pictures (a decrypted DM image), read back to save or copy them.
    `connect-src 'self' blob: https: wss: ${LOOPBACK} ws://127.0.0.1:* ws://localhost:*`,
    `media-src 'self' data: blob: https: ${LOOPBACK}`,
    // 'self': the player host's page, in its sandboxed frame.
    `frame-src 'self' https: ${LOOPBACK}`,
    "worker-src 'self' blob:",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ],
  // The player host, in a sandboxed frame: its own inline script and the players' interfaces, from
  // the two sites (or a local server's stand-ins), and their players' frames; nothing else.
  player: [
    "default-src 'none'",
    `script-src %INLINE% https://www.youtube.com https://w.soundcloud.com ${LOOPBACK}`,
    "style-src 'unsafe-inline'",
    `frame-src https://www.youtube.com https://www.youtube-nocookie.com https://w.soundcloud.com ${LOOPBACK}`,
    "img-src data: https://i.ytimg.com https://i1.sndcdn.com",
    "base-uri 'none'",
    "form-action 'none'",
  ],
  toast: [
    "default-src 'none'",
    'script-src %INLINE%',
    "style-src 'self' 'unsafe-inline'",
    `img-src 'self' data: https: ${LOOPBACK}`,
    "font-src 'self'",
    "base-uri 'none'",
    "form-action 'none'",
  ],
};

function withPolicy(html, kind) {
  const digests = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(
    ([, body]) => `'sha256-${createHash('sha256').update(body, 'utf8').digest('base64')}'`);
  const policy = POLICIES[kind].join('; ').replace('%INLINE%', digests.join(' ')).replace(/ +;/g, ';');
  // Right after the charset declaration, before anything the policy governs.
  const anchor = /<meta charset="?[\w-]+"?>/i.test(html) ? /<meta charset="?[\w-]+"?>/i : /<head>/i;
  if (!anchor.test(html)) throw new Error(`the ${kind} page has no <head>`);
  return html.replace(anchor, (found) => `${found}\n<meta http-equiv="Content-Security-Policy" content="${policy}">`);
}

/**
 * The page, with the scripts the application script imports named ahead of it, so that they load
 * beside it rather than after it.
 */
async function writeAppPage(applicationScript) {
  const page = await readFile(path.join(webDir, 'pages/index.html'), 'utf8');
  const tag = `<script src="js/${applicationEntry}.js" type="module"></script>`;
  if (!page.includes(tag)) throw new Error(`pages/index.html lacks ${tag}`);
  const shared = applicationScript.imports.filter((entry) => entry.kind === 'import-statement').map((entry) => entry.path);
  const preloads = shared.map((file) => `<link rel="modulepreload" href="${path.relative(outdir, file)}">\n`).join('');
  await writeFile(path.join(outdir, 'index.html'), withPolicy(page.replace(tag, () => preloads + tag), 'app'));
}

// The toast page and the player host stand alone: each one's small script is inlined rather than
// shipped as a document.
async function writeInlinePage(name, kind) {
  const result = await build({
    entryPoints: [path.join(webDir, `src/entries/${name}.ts`)],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2020',
    charset: 'utf8',
    minify: true,
    define,
    logLevel: 'warning',
  });
  const script = result.outputFiles[0].text.trim();
  if (/<\/script/i.test(script)) throw new Error(`${name} script contains "</script"`);
  const page = await readFile(path.join(webDir, `pages/${name}.html`), 'utf8');
  const marker = `<!-- ${name}-script -->`;
  if (!page.includes(marker)) throw new Error(`pages/${name}.html lacks its ${marker} marker`);
  const filled = page.replace(marker, () => `<script>${script}</script>`);
  await writeFile(path.join(outdir, `${name}.html`), withPolicy(filled, kind));
}

// Plain ASCII output: the engine keeps an ASCII script as one-byte text, half the memory, and
// reads it without decoding.
const scriptOptions = {
  outdir,
  bundle: true,
  target: 'es2020',
  charset: 'ascii',
  minifyWhitespace: true,
  minifySyntax: true,
  define,
  logLevel: 'warning',
};

await Promise.all([
  build({
    ...scriptOptions,
    entryPoints: scriptEntries.map((name) => ({ in: path.join(webDir, 'src/entries', `${name}.ts`), out: `js/${name}` })),
    format: 'iife',
  }),
  build({
    ...scriptOptions,
    entryPoints: [{ in: path.join(webDir, 'src/entries', `${applicationEntry}.ts`), out: `js/${applicationEntry}` }],
    format: 'esm',
    splitting: true,
    chunkNames: 'js/[name]-[hash]',
    metafile: true,
  }).then(({ metafile }) => writeAppPage(metafile.outputs[path.relative(process.cwd(), path.join(outdir, `js/${applicationEntry}.js`))])),
  build({
    entryPoints: styleEntries.map((name) => ({ in: path.join(webDir, 'styles', `${name}.css`), out: `css/${name}` })),
    outdir,
    // Each sheet pulls in its parts (styles/parts/*.css) with @import. Fonts and images are copied
    // as they are, so their url() references stay relative.
    bundle: true,
    external: ['../fonts/*', '../images/*'],
    plugins: [textFollowsFontSize],
    charset: 'utf8',
    minify: true,
    logLevel: 'warning',
  }).then((result) => {
    // A sheet the engine would partly drop (a broken @import line) is a failed build, not a warning.
    if (result.warnings.length) throw new Error(`the style sheets have ${result.warnings.length} warning(s)`);
  }),
  writeInlinePage('toast', 'toast'),
  writeInlinePage('player-host', 'player'),
  copy(path.join(modules, 'socket.io-client/dist/socket.io.min.js'), 'js/socket.io.min.js'),
  ...Object.entries(vision).map(([to, from]) => copy(path.join(modules, from), to)),
  writeSegmentationModel(),
  copy(path.join(webDir, 'assets/images'), 'images'),
  ...Object.entries(fonts).map(([name, from]) => copy(path.join(modules, from), `fonts/${name}`)),
]).catch((err) => fail(err.message));
