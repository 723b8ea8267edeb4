// A signed-in DM pop-out of the real client (a fake shell, the test server, headless Chromium),
// at the pop-out's size, with every style sheet and font the window loads; and the page's work
// split into script, style and layout, as Chromium counts them.
import { distDir, launchBrowser } from '../../tests/web/browser/browser.mjs';
import { FakeShell } from '../../tests/web/browser/fake-shell.mjs';
import { startTestServer } from '../../tests/server/server.mjs';

/** The DM pop-out's default size (web/src/popout/kinds.ts). */
const DM_SIZE = { width: 380, height: 560 };

/**
 * Opens the main window of user "demo" and the pop-out of its DM with "nina" (id 10), with
 * `history` messages seeded. `init` runs in both pages before their scripts.
 */
export async function openDmPopout({ history = 2, init } = {}) {
  const server = await startTestServer({ distDir, demo: true });
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  const browser = await launchBrowser();
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  if (init) await shell.context.addInitScript(init);
  const close = async () => {
    await shell.close();
    await browser.close();
    await server.close();
  };
  try {
    const demo = server.state.users.find((u) => u.username === 'demo');
    const session = { token: server.issueToken('demo'), user: server.publicUser(demo) };
    const room = server.createDm(1, 10, { code: 'bench' });
    // The DM is known to the main window, so that it counts what it does not show.
    server.seedDmMessages(room.code, history);
    const main = await shell.open('main', '/index.html', { session });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    const dm = await shell.open('dm-bench', `/index.html?popout=dm&code=${room.code}`);
    await dm.setViewportSize(DM_SIZE);
    await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', room.code);
    // The window's fonts are loaded before anything is measured, as they are once a window has been used.
    await dm.evaluate(() => document.fonts.ready);
    return { server, browser, shell, main, dm, code: room.code, listId: `dm-float-messages-${room.code}`, close };
  } catch (err) {
    await close();
    throw err;
  }
}

/**
 * The page's main-thread work between two calls of `take()`, in ms of the thread's CPU time (so
 * that other programs on a busy machine count less): `script` (JavaScript, DOM building and HTML
 * parsing included), `style` (style recalculation) and `layout`.
 */
export async function workMeter(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const read = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const value = (name) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
    return { script: value('ScriptDuration'), style: value('RecalcStyleDuration'), layout: value('LayoutDuration') };
  };
  let last = await read();
  return {
    cdp,
    /** The work since the previous call. */
    async take() {
      const now = await read();
      const spent = { script: now.script - last.script, style: now.style - last.style, layout: now.layout - last.layout };
      last = now;
      return spent;
    },
  };
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
/** Messages of every kind of markup, attachments included; the benchmarks cycle through them. */
export const MIXED_TEXTS = [
  'hey, are you around later? thinking of starting the stream at nine',
  '**big news**: the *new* map is out, ~~no more~~ waiting',
  'check [the patch notes](https://example.test/notes/4.3) and https://example.test/changelog.',
  '@nina did you see this? :joy: =)) :thinking:',
  '[color=#e67e22]orange[/color] [b]bold[/b] [size=l]big[/size] [font=vibes]fancy[/font] [u]under[/u]',
  '```js\nconst answer = await fetch("/api").then((r) => r.json());\nconsole.log(answer);\n```',
  '# Plan\n- warm up\n- ranked games\n- 1. coffee\n> don\'t forget the snacks',
  '||the ending is a twist|| no more spoilers from me',
  '/uploads/2024/05/screenshot.png',
  '[file:clip-final.mp4](/uploads/2024/05/clip-final.mp4|14.2 MB)',
  '[file:notes.pdf](/uploads/2024/05/notes.pdf|220.4 KB)',
  '😀😀👍',
  '_waves at everyone_',
  'a longer message that wraps over a few lines in the bubble, with a `code span`, some **strong text** and an email-ish a@b that is no mention, ending with a link https://example.test/a/b?c=d',
  '![cat](https://example.test/cat.jpg) look at this one',
];
