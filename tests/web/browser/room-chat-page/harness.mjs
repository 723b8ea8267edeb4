// A page for the room chat in headless Chromium, served beside the test server: the page script
// is bundled from entry.ts and the style sheets come from the sources. Like the messages page it
// has no Content Security Policy on purpose, so an injected handler would run and a test sees it.
import { createServer } from 'node:http';
import path from 'node:path';
import { readdir, readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { bundleEntry } from '../page-bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repoDir = path.resolve(here, '../../../..');

const PAGE = `<!DOCTYPE html>
<html lang="en" data-theme="dark"><head><meta charset="utf-8"><title>Room chat</title>
<link rel="stylesheet" href="/css/views.css">
<link rel="stylesheet" href="/css/style.css">
</head><body>
<div class="room-float-modal" style="display:flex;flex-direction:column;height:100vh">
  <span id="room-float-unread-dot" style="display:none"></span>
  <div id="room-float-messages" class="room-float-messages"></div>
  <div id="room-float-reply-bar" class="room-float-reply-bar" style="display:none">
    <span>Replying to</span> <span id="room-float-reply-name"></span> <span id="room-float-reply-preview"></span>
  </div>
  <div id="room-float-whisper-bar" class="room-float-whisper-bar" style="display:none">
    <span>Whispering to</span> <span id="room-float-whisper-name"></span>
  </div>
  <div id="room-float-file-queue-bar" class="room-float-file-queue-bar" style="display:none"></div>
  <div id="room-float-input" class="room-float-input rt-editor is-empty" contenteditable="true" role="textbox" data-placeholder="Message…"></div>
</div>
<div id="notice-stack" class="notice-stack"></div>
<div id="image-lightbox" style="display:none"></div>
<script src="/room-chat.js"></script>
</body></html>`;

/** Starts the page's server on 127.0.0.1; `pageUrl(params)` is the page with its query. */
export async function startRoomChatPage() {
  const script = await bundleEntry(path.join(here, 'entry.ts'));
  const styles = {
    '/css/style.css': await readFile(path.join(repoDir, 'web/styles/style.css')),
    '/css/views.css': await readFile(path.join(repoDir, 'web/styles/views.css')),
  };
  // views.css pulls the parts in with @import, resolved against /css/.
  for (const name of await readdir(path.join(repoDir, 'web/styles/parts'))) {
    styles[`/css/parts/${name}`] = await readFile(path.join(repoDir, 'web/styles/parts', name));
  }
  const server = createServer((req, res) => {
    const { pathname } = new URL(req.url, 'http://127.0.0.1');
    const send = (type, body) => res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
    if (pathname === '/room-chat.html') return send('text/html; charset=utf-8', PAGE);
    if (pathname === '/room-chat.js') return send('text/javascript; charset=utf-8', script);
    if (styles[pathname]) return send('text/css; charset=utf-8', styles[pathname]);
    res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    pageUrl: (params) => `${url}/room-chat.html?${new URLSearchParams(params)}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
