// The server's errors, the user's own record, profiles, link previews and announcements decoded
// where they arrive: an error is a text or a record naming its request, a partial user applies
// only fields of their type and never a key that reaches the prototype, and what names nothing
// (a profile of nobody, a preview for no message, an announcement without text) is dropped.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeServerEvent } from '../../../web/src/net/server-event-decode.ts';
import { mergeRecord, type User } from '../../../web/src/net/records.ts';
import { decodeTable, dropped } from './support/decode-table.ts';

const hostileUser = JSON.parse('{"__proto__": {"isAdmin": true}, "constructor": {"prototype": {"isAdmin": true}}, "status": "dnd"}');
const profile = { id: 7, username: 'ana', displayName: 'Ana', avatar: '/a.png', avatarShape: 'square', status: 'away', online: true, bio: 'hi', roles: [{ name: 'Helper' }],
  isPrivate: false, createdAt: '2026-01-01T00:00:00Z', subTier: 'gold', subColor: '#ffcc00', patronSpent: 1200, patronReceived: 3, patronRankDeduction: 0 };
const noFields = { username: undefined, displayName: undefined, avatar: undefined, avatarShape: undefined, status: undefined, online: undefined, bio: undefined,
  roles: undefined, isPrivate: undefined, createdAt: undefined, subTier: undefined, subColor: undefined, patronSpent: undefined, patronReceived: undefined, patronRankDeduction: undefined };
const announcement = { id: 3, senderName: 'admin', content: 'Maintenance at noon', createdAt: '2026-12-16T12:00:00Z', bannerUrl: null };

decodeTable([
  ['an error text', 'error-msg', 'Room not found.', 'Room not found.'],
  ['an empty error text, which shows nothing', 'error-msg', '', ''],
  ['an error naming its request', 'error-msg', { event: 'gift-room-color', message: 'That gift could not be sent.' },
    { event: 'gift-room-color', message: 'That gift could not be sent.' }],
  ['an error record without a message', 'error-msg', { message: 5, event: 7 }, { message: '', event: undefined }],
  ['no error', 'error-msg', null, dropped('payload is null, not a text or an object')],
  ['an error that is a number', 'error-msg', 404, dropped('payload is number, not a text or an object')],
  ['a partial user', 'session-info', { status: 'dnd', dmCallsOff: true }, { status: 'dnd', dmCallsOff: true }],
  ['a partial user with fields the client does not know, kept', 'session-info', { hasBackup: 1 }, { hasBackup: 1 }],
  ['a partial user with fields of the wrong type, not applied', 'session-info',
    { isAdmin: 'yes', status: 3, avatar: null, roles: 'admin', subTier: null, id: '' }, { avatar: null, subTier: null }],
  ['a partial user with keys that reach the prototype', 'session-info', hostileUser, { status: 'dnd' }],
  ['a partial user that is no record', 'session-info', 'dnd', dropped('payload is a text, not an object')],
  ['a profile', 'user-profile', profile, { ...profile, userId: undefined }],
  ['a profile named by its user id, as a staff dialog reads it', 'user-profile', { userId: '7', username: 'ana' }, { ...noFields, id: undefined, userId: '7', username: 'ana' }],
  ['a profile with fields of other types', 'user-profile', { id: 7, username: 5, online: 'yes', roles: 'x', patronSpent: '12', avatar: null },
    { ...noFields, id: 7, userId: undefined, patronSpent: 12 }],
  ['a profile of nobody', 'user-profile', { username: 'ana' }, dropped('payload names no user')],
  ['no profile', 'user-profile', null, dropped('payload names no user')],
  ['a link preview', 'link-preview-ready', { messageId: 9, preview: { url: 'https://a.example/', title: 'A', siteName: 'A' } },
    { messageId: 9, preview: { url: 'https://a.example/', title: 'A', siteName: 'A' } }],
  ['a link preview with fields of other types', 'link-preview-ready', { messageId: '9', preview: { url: 'https://a.example/', title: { x: 1 }, image: 4 } },
    { messageId: '9', preview: { url: 'https://a.example/' } }],
  ['a link preview that is none', 'link-preview-ready', { messageId: 9, preview: 'x' }, { messageId: 9, preview: null }],
  ['a link preview for no message', 'link-preview-ready', { preview: {} }, dropped('payload.messageId is undefined, not a key')],
  ['an announcement', 'global-announcement', announcement, { ...announcement, bannerUrl: undefined }],
  ['an announcement with other fields of other types', 'global-announcement', { content: 'Hi', id: null, senderName: 4, bannerUrl: 'javascript:x' },
    { content: 'Hi', id: undefined, senderName: undefined, createdAt: undefined, bannerUrl: 'javascript:x' }],
  ['an announcement without text', 'global-announcement', { id: 3, content: '' }, dropped('payload.content is a text, not a filled text')],
  ['an announcement rescinded', 'global-announcement-rescinded', { id: 3 }, { id: 3 }],
  ['a rescinding of no announcement', 'global-announcement-rescinded', { id: null }, dropped('payload.id is null, not a key')],
]);

test('a decoded partial user merged into the user grants nothing through its prototype', () => {
  const user: User = { id: 7, username: 'ana', isAdmin: false };
  const update = decodeServerEvent('session-info', hostileUser) as Partial<User>;
  const merged = mergeRecord(user, update);
  assert.equal(merged.isAdmin, false);
  assert.equal(Object.getPrototypeOf(merged), Object.prototype);
  assert.equal(merged.status, 'dnd');
});
