// Room voice events decoded where they arrive: each names its room, the members and owners it
// names read as user ids, and lists keep the entries a handler can use. A payload that names no
// room, or no member where one is needed, is dropped and logged once.
import { decodeTable, dropped } from './support/decode-table.ts';

/** A voice event naming its room as the room's socket sends it. */
const room = { code: 'r1', channelCode: undefined };
const ana = { id: 3, username: 'ana' };
const bo = { id: 4, username: 'bo' };
const hand = { userId: 4, username: 'bo', at: 10 };

decodeTable([
  ['the members already in voice', 'voice-existing-users', { code: 'r1', users: [ana, bo], micOwnerId: 3, voiceBitrate: 64 },
    { ...room, users: [ana, bo], micOwnerId: 3, voiceBitrate: 64 }],
  ['members as text ids, an owner as text, a bitrate as text', 'voice-existing-users', { code: 'r1', users: [{ id: '3', username: 'ana' }], micOwnerId: '4', voiceBitrate: '32' },
    { ...room, users: [ana], micOwnerId: 4, voiceBitrate: 32 }],
  ['members without a usable id are left out', 'voice-existing-users',
    { code: 'r1', users: [ana, null, 'bo', { username: 'x' }, { id: 0 }, { id: -2 }, { id: 1.5 }, { id: 2 ** 53 }, [5]], micOwnerId: null },
    { ...room, users: [ana], micOwnerId: null, voiceBitrate: 0 }],
  ['no list, an unreadable owner and bitrate', 'voice-existing-users', { code: 'r1', users: 'all', micOwnerId: true, voiceBitrate: 'fast' },
    { ...room, users: [], micOwnerId: null, voiceBitrate: 0 }],
  ['the members of no room', 'voice-existing-users', { users: [ana] }, dropped('payload names no room')],
  ['the members of a room named by number', 'voice-existing-users', { code: 5, users: [ana] }, dropped('payload names no room')],
  ['a member joined', 'voice-user-joined', { code: 'r1', user: ana }, { ...room, user: ana }],
  ['a join naming the room by channelCode', 'voice-user-joined', { channelCode: 'r1', user: ana }, { code: undefined, channelCode: 'r1', user: ana }],
  ['a join without a readable user', 'voice-user-joined', { code: 'r1', user: { username: 'ana' } }, { ...room, user: undefined }],
  ['a member left', 'voice-user-left', { code: 'r1', user: { id: '3' } }, { ...room, user: { id: 3 } }],
  ['a leave of nobody', 'voice-user-left', { code: 'r1', user: null }, dropped('payload.user.id is undefined, not a user id')],
  ['a leave of a member without id', 'voice-user-left', { code: 'r1', user: { username: 'ana' } }, dropped('payload.user.id is undefined, not a user id')],
  ['speaking', 'voice-speaking-update', { code: 'r1', userId: 3, speaking: true }, { ...room, userId: 3, speaking: true }],
  ['only true is speaking', 'voice-speaking-update', { code: 'r1', userId: '3', speaking: 'yes' }, { ...room, userId: 3, speaking: false }],
  ['speaking of nobody', 'voice-speaking-update', { code: 'r1', speaking: true }, dropped('payload.userId is undefined, not a user id')],
  ['speaking states by user', 'voice-speaking-states', { code: 'r1', states: { 3: true, 4: false, 5: 'yes' } },
    { ...room, states: new Map([[3, true], [4, false], [5, false]]) }],
  ['states with hostile and unusable keys', 'voice-speaking-states', JSON.parse('{"code":"r1","states":{"__proto__":true,"constructor":true,"0":true,"1e400":true,"7":true}}'),
    { ...room, states: new Map([[7, true]]) }],
  ['states that are a list or none', 'voice-speaking-states', { code: 'r1', states: [true, true] }, { ...room, states: new Map() }],
  ['an owner', 'mic-owner-change', { code: 'r1', micOwnerId: 3 }, { ...room, micOwnerId: 3 }],
  ['a free microphone', 'mic-owner-change', { code: 'r1', micOwnerId: null }, { ...room, micOwnerId: null }],
  ['an owner of no readable id is none', 'mic-owner-change', { code: 'r1', micOwnerId: 1e300 }, { ...room, micOwnerId: null }],
  ['a hand-over', 'mic-owner-changed', { code: 'r1', newOwner: '4' }, { ...room, newOwner: 4 }],
  ['a hand-over of no room', 'mic-owner-changed', { newOwner: 4 }, dropped('payload names no room')],
  ['the microphone released', 'mic-ownership-released', { code: 'r1' }, room],
  ['a release of no room', 'mic-ownership-released', null, dropped('payload names no room')],
  ['a hand raised', 'hand-raised', { code: 'r1', userId: 4 }, { ...room, userId: 4 }],
  ['a hand raised by nobody', 'hand-raised', { code: 'r1', userId: 'bo' }, dropped('payload.userId is a text, not a user id')],
  ['a hand lowered', 'hand-lowered', { code: 'r1', userId: '4' }, { ...room, userId: 4 }],
  ['the hand queue, room-wide and page-wide', 'raised-hands-update', { code: 'r1', channelCode: 'r1', queue: [hand], timestamp: 20 },
    { code: 'r1', channelCode: 'r1', queue: [hand], timestamp: 20 }],
  ['a queue with unusable entries and no stamp', 'raised-hands-update', { code: 'r1', queue: [hand, { username: 'x' }, null, 7], timestamp: '20' },
    { ...room, queue: [hand], timestamp: undefined }],
  ['a queue that is no list', 'raised-hands-update', { channelCode: 'r1', queue: {}, timestamp: 5 }, { code: undefined, channelCode: 'r1', queue: [], timestamp: 5 }],
  ['a queue of no room', 'raised-hands-update', { queue: [hand], timestamp: 5 }, dropped('payload names no room')],
  ['a bitrate', 'voice-bitrate-updated', { code: 'r1', bitrate: 48 }, { ...room, bitrate: 48 }],
  ['no bitrate is no cap', 'voice-bitrate-updated', { code: 'r1', bitrate: null }, { ...room, bitrate: 0 }],
  ['a resend of the microphone', 'renegotiate-audio', { code: 'r1', targetUserId: 4 }, { ...room, targetUserId: 4 }],
  ['a resend to nobody', 'renegotiate-audio', { code: 'r1', targetUserId: null }, dropped('payload.targetUserId is null, not a user id')],
  ['a roster', 'voice-users-update', { channelCode: 'r1', users: [ana, bo], micOwnerId: 3, raisedHandQueue: [hand], timestamp: 30 },
    { channelCode: 'r1', users: [ana, bo], micOwnerId: 3, raisedHandQueue: [hand], timestamp: 30 }],
  ['a roster without its queue keeps the queue there is', 'voice-users-update', { channelCode: 'r1', users: [null, ana], raisedHandQueue: 'none' },
    { channelCode: 'r1', users: [ana], micOwnerId: null, raisedHandQueue: undefined, timestamp: undefined }],
  ['a roster named by code only', 'voice-users-update', { code: 'r1', users: [ana] }, dropped('payload.channelCode is undefined, not a filled text')],
  ['a roster member with a hostile prototype stays a plain record', 'voice-users-update', JSON.parse('{"channelCode":"r1","users":[{"id":3,"__proto__":{"isAdmin":true}}]}'),
    { channelCode: 'r1', users: [JSON.parse('{"id":3,"__proto__":{"isAdmin":true}}')], micOwnerId: null, raisedHandQueue: undefined, timestamp: undefined }],
  ['a page-wide owner', 'mic-owner-update', { channelCode: 'r1', micOwnerId: null }, { channelCode: 'r1', micOwnerId: null }],
  ['a page-wide owner of no room', 'mic-owner-update', { channelCode: '', micOwnerId: 3 }, dropped('payload.channelCode is a text, not a filled text')],
  ['the microphone locked, whatever came with it', 'mic-locked', { code: 'r1', by: 3 }, undefined],
  ['the microphone unlocked with nothing', 'mic-unlocked', undefined, undefined],
]);
