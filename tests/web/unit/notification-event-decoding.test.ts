// Notification events decoded where they arrive: an item that is not a record, or a read that
// names no id, is dropped once; a new item's texts read as the list shows them, and a bulk
// delivery keeps only its records.
import { decodeTable, dropped } from './support/decode-table.ts';

const item = { id: 4, type: 'gift', title: 'A gift', message: 'ana sent a rose', createdAt: '2026-12-16T12:00:00Z', readAt: null };

const hostile = JSON.parse('{"__proto__": {"local": true}, "id": 5}');

decodeTable([
  ['an item', 'notification:new', item, { ...item, data: undefined }],
  ['an item with only its time, which the clock still reads', 'notification:new', { createdAt: item.createdAt },
    { id: undefined, type: '', title: '', message: '', createdAt: item.createdAt, readAt: null, data: undefined }],
  ['an item with fields of other types', 'notification:new', { id: 4, type: 7, title: null, message: { html: '<b>' }, createdAt: 1790000000000, readAt: '', data: 'x' },
    { id: 4, type: '7', title: '', message: '', createdAt: 1790000000000, readAt: null, data: undefined }],
  ['an item with an id that is no id, kept for its time only', 'notification:new', { ...item, id: { n: 4 }, data: { reportId: 9 } },
    { ...item, id: undefined, data: { reportId: 9 } }],
  ['an item with hostile keys, which stay plain fields', 'notification:new', hostile, { ...hostile, type: '', title: '', message: '', createdAt: '', readAt: null, data: undefined }],
  ['an item that is text', 'notification:new', 'new gift', dropped('payload is a text, not an object')],
  ['no item', 'notification:new', null, dropped('payload is null, not an object')],
  ['a bulk delivery', 'notification:bulk', [item, { ...item, id: 5 }], [item, { ...item, id: 5 }]],
  ['a bulk delivery with stray entries', 'notification:bulk', [item, 'x', null], [item]],
  ['a bulk delivery that is no list', 'notification:bulk', { items: [item] }, []],
  ['a read id', 'notification:read', 4, 4],
  ['a read id as text', 'notification:read', 'local-1', 'local-1'],
  ['a read of no id', 'notification:read', null, dropped('payload is null, not a notification id')],
  ['a read naming a record', 'notification:read', { id: 4 }, dropped('payload is object, not a notification id')],
]);
