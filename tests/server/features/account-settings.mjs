// The user's own account settings: the password change, two-factor set-up with real TOTP codes,
// backup and recovery codes, account deletion, the privacy switches.
//
// Scripting through `state.account`: `qrDataUrl` (the set-up's QR image, replacing the server's
// own QR code of the secret), `badgeDisplaySilent` (when true, "set-badge-display" is never confirmed; the shop's server side answers it),
// `codesDelayMs` (new backup or recovery codes are answered that late).
import { randomBytes } from 'node:crypto';
import QRCode from 'qrcode';
import { newTotpSecret, totpValid } from '../totp.mjs';

const PRIVACY = { dm_friends_only: 'dmFriendsOnly', profile_private: 'profilePrivate' };

/** The authenticator's address of a secret, as its QR code carries it. */
const otpauthUri = (username, secret) =>
  `otpauth://totp/Velmorin:${encodeURIComponent(username)}?secret=${secret}&issuer=Velmorin&algorithm=SHA1&digits=6&period=30`;

const codes = (count) => Array.from({ length: count }, () => randomBytes(4).toString('hex').toUpperCase().replace(/^(.{4})/, '$1-'));

export default function accountSettings({ state, reply, bearer, userOf, parseJson }) {
  state.account = { qrDataUrl: null, badgeDisplaySilent: false, codesDelayMs: 0 };
  let io = null;
  let nextToken = 1;
  const socketsOf = (userId) => (io ? [...io.of('/').sockets.values()].filter((s) => s.data.user?.id === userId) : []);

  /** A route for the signed-in user with the parsed body. */
  const signedIn = (handler) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    return handler(user, parseJson(request.body) ?? {});
  };
  const passwordRefused = (user, body) => (body.password !== user.password ? reply(401, { error: 'Incorrect password.' }) : null);
  const twoFactorOn = (user) => !!(user.totp || user.totpSecret);

  const routes = {
    'POST /api/auth/change-password': signedIn((user, body) => {
      if (body.currentPassword !== user.password) return reply(400, { error: 'Current password is incorrect.' });
      if (typeof body.newPassword !== 'string' || body.newPassword.length < 8 || body.newPassword.length > 128) {
        return reply(400, { error: 'New password must be at least 8 characters.' });
      }
      user.password = body.newPassword;
      const token = `pw${nextToken++}-${user.username}`;
      state.tokens.set(token, user.id);
      return reply(200, { success: true, token });
    }),
    'GET /api/auth/totp/status': signedIn((user) => reply(200, { enabled: twoFactorOn(user), backupCodesRemaining: user.backupCodes?.length ?? 0 })),
    'POST /api/auth/totp/setup': signedIn(async (user) => {
      if (twoFactorOn(user)) return reply(400, { error: 'Two-factor authentication is already enabled.' });
      user.pendingTotpSecret = newTotpSecret();
      // A real code: an authenticator app scans it, and its codes sign in here.
      const qrDataUrl = state.account.qrDataUrl ?? await QRCode.toDataURL(otpauthUri(user.username, user.pendingTotpSecret));
      return reply(200, { qrDataUrl, base32Secret: user.pendingTotpSecret });
    }),
    'POST /api/auth/totp/verify-setup': signedIn((user, body) => {
      if (!user.pendingTotpSecret || !totpValid(user.pendingTotpSecret, String(body.code ?? ''))) return reply(400, { error: 'Invalid code.' });
      user.totpSecret = user.pendingTotpSecret;
      delete user.pendingTotpSecret;
      user.backupCodes = codes(8);
      return reply(200, { success: true, backupCodes: [...user.backupCodes] });
    }),
    'POST /api/auth/totp/disable': signedIn((user, body) => {
      const refused = passwordRefused(user, body);
      if (refused) return refused;
      delete user.totp;
      delete user.totpSecret;
      delete user.backupCodes;
      return reply(200, { success: true });
    }),
    'POST /api/auth/totp/regenerate-backup': signedIn((user, body) => {
      const refused = passwordRefused(user, body);
      if (refused) return refused;
      if (!twoFactorOn(user)) return reply(400, { error: 'Two-factor authentication is not enabled.' });
      user.backupCodes = codes(8);
      return reply(200, { backupCodes: [...user.backupCodes] }, { delayMs: state.account.codesDelayMs });
    }),
    'GET /api/auth/recovery-codes/status': signedIn((user) => reply(200, user.recoveryCodes ? { remaining: user.recoveryCodes.length } : {})),
    'POST /api/auth/recovery-codes/generate': signedIn((user, body) => {
      const refused = passwordRefused(user, body);
      if (refused) return refused;
      user.recoveryCodes = codes(10);
      return reply(200, { codes: [...user.recoveryCodes] }, { delayMs: state.account.codesDelayMs });
    }),
  };

  function connection(socket, server) {
    io = server;
    const me = () => state.users.find((u) => u.id === socket.data.user?.id);
    socket.on('update-user-privacy-setting', (payload) => {
      const field = PRIVACY[payload?.key];
      const user = me();
      if (!field || !user) return;
      user[field] = payload.value === true;
      for (const s of socketsOf(user.id)) s.emit('user-privacy-setting-updated', { key: payload.key, value: user[field] });
    });
    socket.on('self-delete-account', (payload, ack) => {
      const answer = typeof ack === 'function' ? ack : () => undefined;
      const user = me();
      if (!user) return answer({ success: false, error: 'Unauthorized' });
      if (payload?.password !== user.password) return answer({ success: false, error: 'Incorrect password.' });
      state.users.splice(state.users.indexOf(user), 1);
      for (const [token, id] of state.tokens) if (id === user.id) state.tokens.delete(token);
      answer({ success: true });
    });
  }

  return { routes, connection };
}
