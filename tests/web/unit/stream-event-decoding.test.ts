// Camera, screen and stream-window events decoded where they arrive: each names its room and the
// member it concerns by user id; the window signalling names the socket it comes from and carries
// its description or candidate as an object. What cannot be routed is dropped and logged once.
import { decodeTable, dropped } from './support/decode-table.ts';

/** As the server tells a room of a camera or a screen. */
const both = { code: 'r1', channelCode: 'r1' };
/** As the server routes a window's signal. */
const room = { code: 'r1', channelCode: undefined };
const sdp = { type: 'offer', sdp: 'v=0' };
const candidate = { candidate: 'candidate:1', sdpMid: '0' };
const viewer = { id: 5, username: 'cy' };

decodeTable([
  ['a camera on', 'webcam-started', { ...both, userId: 3 }, { ...both, userId: 3 }],
  ['a camera off named by text', 'webcam-stopped', { ...both, userId: '3' }, { ...both, userId: 3 }],
  ['a camera of nobody', 'webcam-started', { ...both, userId: '' }, dropped('payload.userId is a text, not a user id')],
  ['a camera of an endless id', 'webcam-stopped', { ...both, userId: 1e300 }, dropped('payload.userId is number, not a user id')],
  ['a camera of no room', 'webcam-started', { userId: 3 }, dropped('payload names no room')],
  ['the cameras on', 'active-webcam-users', { ...both, users: [{ id: 3 }, { id: '4' }] }, { ...both, users: [{ id: 3 }, { id: 4 }] }],
  ['cameras with unusable entries', 'active-webcam-users', { ...both, users: [{ id: 3 }, null, {}, { id: 'x' }, 9] }, { ...both, users: [{ id: 3 }] }],
  ['cameras that are no list', 'active-webcam-users', { ...both, users: { id: 3 } }, { ...both, users: [] }],
  ['a share started', 'screen-share-started', { ...both, userId: 3, username: 'ana', hasAudio: true }, { ...both, userId: 3, username: 'ana', hasAudio: true }],
  ['a share with no usable name', 'screen-share-started', { ...both, userId: 3, username: 42 }, { ...both, userId: 3, username: undefined }],
  ['a share stopped', 'screen-share-stopped', { ...both, userId: 3 }, { ...both, userId: 3 }],
  ['a share stopped by nobody', 'screen-share-stopped', { ...both }, dropped('payload.userId is undefined, not a user id')],
  ['the sharers', 'active-screen-sharers', { ...both, sharers: [{ id: 3, username: 'ana' }, { id: 4, username: '' }, { username: 'x' }] },
    { ...both, sharers: [{ id: 3, username: 'ana' }, { id: 4, username: undefined }] }],
  ['sharers that are no list', 'active-screen-sharers', { ...both, sharers: 'ana' }, { ...both, sharers: [] }],
  ['a resend of the camera', 'renegotiate-webcam', { code: 'r1', targetUserId: 4 }, { ...room, targetUserId: 4 }],
  ['a resend of the screen to nobody', 'renegotiate-screen', { code: 'r1' }, dropped('payload.targetUserId is undefined, not a user id')],
  ['a window asks for a camera', 'stream-window-request', { code: 'r1', fromSocketId: 's1', fromUserId: 5, kind: 'cam' },
    { ...room, fromSocketId: 's1', fromUserId: 5, kind: 'cam' }],
  ['a window asks for something else', 'stream-window-request', { code: 'r1', fromSocketId: 's1', kind: 'mic' },
    dropped('payload.kind is a text, not one of "cam", "screen"')],
  ['a window of no socket', 'stream-window-request', { code: 'r1', fromSocketId: 7, kind: 'screen' }, dropped('payload.fromSocketId is number, not a filled text')],
  ['an offer', 'stream-window-offer', { code: 'r1', fromSocketId: 's2', fromUserId: 3, offer: sdp }, { ...room, fromSocketId: 's2', fromUserId: 3, offer: sdp }],
  ['an offer from an unreadable user stays for the window to refuse', 'stream-window-offer', { code: 'r1', fromSocketId: 's2', fromUserId: 'eve', offer: sdp },
    { ...room, fromSocketId: 's2', fromUserId: undefined, offer: sdp }],
  ['an offer as text', 'stream-window-offer', { code: 'r1', fromSocketId: 's2', offer: 'v=0' }, dropped('payload.offer is a text, not an object')],
  ['an answer', 'stream-window-answer', { code: 'r1', fromSocketId: 's1', answer: sdp }, { ...room, fromSocketId: 's1', answer: sdp }],
  ['an answer without its description', 'stream-window-answer', { code: 'r1', fromSocketId: 's1' }, dropped('payload.answer is undefined, not an object')],
  ['a candidate', 'stream-window-ice', { code: 'r1', fromSocketId: 's1', candidate }, { ...room, fromSocketId: 's1', candidate }],
  ['an empty candidate', 'stream-window-ice', { code: 'r1', fromSocketId: 's1', candidate: null }, dropped('payload.candidate is null, not an object')],
  ['a candidate of no room', 'stream-window-ice', { fromSocketId: 's1', candidate }, dropped('payload names no room')],
  ['a window closed by its sharer', 'stream-window-closed', { code: 'r1', fromSocketId: 's2', fromUserId: 3 }, { ...room, fromSocketId: 's2', fromUserId: 3 }],
  ['a close naming only its socket', 'stream-window-closed', { code: 'r1', fromSocketId: 's2', fromUserId: null },
    { ...room, fromSocketId: 's2', fromUserId: undefined }],
  ['a stream no longer there', 'stream-window-unavailable', { code: 'r1' }, room],
  ['an unavailable stream of no room', 'stream-window-unavailable', 'r1', dropped('payload names no room')],
  ['the camera viewers', 'webcam-viewers-update', { channelCode: 'r1', cameraUserId: 3, viewers: [viewer, { username: 'x' }, null] },
    { channelCode: 'r1', cameraUserId: 3, viewers: [viewer] }],
  ['camera viewers of an unnamed room', 'webcam-viewers-update', { channelCode: 4, cameraUserId: '3', viewers: 'cy' },
    { channelCode: undefined, cameraUserId: 3, viewers: [] }],
  ['camera viewers of no camera', 'webcam-viewers-update', { channelCode: 'r1', viewers: [viewer] }, dropped('payload.cameraUserId is undefined, not a user id')],
  ['the screen viewers', 'stream-viewers-update', { channelCode: 'r1', streams: [{ sharerId: 3, viewers: [viewer] }] },
    { channelCode: 'r1', streams: [{ sharerId: 3, viewers: [viewer] }] }],
  ['screen viewers with unusable streams', 'stream-viewers-update', { channelCode: 'r1', streams: [{ viewers: [viewer] }, { sharerId: '3', viewers: 'cy' }, 5] },
    { channelCode: 'r1', streams: [{ sharerId: 3, viewers: [] }] }],
  ['screen viewers with a hostile prototype', 'stream-viewers-update', JSON.parse('{"channelCode":"r1","streams":[{"sharerId":3,"viewers":[{"id":5,"__proto__":{"admin":true}}]}]}'),
    { channelCode: 'r1', streams: [{ sharerId: 3, viewers: [JSON.parse('{"id":5,"__proto__":{"admin":true}}')] }] }],
  ['screen viewers of no room', 'stream-viewers-update', { streams: [] }, dropped('payload.channelCode is undefined, not a filled text')],
]);
