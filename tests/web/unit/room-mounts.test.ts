// A room window's parts found by its room's code: the window built from the page's template
// answers its own parts, another room's code answers none, and a code that a CSS selector would
// have to escape is found all the same.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { buildRoomWindow } from '../../../web/src/rooms/room-frame.ts';
import { partAround, partsOfEveryRoom, roomPartAt, roomWindow, topRoomZ } from '../../../web/src/rooms/room-mounts.ts';
import { ROOM_Z_FLOOR } from '../../../web/src/ui/z-order.ts';

const TEMPLATE = `<template id="room-float-modal"><div class="room-float-modal">
  <div id="room-float-body"><div id="room-float-messages"></div></div>
  <div id="room-float-voice-users"></div>
  <div id="room-float-sb-vol-container" class="room-float-sb-vol-container"><input id="room-float-sb-vol-slider" type="range"></div>
  <button id="room-float-sb-settings" class="room-float-sb-settings"><span>⚙</span></button>
  <button id="room-float-tb-karaoke">Karaoke</button>
</div></template>`;

const ODD_CODE = 'a.b#c [d]"e\'f:g';

function page(...codes: string[]): Document {
  const doc = new Window({ url: 'http://127.0.0.1/' }).document as unknown as Document;
  doc.body.innerHTML = TEMPLATE;
  for (const code of codes) buildRoomWindow(doc, code, { standalone: false, servicesEnabled: true, isMac: false });
  return doc;
}

test('a room window answers its own parts, and none while it is absent or of another room', () => {
  const cases: Array<{ name: string; built: string[]; asked: string; found: boolean }> = [
    { name: 'present', built: ['lobby'], asked: 'lobby', found: true },
    { name: 'absent', built: [], asked: 'lobby', found: false },
    { name: 'another room', built: ['music'], asked: 'lobby', found: false },
    { name: 'a prefix of another room', built: ['lobby-2'], asked: 'lobby', found: false },
    { name: 'a code a selector would escape', built: ['lobby', ODD_CODE], asked: ODD_CODE, found: true },
  ];
  for (const { name, built, asked, found } of cases) {
    const doc = page(...built);
    const room = roomWindow(doc, asked);
    const root = room.root();
    assert.equal(root !== null, found, name);
    for (const part of ['body', 'messages', 'voiceUsers', 'volumeSlider', 'voiceSettings'] as const) {
      const el = room.part(part);
      assert.equal(el !== null, found, `${name}: ${part}`);
      if (el) assert.ok(root?.contains(el), `${name}: ${part} lies in its own window`);
    }
    assert.equal(room.part('musicBar'), null, `${name}: a part the template lacks`);
  }
});

test('a slider part is the input itself, and a made part takes an id the window finds again', () => {
  const doc = page(ODD_CODE);
  const room = roomWindow(doc, ODD_CODE);
  room.part('volumeSlider')!.value = '40';
  assert.equal(room.part('volumeSlider')!.value, '40');
  const note = doc.createElement('div');
  note.id = room.idOf('voiceNote');
  room.part('voiceUsers')!.after(note);
  assert.equal(room.part('voiceNote'), note);
  assert.equal(roomWindow(doc, 'lobby').part('voiceNote'), null);
});

test('a press inside a part names its room, whatever the code holds', () => {
  const doc = page('lobby', ODD_CODE);
  const button = roomWindow(doc, ODD_CODE).part('karaokeButton')!;
  assert.deepEqual(roomPartAt(button, 'karaokeButton'), { el: button, code: ODD_CODE });
  const inner = roomWindow(doc, 'lobby').part('voiceSettings')!.firstElementChild!;
  assert.equal(roomPartAt(inner, 'karaokeButton'), null);
  assert.equal(roomPartAt(null, 'karaokeButton'), null);
  assert.equal(partAround(inner, 'voiceSettings'), roomWindow(doc, 'lobby').part('voiceSettings'));
  assert.equal(partAround(inner, 'window'), roomWindow(doc, 'lobby').root());
});

test('the parts of every room window are found at once, and the template is none of them', () => {
  const doc = page('lobby', ODD_CODE);
  assert.deepEqual(partsOfEveryRoom(doc, 'window').map((el) => el.id), ['room-float-modal-lobby', `room-float-modal-${ODD_CODE}`]);
  assert.equal(partsOfEveryRoom(doc, 'volumePopup').length, 2);
  assert.deepEqual(partsOfEveryRoom(page(), 'window'), []);
});

test('the highest room window stacks from the floor, one window left out when asked', () => {
  const doc = page('lobby', 'music', ODD_CODE);
  const [lobby, music] = [roomWindow(doc, 'lobby').root()!, roomWindow(doc, 'music').root()!];
  const cases: Array<{ name: string; z: [string, string]; except: HTMLElement | null; top: number }> = [
    { name: 'no window raised', z: ['', ''], except: null, top: ROOM_Z_FLOOR },
    { name: 'the highest counts', z: [String(ROOM_Z_FLOOR + 4), String(ROOM_Z_FLOOR + 9)], except: null, top: ROOM_Z_FLOOR + 9 },
    { name: 'the window left out', z: [String(ROOM_Z_FLOOR + 4), String(ROOM_Z_FLOOR + 9)], except: music, top: ROOM_Z_FLOOR + 4 },
    { name: 'below the floor', z: ['3', 'auto'], except: null, top: ROOM_Z_FLOOR },
  ];
  for (const { name, z, except, top } of cases) {
    [lobby.style.zIndex, music.style.zIndex] = z;
    assert.equal(topRoomZ(doc, except), top, name);
  }
});
