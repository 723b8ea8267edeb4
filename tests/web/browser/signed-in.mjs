// A user's main window against the test server: a session seeded for the user, the home screen
// shown, and the window's socket connected.

/** A session for a user of the test server, by user name. */
export function sessionFor(server, name) {
  const user = server.state.users.find((u) => u.username === name);
  return { token: server.issueToken(name), user: server.publicUser(user) };
}

export async function signedInMain(server, shell, name) {
  const user = server.state.users.find((u) => u.username === name);
  const connects = () => server.log.filter((e) => e.kind === 'socket-connect' && e.userId === user.id).length;
  const before = connects();
  const main = await shell.open('main', '/index.html', { session: sessionFor(server, name) });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  await shell.waitFor(`${name}'s socket`, () => connects() > before);
  return main;
}
