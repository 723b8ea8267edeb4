// Saving an image and remote input through the real app's page bridge: the image comes from a
// server on 127.0.0.1 into the Downloads folder of the app's own HOME; the pointer moves on the
// test display.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { startApp } from './harness.mjs';

const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 3]);

function imageServer() {
  const server = createServer((req, res) => {
    if (req.url === '/pictures/cat.png?size=large') {
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(png);
    } else if (req.url === '/avatar') {
      res.writeHead(200, { 'Content-Type': 'image/jpeg; charset=binary' });
      res.end(png);
    } else {
      res.writeHead(404, 'Whatever The Server Says');
      res.end('missing');
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function pageOf(app) {
  const page = await app.page();
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
  page.invoke = (command, args) =>
    page.evaluate(`window.__VELMORIN__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`);
  return page;
}

const rejectedWith = (text) => (err) => {
  assert.equal(err.thrown, text);
  return true;
};

test('save_image_to_downloads stores the image in Downloads and rejects a 404 with its status text', async () => {
  const server = await imageServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  // An empty XDG_CONFIG_HOME leaves the folder to the app's fresh HOME.
  const app = await startApp({ env: { XDG_CONFIG_HOME: '' } });
  try {
    const page = await pageOf(app);
    const downloads = path.join(app.home, 'Downloads');
    const save = (url) => page.invoke('save_image_to_downloads', { url });

    const saved = await save(`${base}/pictures/cat.png?size=large`);
    assert.equal(saved, path.join(downloads, 'cat.png'));
    assert.deepEqual(readFileSync(saved), png);
    assert.equal(await save(`${base}/pictures/cat.png?size=large`), path.join(downloads, 'cat (1).png'));
    assert.equal(await save(`${base}/avatar`), path.join(downloads, 'avatar.jpg'));

    await assert.rejects(save(`${base}/gone.png`), rejectedWith('Download failed (404 Not Found)'));
    await assert.rejects(save('HTTPS://127.0.0.1/x.png'), rejectedWith('Unsupported image URL'));
    await assert.rejects(
      page.invoke('save_image_to_downloads', {}),
      rejectedWith('invalid args `url` for command `save_image_to_downloads`: command save_image_to_downloads missing required key url'),
    );
    assert.deepEqual(readdirSync(downloads).sort(), ['avatar.jpg', 'cat (1).png', 'cat.png']);
  } finally {
    await app.stop();
    server.close();
  }
});

test('inject_input_event moves the pointer of the display', async () => {
  const app = await startApp();
  try {
    const page = await pageOf(app);
    const pointer = () => {
      const out = execFileSync('xdotool', ['getmouselocation', '--shell'], { encoding: 'utf8' });
      return { x: Number(/^X=(\d+)/m.exec(out)[1]), y: Number(/^Y=(\d+)/m.exec(out)[1]) };
    };

    assert.equal(await page.invoke('accessibility_trusted', {}), true);
    for (const [x, y] of [[123, 234], [7, 9]]) {
      assert.equal(await page.invoke('inject_input_event', { event: { kind: 'move', x, y } }), null);
      assert.deepEqual(pointer(), { x, y });
    }
    assert.equal(await page.invoke('inject_input_event', { event: ['move', 40, 50, null, null, null] }), null);
    assert.deepEqual(pointer(), { x: 40, y: 50 });

    await assert.rejects(
      page.invoke('inject_input_event', { event: { kind: 'move', x: 1.5, y: 2 } }),
      rejectedWith('invalid args `event` for command `inject_input_event`: invalid type: floating point `1.5`, expected i32'),
    );
    assert.deepEqual(pointer(), { x: 40, y: 50 });
  } finally {
    await app.stop();
  }
});
