// Records the browser tests put in the test server's state: rooms and users, each file with
// its own ids so that files sharing a server never collide.

/**
 * An `addRoom(extra)` for one test file: each call adds a public room with the next id from
 * `firstId`. `named(id)` gives what differs between files (code, name, creator, members);
 * `extra` what one test needs on top. `server()` is read at call time, once the server is up.
 */
export function roomMaker(server, firstId, named) {
  let nextId = firstId;
  return (extra = {}) => {
    const id = nextId++;
    const room = { id, topic: '', is_dm: false, is_private: false, ...named(id), ...extra };
    server().state.rooms.push(room);
    return room;
  };
}

const capitalised = (name) => name[0].toUpperCase() + name.slice(1);

/**
 * Adds each `[name, id, fields]` user unless a user with that id is there already: online,
 * password "x", display name capitalised, no roles; `fields` changes what a file needs.
 */
export function seedUsers(server, people) {
  for (const [name, id, fields = {}] of people) {
    if (server.state.users.some((u) => u.id === id)) continue;
    server.state.users.push({ id, username: name, displayName: capitalised(name), password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [], ...fields });
  }
}
