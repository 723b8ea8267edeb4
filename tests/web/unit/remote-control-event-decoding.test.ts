// Remote-control events decoded where they arrive: the signalling names its session by a key and
// carries an object, or matches no session and is dropped; an answer to a request always arrives.
import { decodeTable, dropped } from './support/decode-table.ts';

const from = { id: 7, username: 'alice' };
const sdp = { type: 'offer', sdp: 'v=0' };
const candidate = { candidate: 'candidate:1', sdpMid: '0' };

decodeTable([
  ['a request', 'remote-control-request', { requestId: 'rq1', from, code: 'lobby', ttlMs: 10_500 }, { requestId: 'rq1', from, code: 'lobby', ttlMs: 10_500 }],
  ['a request from the main window, with no room or lifetime', 'remote-control-request', { requestId: 0, from, code: 5 },
    { requestId: 0, from, code: undefined, ttlMs: undefined }],
  ['a request with no id', 'remote-control-request', { requestId: null, from }, dropped('payload.requestId is null, not a value')],
  ['a request from no one', 'remote-control-request', { requestId: 'rq1', from: 'alice' }, dropped('payload.from is a text, not an object')],
  ['an accepted answer', 'remote-control-response', { from, accepted: true, timedOut: false, sessionId: 'rc1' },
    { from, accepted: true, timedOut: false, sessionId: 'rc1' }],
  ['an answer with a numbered session', 'remote-control-response', { from, accepted: true, sessionId: 12 }, { from, accepted: true, timedOut: undefined, sessionId: 12 }],
  ['an answer with nothing in it reads as declined', 'remote-control-response', null,
    { from: undefined, accepted: undefined, timedOut: undefined, sessionId: undefined }],
  ['an answer whose session and sender are unusable', 'remote-control-response', { from: 'bob', accepted: true, sessionId: '' },
    { from: undefined, accepted: true, timedOut: undefined, sessionId: undefined }],
  ['an offer', 'remote-offer', { sessionId: 'rc1', offer: sdp, from }, { sessionId: 'rc1', offer: sdp, from }],
  ['an offer from no one', 'remote-offer', { sessionId: 'rc1', offer: sdp }, { sessionId: 'rc1', offer: sdp, from: undefined }],
  ['an offer of no session', 'remote-offer', { sessionId: '', offer: sdp, from }, dropped('payload.sessionId is a text, not a key')],
  ['an offer without its description', 'remote-offer', { sessionId: 'rc1', from }, dropped('payload.offer is undefined, not an object')],
  ['an answer', 'remote-answer', { sessionId: 3, answer: sdp }, { sessionId: 3, answer: sdp }],
  ['an answer of an endless session number', 'remote-answer', { sessionId: Infinity, answer: sdp }, dropped('payload.sessionId is number, not a key')],
  ['an answer as text', 'remote-answer', { sessionId: 'rc1', answer: 'v=0' }, dropped('payload.answer is a text, not an object')],
  ['a candidate', 'remote-ice-candidate', { sessionId: 'rc1', candidate }, { sessionId: 'rc1', candidate }],
  ['an empty candidate', 'remote-ice-candidate', { sessionId: 'rc1', candidate: null }, dropped('payload.candidate is null, not an object')],
  ['an end', 'remote-control-end', { sessionId: 'rc1' }, { sessionId: 'rc1' }],
  ['an end of no session', 'remote-control-end', {}, dropped('payload.sessionId is undefined, not a key')],
]);
