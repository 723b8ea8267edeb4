// The room window's stream controls over its elements: the screen share that can always stop and
// stops by itself when the room's rule turns it off, and the view-screen button once voice ends.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import type { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { StreamControls } from '../../../web/src/voice/stream-controls.ts';

const CODE = 'lobby';
const ME = 7;

class FakeMedia {
  isWebcamActive = false;
  isScreenSharing = false;
  screenSharers = new Set<number>();
  screenSharersMeta = new Map<number, string>();
  shared = 0;
  stopped = 0;
  async shareScreen(): Promise<boolean> {
    this.shared++;
    this.isScreenSharing = true;
    return true;
  }
  stopScreenShare(): void {
    this.stopped++;
    this.isScreenSharing = false;
  }
}

function setUp() {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = `<div id="room-float-modal-${CODE}">
    <button id="room-float-tb-screen-${CODE}"></button><button id="room-float-tb-view-screen-${CODE}" style="display:none"></button>
  </div>`;
  const media = new FakeMedia();
  const world = { inVoice: true, allowed: true, notices: [] as string[] };
  const voice = { media, inVoice: true } as unknown as RoomVoice;
  const controls = new StreamControls({
    bus: { emit: () => undefined, listen: () => () => undefined },
    openStreamWindow: () => undefined,
    openViewersWindow: () => undefined,
    closeWindow: () => undefined,
    notice: (text) => world.notices.push(text),
    focusRoomWindow: () => undefined,
    aroundPicker: (run) => run(),
    mayShareScreen: () => world.allowed,
    doc,
    currentUser: () => ({ id: ME, username: 'me' }),
    voice: () => (world.inVoice ? voice : null),
    voices: () => new Map(world.inVoice ? [[CODE, voice]] : []),
    roster: () => null,
    addSocketHandler: () => () => undefined,
    rosterChanged: () => undefined,
  } as ConstructorParameters<typeof StreamControls>[0]);
  const viewButton = () => doc.getElementById(`room-float-tb-view-screen-${CODE}`)!;
  return { controls, media, world, viewButton };
}

test('a running share stops from its button whether or not sharing is allowed; starting asks the rule', async (t) => {
  for (const allowed of [true, false]) {
    await t.test(allowed ? 'allowed' : 'not allowed', async () => {
      const { controls, media, world } = setUp();
      media.isScreenSharing = true;
      world.allowed = allowed;
      await controls.toggleScreenShare(CODE);
      assert.equal(media.stopped, 1);
      await controls.toggleScreenShare(CODE);
      assert.equal(media.shared, allowed ? 1 : 0);
    });
  }
});

test('when the room stops allowing screen sharing a running share stops by itself and the sharer is told', () => {
  const { controls, media, world } = setUp();
  media.isScreenSharing = true;
  controls.enforceSharingRule(CODE);
  assert.equal(media.stopped, 0);
  world.allowed = false;
  controls.enforceSharingRule(CODE);
  assert.equal(media.stopped, 1);
  assert.deepEqual(world.notices, ['Screen sharing was turned off in this room, so your share stopped']);
  controls.enforceSharingRule(CODE);
  assert.equal(media.stopped, 1, 'a stopped share was stopped again');
});

test('leaving voice hides the view-screen button its sharers drew', () => {
  const { controls, media, world, viewButton } = setUp();
  media.screenSharers.add(9);
  media.screenSharersMeta.set(9, 'Nina');
  controls.renderViewScreenButton(CODE);
  assert.equal(viewButton().style.display, '');
  assert.equal(viewButton().title, 'View Nina\'s screen');
  world.inVoice = false;
  controls.left(CODE);
  assert.equal(viewButton().style.display, 'none');
});
