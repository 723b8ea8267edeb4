// The rooms' connection banners: every room window shows the realtime client's banner, a restored
// one hides itself after a moment, and a loss in that moment keeps the banner up.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { RoomBanners } from '../../../web/src/rooms/connection-banners.ts';
import { buildRoomWindow } from '../../../web/src/rooms/room-frame.ts';
import { FakeClock } from './support/fake-clock.ts';

const TEMPLATE = `<template id="room-float-modal"><div>
  <div id="room-float-conn-banner" class="room-float-conn-banner" style="display:none"><span class="room-float-conn-banner-icon"></span><span class="room-float-conn-banner-text"></span></div>
</div></template>`;

function setUp() {
  const doc = new Window({ url: 'http://127.0.0.1/' }).document as unknown as Document;
  doc.body.innerHTML = TEMPLATE;
  for (const code of ['lobby', 'music']) buildRoomWindow(doc, code, { standalone: false, servicesEnabled: true, isMac: false });
  const clock = new FakeClock();
  const shown = (code: string) => {
    const banner = doc.getElementById(`room-float-conn-banner-${code}`)!;
    return banner.style.display === 'none' ? null : banner.querySelector('.room-float-conn-banner-text')!.textContent;
  };
  return { banners: new RoomBanners(doc, clock), clock, shown };
}

test('every room window shows the banner; a restored one hides after its moment', async () => {
  const { banners, clock, shown } = setUp();
  banners.show('lost', 'Connection lost — attempting to reconnect…');
  assert.deepEqual([shown('lobby'), shown('music')], ['Connection lost — attempting to reconnect…', 'Connection lost — attempting to reconnect…']);
  banners.show('restored', 'Back online — connection restored');
  assert.equal(shown('lobby'), 'Back online — connection restored');
  await clock.advance(3200 + 200);
  assert.deepEqual([shown('lobby'), shown('music')], [null, null]);
});

test('a loss while the restored banner is up keeps the banner shown', async () => {
  const { banners, clock, shown } = setUp();
  banners.show('restored', 'Back online — connection restored');
  await clock.advance(3200 + 100);
  banners.show('lost', 'Connection lost — attempting to reconnect…');
  await clock.advance(10_000);
  assert.equal(shown('lobby'), 'Connection lost — attempting to reconnect…');
  assert.equal(clock.pending, 0);
});
