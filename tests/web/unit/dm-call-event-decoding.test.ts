// The DM call's events decoded where they arrive: a signal and a partner's leaving count only with
// their conversation (and the leaving with its socket); a call refused for the user's setting is
// told even without a name.
import { decodeTable, dropped } from './support/decode-table.ts';

decodeTable([
  ['a partner gone', 'dm-call-gone', { channelCode: 'dm-1', fromSocketId: 'sock-2' }, { channelCode: 'dm-1', fromSocketId: 'sock-2' }],
  ['a partner gone from no socket', 'dm-call-gone', { channelCode: 'dm-1' }, dropped('payload.fromSocketId is undefined, not a filled text')],
  ['a partner gone from no conversation', 'dm-call-gone', { channelCode: '', fromSocketId: 'sock-2' }, dropped('payload.channelCode is a text, not a filled text')],
  ['a call declined for the setting', 'dm-call-auto-declined', { channelCode: 'dm-1', fromUsername: 'ana' }, { channelCode: 'dm-1', fromUsername: 'ana' }],
  ['a call declined from someone unnamed', 'dm-call-auto-declined', { channelCode: 'dm-1', fromUsername: '' }, { channelCode: 'dm-1', fromUsername: undefined }],
  ['a call declined with nothing known', 'dm-call-auto-declined', null, { channelCode: undefined, fromUsername: undefined }],
  ['a ring', 'dm-call-signal', { channelCode: 'dm-1', kind: 'ring', callId: 'c1', fromUserId: 10 }, { channelCode: 'dm-1', kind: 'ring', callId: 'c1', fromUserId: 10 }],
  ['a signal for no conversation', 'dm-call-signal', { kind: 'ring', callId: 'c1' }, dropped('payload.channelCode is undefined, not a filled text')],
  ['a signal that is text', 'dm-call-signal', 'ring', dropped('payload.channelCode is undefined, not a filled text')],
]);
