import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isStrayWindow, readWindowKind } from '../../../web/src/boot/window-kind.ts';

const MAIN = { isPopout: false, isToolWindow: false };
const POPOUT = { isPopout: true, isToolWindow: false };
const TOOL = { isPopout: true, isToolWindow: true };

const TOOLS_WITHOUT_CODE = [
  'rooms', 'connections', 'addfriend', 'leaderboard', 'wallet', 'settings', 'editprofile',
  'members', 'subscriptions', 'auditlogs', 'services', 'gift',
];

// [query, expected flags]
const cases: Array<[string, typeof MAIN]> = [
  ['', MAIN],
  ['code=abc', MAIN],
  ['popout=', MAIN],
  ['popout=unknown&code=abc', MAIN],
  ['popout=DM&code=abc', MAIN],

  // conversations and rooms need their code
  ['popout=dm', MAIN],
  ['popout=dm&code=', MAIN],
  ['popout=dm&code=abc', POPOUT],
  ['popout=room', MAIN],
  ['popout=room&code=lobby', POPOUT],

  // stream windows need the room code and the streaming user
  ['popout=cam&code=lobby', MAIN],
  ['popout=cam&targetUserId=7', MAIN],
  ['popout=cam&code=lobby&targetUserId=7', POPOUT],
  ['popout=screen&code=lobby', MAIN],
  ['popout=screen&code=lobby&targetUserId=', MAIN],
  ['popout=screen&code=lobby&targetUserId=7', POPOUT],

  // room companions need the room code
  ...['karaoke', 'viewers', 'music', 'ntt', 'trivia'].flatMap((kind): Array<[string, typeof MAIN]> => [
    [`popout=${kind}`, MAIN],
    [`popout=${kind}&code=lobby`, POPOUT],
  ]),

  // tool windows whatever the code
  ...TOOLS_WITHOUT_CODE.flatMap((kind): Array<[string, typeof MAIN]> => [
    [`popout=${kind}`, TOOL],
    [`popout=${kind}&code=self`, TOOL],
  ]),

  // invitations by mode
  ['popout=roominvite', MAIN],
  ['popout=roominvite&code=lobby', MAIN],
  ['popout=roominvite&mode=accept', MAIN],
  ['popout=roominvite&mode=invite&invitationId=5', TOOL],
  ['popout=roominvite&mode=ping&code=lobby', TOOL],

  // a profile is the user's id, a call its conversation
  ['popout=profile', MAIN],
  ['popout=profile&code=', MAIN],
  ['popout=profile&code=42', TOOL],
  ['popout=dmcall', MAIN],
  ['popout=dmcall&code=abc', TOOL],
];

test('window-kind flags follow the query', async (t) => {
  for (const [query, expected] of cases) {
    await t.test(query || '(no query)', () => {
      const { isPopout, isToolWindow } = readWindowKind(`?${query}`);
      assert.deepEqual({ isPopout, isToolWindow }, expected);
    });
  }
});

test('the kind and code are the raw parameters, null when absent', () => {
  assert.deepEqual(readWindowKind('?popout=dm&code=a%20b'), { windowKind: 'dm', windowCode: 'a b', ...POPOUT });
  assert.deepEqual(readWindowKind(''), { windowKind: null, windowCode: null, ...MAIN });
  // "dm" without a code keeps its kind but runs as the main window
  assert.deepEqual(readWindowKind('?popout=dm'), { windowKind: 'dm', windowCode: null, ...MAIN });
});

test('accepts URLSearchParams as well as a query text', () => {
  assert.deepEqual(readWindowKind(new URLSearchParams({ popout: 'settings' })), readWindowKind('?popout=settings'));
});

test('a page that is neither the main window nor a well-formed pop-out is a stray window', () => {
  // [window label (null: no shell window), page query, stray]
  const cases: Array<[string | null, string, boolean]> = [
    ['main', '', false],
    ['dm-abc', 'popout=dm&code=abc', false],
    ['wallet-self', 'popout=wallet&code=self', false],
    ['dm-abc', 'popout=dm', true],
    ['room-x', 'popout=unknown&code=x', true],
    ['other', '', true],
    [null, '', false],
    [null, 'popout=dm', false],
  ];
  for (const [label, query, stray] of cases) {
    assert.equal(isStrayWindow(label, readWindowKind(query)), stray, `${label} ?${query}`);
  }
});
