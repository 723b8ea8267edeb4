// The payload decoders: what each accepts, what it refuses and how the refusal names the field.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  anything, entriesOr, fields, figure, filledText, flag, key, listOf, listOr, maybe, nothing, objectOf, objectsOr, oneOf, PayloadError, present, text, textsOr, userId,
  type Decoder,
} from '../../../web/src/net/decode-rules.ts';

const posted = fields({ channelCode: text, message: objectOf<{ id?: unknown }>(), note: maybe(text), list: listOr<number>() });

const CASES: [string, Decoder<unknown>, unknown, unknown | RegExp][] = [
  ['a text', text, 'lobby', 'lobby'],
  ['an empty text', text, '', ''],
  ['a number for a text', text, 5, /^payload is number, not a text$/],
  ['a filled text', filledText, 'lobby', 'lobby'],
  ['an empty text for a filled one', filledText, '', /^payload is a text, not a filled text$/],
  ['null for a text', text, null, /^payload is null, not a text$/],
  ['an object', objectOf(), { a: 1 }, { a: 1 }],
  ['a list as an object', objectOf(), [1], [1]],
  ['null for an object', objectOf(), null, /^payload is null, not an object$/],
  ['a text for an object', objectOf(), 'x', /^payload is a text, not an object$/],
  ['anything', anything, undefined, undefined],
  ['a text key', key, 'rc1', 'rc1'],
  ['a number key', key, 0, 0],
  ['an empty key', key, '', /^payload is a text, not a key$/],
  ['a key that is no number', key, NaN, /^payload is number, not a key$/],
  ['nothing, whatever came', nothing, { a: 1 }, undefined],
  ['a figure', figure, -2.5, -2.5],
  ['a figure as text', figure, ' 12 ', 12],
  ['a blank figure', figure, ' ', undefined],
  ['a figure that is no number', figure, Infinity, undefined],
  ['a figure that is a flag', figure, true, undefined],
  ['a flag', flag, false, false],
  ['a flag as text', flag, 'true', /^payload is a text, not a true or false$/],
  ['a flag as a number', flag, 1, /^payload is number, not a true or false$/],
  ['a value present', present, false, false],
  ['no value present', present, undefined, /^payload is undefined, not a value$/],
  ['a user id', userId, 7, 7],
  ['a user id as text', userId, ' 42 ', 42],
  ['a zero user id', userId, 0, /^payload is number, not a user id$/],
  ['a fractional user id', userId, 1.5, /^payload is number, not a user id$/],
  ['a blank user id', userId, ' ', /^payload is a text, not a user id$/],
  ['a user id beyond whole numbers', userId, 2 ** 53, /not a user id$/],
  ['maybe a text, given one', maybe(text), 'a', 'a'],
  ['maybe a text, given a list', maybe(text), ['a'], undefined],
  ['maybe a text, given nothing', maybe(text), undefined, undefined],
  ['maybe a text, given null', maybe(text), null, undefined],
  ['a list', listOr<number>(), [1, 2], [1, 2]],
  ['a required list', listOf<number>(), [], []],
  ['no required list', listOf<number>(), { 0: 1 }, /^payload is object, not a list$/],
  ['no list', listOr<number>(), { length: 1 }, []],
  ['the objects of a list', objectsOr(), [{ a: 1 }, 'x', null, 2, [3]], [{ a: 1 }, [3]]],
  ['no list of objects', objectsOr(), { 0: {} }, []],
  ['the texts of a list', textsOr, ['a', 1, null, '', ['b']], ['a', '']],
  ['no list of texts', textsOr, 'a', []],
  ['one of the choices', oneOf('cam', 'screen'), 'screen', 'screen'],
  ['none of the choices', oneOf('cam', 'screen'), 'Cam', /^payload is a text, not one of "cam", "screen"$/],
  ['a choice that is no text', oneOf('cam', 'screen'), ['cam'], /^payload is a list, not one of "cam", "screen"$/],
  ['the entries a decoder reads, as it reads them', entriesOr(fields({ id: userId })), [{ id: '3', n: 1 }, { id: 0 }, null, 'x', { id: 4 }],
    [{ id: 3, n: 1 }, { id: 4 }]],
  ['no list of entries', entriesOr(userId), { 0: 3 }, []],
  ['a whole payload, its other fields kept', posted, { channelCode: 'lobby', message: { id: 1 }, note: 'n', list: [3], extra: true },
    { channelCode: 'lobby', message: { id: 1 }, note: 'n', list: [3], extra: true }],
  ['lenient fields defaulted', posted, { channelCode: 'lobby', message: {}, note: 7 }, { channelCode: 'lobby', message: {}, note: undefined, list: [] }],
  ['a required field missing', posted, { message: {} }, /^payload\.channelCode is undefined, not a text$/],
  ['a required field of the wrong type', posted, { channelCode: 'lobby', message: 'hi' }, /^payload\.message is a text, not an object$/],
  ['no payload at all', posted, null, /^payload\.channelCode is undefined, not a text$/],
  ['a nested field named by its path', fields({ inner: fields({ id: text }) }), { inner: { id: 1 } }, /^payload\.inner\.id is number, not a text$/],
  ['only lenient fields, no payload', fields({ note: maybe(text) }), undefined, { note: undefined }],
];

for (const [name, decoder, value, expected] of CASES) {
  test(`decoding ${name}`, () => {
    if (expected instanceof RegExp) {
      assert.throws(() => decoder(value), (err: unknown) => err instanceof PayloadError && expected.test(err.message));
    } else {
      assert.deepEqual(decoder(value), expected);
    }
  });
}

test('maybe reads an absent or null value as none without asking its decoder', () => {
  // Optional fields are mostly absent or null: a refusal for each would build an error and its stack.
  let asked = 0;
  const counted: Decoder<string> = (value, at) => {
    asked++;
    return text(value, at);
  };
  assert.deepEqual(fields({ note: maybe(counted), topic: maybe(counted), code: maybe(counted) })({ topic: null, code: 'lobby' }), { note: undefined, topic: undefined, code: 'lobby' });
  assert.equal(asked, 1);
});

test('maybe lets a fault that is not a refusal through', () => {
  const broken: Decoder<string> = () => {
    throw new TypeError('a bug');
  };
  assert.throws(() => maybe(broken)('x'), TypeError);
});
