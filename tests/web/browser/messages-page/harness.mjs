// A page for the message modules in headless Chromium: the page script is bundled from
// entry.ts, the style sheets come from the sources, and test images are made on request. The
// page has no Content Security Policy on purpose: an injected handler would run there, so a
// test sees it.
import { createServer } from 'node:http';
import path from 'node:path';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { bundleEntry } from '../page-bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repoDir = path.resolve(here, '../../../..');

const PAGE = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Messages</title>
<link rel="stylesheet" href="/css/views.css">
<link rel="stylesheet" href="/css/style.css">
</head><body>
<div id="view"></div>
<div id="notice-stack" class="notice-stack"></div>
<script src="/messages.js"></script>
</body></html>`;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** An RGB PNG of the given size, each pixel's colour from `colourAt(x, y)`. */
function png(width, height, colourAt) {
  const rows = Array.from({ length: height }, (_, y) => {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set(colourAt(x, y), 1 + x * 3);
    return row;
  });
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A solid-colour RGB PNG of the given size. */
export function solidPng(width, height, colour = [40, 120, 200]) {
  return png(width, height, () => colour);
}

/** The colours of `cornersPng`: its body, and its top left, middle and bottom right squares. */
export const CORNERS = { body: [40, 120, 200], topLeft: [255, 255, 255], middle: [0, 200, 0], bottomRight: [255, 0, 0] };

/** A picture whose top left, middle and bottom right 20 px squares are marked, so each shows on screen. */
function cornersPng(width, height) {
  const [midX, midY] = [width / 2 - 10, height / 2 - 10];
  return png(width, height, (x, y) => {
    if (x < 20 && y < 20) return CORNERS.topLeft;
    if (x >= width - 20 && y >= height - 20) return CORNERS.bottomRight;
    if (x >= midX && x < midX + 20 && y >= midY && y < midY + 20) return CORNERS.middle;
    return CORNERS.body;
  });
}

/**
 * Starts the page's server on 127.0.0.1. `/img/W x H.png` (written "/img/3001x2000.png") is a
 * PNG of that size, `/img/corners-W x H.png` one with its corners marked (`CORNERS`); `requests`
 * lists every path asked for.
 */
export async function startMessagesPage() {
  const script = await bundleEntry(path.join(here, 'entry.ts'));
  const styles = {
    '/css/style.css': await readFile(path.join(repoDir, 'web/styles/style.css')),
    '/css/views.css': await readFile(path.join(repoDir, 'web/styles/views.css')),
    // views.css pulls the parts in with @import, resolved against /css/.
    '/css/parts/messages.css': await readFile(path.join(repoDir, 'web/styles/parts/messages.css')),
    '/css/parts/dm.css': await readFile(path.join(repoDir, 'web/styles/parts/dm.css')),
  };
  const images = new Map();
  const requests = [];
  const server = createServer((req, res) => {
    const { pathname } = new URL(req.url, 'http://127.0.0.1');
    requests.push(pathname);
    const send = (type, body) => res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
    if (pathname === '/messages.html') return send('text/html; charset=utf-8', PAGE);
    if (pathname === '/messages.js') return send('text/javascript; charset=utf-8', script);
    if (styles[pathname]) return send('text/css; charset=utf-8', styles[pathname]);
    const size = /^\/img\/(corners-)?(\d{1,4})x(\d{1,4})\.png$/.exec(pathname);
    if (size) {
      if (!images.has(pathname)) images.set(pathname, (size[1] ? cornersPng : solidPng)(Number(size[2]), Number(size[3])));
      return send('image/png', images.get(pathname));
    }
    res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    pageUrl: `${url}/messages.html`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
