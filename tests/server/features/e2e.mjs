// End-to-end keys: each user's public key and wrapped key backup, kept as the clients send them (the
// server never sees a private key or a text in the clear), and the four request/reply pairs.
// A replaced backup is announced to the user's other sockets with "e2e-key-sync".
//
// Scripting through `state.e2e`: `backupScripts` (the answers of the next backup requests, in order:
// 'silent', or { delayMs, payload } where a payload, such as { error: '…' }, is answered in place of
// the stored backup), `publishScripts` (the same for publishing), `storeScripts` (the same for
// storing a backup: 'silent' and a payload, such as { error: '…' }, store nothing) and `keyScripts`
// (asks for a public key: { userId, silent } or { userId, delayMs }; an ask takes the first script
// naming the user it asks about, or naming none).
export default function e2e({ state }) {
  state.e2e = { publicKeys: new Map(), backups: new Map(), backupScripts: [], publishScripts: [], storeScripts: [], keyScripts: [] };
  let io = null;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);
  const isText = (value) => typeof value === 'string' && value !== '';
  const isPublicJwk = (jwk) => !!jwk && typeof jwk === 'object' && jwk.kty === 'EC' && jwk.crv === 'P-256' && isText(jwk.x) && isText(jwk.y) && !('d' in jwk);

  /** Answers now, later or never, as the next script says; `run` gets the script's payload, if any. */
  const answer = (scripts, run) => {
    const script = scripts.shift();
    if (script === 'silent') return;
    const go = () => run(script && 'payload' in script ? script.payload : undefined);
    if (script?.delayMs) setTimeout(go, script.delayMs);
    else go();
  };

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    socket.on('get-encrypted-key', () => {
      answer(state.e2e.backupScripts, (scripted) => socket.emit('encrypted-key-result', scripted !== undefined ? scripted : state.e2e.backups.get(me().id) ?? {}));
    });
    socket.on('store-encrypted-key', (payload) => {
      if (!isText(payload?.encryptedKey) || !isText(payload?.salt)) return;
      answer(state.e2e.storeScripts, (refusal) => {
        if (refusal !== undefined) {
          socket.emit('encrypted-key-stored', refusal);
          return;
        }
        state.e2e.backups.set(me().id, { encryptedKey: payload.encryptedKey, salt: payload.salt });
        socket.emit('encrypted-key-stored', { ok: true });
        for (const other of socketsOf(me().id)) if (other !== socket) other.emit('e2e-key-sync');
      });
    });
    socket.on('publish-public-key', (payload) => {
      if (!isPublicJwk(payload?.jwk)) return;
      answer(state.e2e.publishScripts, () => {
        const existing = state.e2e.publicKeys.get(me().id);
        if (existing && (existing.x !== payload.jwk.x || existing.y !== payload.jwk.y) && payload.force !== true) {
          socket.emit('public-key-conflict', { existing });
          return;
        }
        state.e2e.publicKeys.set(me().id, payload.jwk);
        socket.emit('public-key-published', { ok: true });
      });
    });
    socket.on('get-public-key', (payload) => {
      const userId = Number(payload?.userId);
      const at = state.e2e.keyScripts.findIndex((script) => script.userId === undefined || script.userId === userId);
      const script = at < 0 ? undefined : state.e2e.keyScripts.splice(at, 1)[0];
      answer([script?.silent ? 'silent' : script], () => socket.emit('public-key-result', { userId, jwk: state.e2e.publicKeys.get(userId) ?? null }));
    });
  }

  const api = {
    publicKeyOf: (userId) => state.e2e.publicKeys.get(userId) ?? null,
    backupOf: (userId) => state.e2e.backups.get(userId) ?? null,
    /** Replaces a user's public key, as a publish with force from another device does. */
    setPublicKey: (userId, jwk) => state.e2e.publicKeys.set(userId, jwk),
    /** Sets a user's encryption flag and tells that user's sockets, as the server's "session-info" does. */
    setEncryptionFlag: (userId, on) => {
      const user = state.users.find((u) => u.id === userId);
      if (user) user.differentCountryLogin = on;
      for (const socket of socketsOf(userId)) socket.emit('session-info', { differentCountryLogin: on });
    },
    /** Replaces a user's stored backup and announces it to that user's sockets, as a hostile server could. */
    replaceBackup: (userId, backup) => {
      state.e2e.backups.set(userId, backup);
      for (const socket of socketsOf(userId)) socket.emit('e2e-key-sync');
    },
    /** Sends a public key to every socket of a user that did not ask for it. */
    pushPublicKey: (toUserId, userId, jwk) => {
      for (const socket of socketsOf(toUserId)) socket.emit('public-key-result', { userId, jwk });
    },
  };
  return { connection, api };
}
