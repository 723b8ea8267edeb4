// Members of a room in the app's windows against the test server: each with a fake shell, a
// main window that hands the session on, and the room's pop-out; pages that report any script
// a hostile string manages to run.
import { seedUsers } from '../support/fixtures.mjs';

/** Records in `page.pwned` every tag a hostile string's script reports. */
export async function guard(page) {
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  return page;
}

/** A test user of the given level, added once. */
export function ensureUser(server, name, id, level) {
  seedUsers(server, [[name, id, { displayName: name, effectiveLevel: level }]]);
  return server.state.users.find((u) => u.id === id);
}

/** The member's shell (kept in `shells` to close), main window, and room pop-out (returned, with `.shell`). */
export async function enterRoom(FakeShell, browser, server, shells, name, code) {
  const user = server.state.users.find((u) => u.username === name);
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const session = { token: server.issueToken(user.id), user: server.publicUser(user) };
  const main = await shell.open('main', '/index.html', { session });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const room = await guard(await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`));
  await room.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  room.shell = shell;
  return room;
}

/** Types a line in the room's chat. */
export async function say(room, code, text) {
  await room.click(`#room-float-input-${code}`);
  await room.keyboard.type(text);
  await room.keyboard.press('Enter');
}
