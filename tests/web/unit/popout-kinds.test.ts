import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  availableScreen, buzzQuery, cleanCode, extraQuery, FALLBACK_SCREEN, FIXED_SIZES, gameSize, giftTitle, given,
  karaokeSize, musicSize, popoutLabel, popoutUrl, roomInviteLabel, streamLabel, toastLabel,
  watchWindowLabel,
} from '../../../web/src/popout/kinds.ts';
import { WINDOW_KINDS } from '../../../web/src/boot/window-kind.ts';
import { shellThemeOf } from '../../../web/src/chrome/window-theme.ts';

test('labels: kind and cleaned code, with the forms of streams, invitations, toasts and the watch window', () => {
  const cases: Array<[string, string]> = [
    [popoutLabel('dm', 'abc/def'), 'dm-abc_def'],
    [popoutLabel('dm', 'Ab_c-9'), 'dm-Ab_c-9'],
    [popoutLabel('room', 'café lounge!'), 'room-caf__lounge_'],
    [popoutLabel('room', ''), 'room-'],
    [popoutLabel('settings', 'self'), 'settings-self'],
    [popoutLabel('profile', 42), 'profile-42'],
    [popoutLabel('dm', 'a.b:c'), 'dm-a_b_c'],
    [streamLabel('screen', 'R', 7), 'screen-R-7'],
    [streamLabel('cam', 'R', 7), 'cam-R-7'],
    [streamLabel('cam', 'my room', 7), 'cam-my_room-7'],
    [roomInviteLabel('invite', 12), 'roominvite-invite-12'],
    [roomInviteLabel('ping', 'the/room'), 'roominvite-ping-the_room'],
    [toastLabel(1_700_000_000_000, 3), 'toast-1700000000000-3'],
    [watchWindowLabel('a b', 1_700_000_000_000), `ytwatch-a_b-${(1_700_000_000_000).toString(36)}`],
  ];
  for (const [label, expected] of cases) assert.equal(label, expected);
  // Every character the shell accepts in a label, and nothing else, survives the cleaning.
  assert.equal(cleanCode('\u00e9\u{1F600}<>"\' \t'), '_'.repeat(9));
});

test('every pop-out kind the page knows has a size, fixed or from the screen', () => {
  const fromScreen = ['karaoke', 'music', 'ntt', 'trivia'];
  const fixed = Object.keys(FIXED_SIZES);
  assert.deepEqual([...fixed, ...fromScreen].sort(), [...WINDOW_KINDS].sort());
  assert.deepEqual(FIXED_SIZES.room, { width: 716, height: 672, minWidth: 715, minHeight: 600 });
  assert.deepEqual(FIXED_SIZES.roominvite, { width: 404, height: 232, minWidth: 404, minHeight: 232 });
});

test('screen-sized kinds: at most the available size less a margin, at least their minimum', () => {
  const cases: Array<[string, ReturnType<typeof karaokeSize>, [number, number, number, number]]> = [
    ['karaoke on 1024×700', karaokeSize({ width: 1024, height: 700 }), [620, 668, 380, 400]],
    ['karaoke on a large screen', karaokeSize({ width: 2560, height: 1400 }), [620, 760, 380, 400]],
    ['karaoke on a tiny screen', karaokeSize({ width: 300, height: 300 }), [380, 400, 380, 400]],
    ['game on 1280×800', gameSize({ width: 1280, height: 800 }), [460, 560, 380, 400]],
    ['game on 480×500', gameSize({ width: 480, height: 500 }), [448, 468, 380, 400]],
    ['music on 1280×800', musicSize({ width: 1280, height: 800 }), [560, 420, 300, 380]],
    ['music on 600×440', musicSize({ width: 600, height: 440 }), [560, 400, 300, 380]],
    ['music never narrower than tall', musicSize({ width: 300, height: 300 }), [380, 380, 300, 380]],
  ];
  for (const [name, size, [width, height, minWidth, minHeight]] of cases) {
    assert.deepEqual(size, { width, height, minWidth, minHeight }, name);
  }
  assert.deepEqual(availableScreen({ availWidth: 1024, availHeight: 700 }), { width: 1024, height: 700 });
  assert.deepEqual(availableScreen({ availWidth: 0, availHeight: 0 }), FALLBACK_SCREEN);
  assert.deepEqual(availableScreen(null), { width: 1280, height: 800 });
});

test('page URLs carry the kind, the encoded code and the extra query', () => {
  const cases: Array<[string, string]> = [
    [popoutUrl('dm', 'abc/def'), 'index.html?popout=dm&code=abc%2Fdef'],
    [popoutUrl('services', 'self', extraQuery([['room', '']])), 'index.html?popout=services&code=self&room='],
    [popoutUrl('profile', '42', extraQuery([['name', given('Ada & Bo')], ['color', given('')], ['crown', given(null)], ['subTier', given('gold')]])),
      'index.html?popout=profile&code=42&name=Ada%20%26%20Bo&subTier=gold'],
    [popoutUrl('dm', 'x', buzzQuery({ fromUserId: 9, fromUsername: 'zed#1' })), 'index.html?popout=dm&code=x&buzz=1&buzzFrom=9&buzzUser=zed%231'],
    [popoutUrl('dm', 'x', buzzQuery({ fromUserId: 9 })), 'index.html?popout=dm&code=x&buzz=1&buzzFrom=9&buzzUser='],
    [popoutUrl('dm', 'x', buzzQuery({ fromUsername: 'zed' })), 'index.html?popout=dm&code=x'],
    [popoutUrl('dm', 'x', buzzQuery(null)), 'index.html?popout=dm&code=x'],
  ];
  for (const [url, expected] of cases) assert.equal(url, expected);
  // The page reads back exactly what was put in.
  const query = new URLSearchParams(popoutUrl('profile', 'a&b=c', extraQuery([['name', 'x=y&z']])).split('?')[1]);
  assert.deepEqual([query.get('code'), query.get('name')], ['a&b=c', 'x=y&z']);
});

test('titles and themes of the kinds', () => {
  assert.deepEqual(['color', 'badge', 'crown', 'highlight', 'sticker', ''].map(giftTitle),
    ['Gift a Color', 'Gift a Badge', 'Gift a Crown', 'Gift a Highlight', 'Send a Gift', 'Send a Gift']);
  assert.deepEqual(['daylight', 'nord', null, ''].map(shellThemeOf), ['light', 'dark', 'dark', 'dark']);
});
