// The room window's voice panel over its elements: the buttons from the voice state, the
// mic-owner box built from text, the speaker button and the volume slider, and the meters.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import type { User } from '../../../web/src/net/records.ts';
import type { RoomVoice } from '../../../web/src/voice/room-voice.ts';
import { DeviceSettings } from '../../../web/src/voice/device-settings.ts';
import { ROOM_VOLUME_KEY, VoicePanel } from '../../../web/src/voice/voice-panel.ts';
import type { VoiceRoster } from '../../../web/src/voice/voice-rules.ts';
import { FakeClock } from './support/fake-clock.ts';
import { memoryStorage } from './support/memory-storage.ts';

const CODE = 'lobby';
const ME = 7;

class FakeVoice {
  inVoice = true;
  micOwnerId: number | null = null;
  isHandRaised = false;
  isMuted = false;
  _masterVolume = 1;
  claims = 0;
  volumes: number[] = [];
  isMicOwner() { return this.micOwnerId === ME; }
  isJumpActivated() { return false; }
  canEnableMic() { return this.micOwnerId === null || this.isMicOwner(); }
  claimMicOwnership() { this.claims++; this.micOwnerId = ME; return true; }
  releaseMicOwnership() { this.micOwnerId = null; return true; }
  setMasterVolume(v: number) { this._masterVolume = v; this.volumes.push(v); }
  ownerLevel = 50;
  getUserAudioLevel() { return this.ownerLevel; }
  getMicLevel() { return 0; }
  toggleMute() { this.isMuted = !this.isMuted; return this.isMuted; }
  waiting = false;
  requests = { slow: () => this.waiting };
}

function setUp({ voiceEnabled = 1 as unknown } = {}) {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  const ids = ['room-float-sb-lock', 'room-float-sb-raise', 'room-float-sb-jump', 'room-float-sb-selfmute', 'room-float-sb-leave', 'room-float-sb-mute-btn', 'room-float-sb-settings'];
  doc.body.innerHTML = `<div id="room-float-modal-${CODE}">
    <div id="room-float-voice-section-${CODE}" style="display:none"><div id="room-float-voice-users-${CODE}"></div><button id="room-float-voice-join-${CODE}"></button></div>
    <div id="room-float-sb-mic-level-${CODE}" style="display:none">
      <button id="room-float-sb-vol-toggle-${CODE}"><span class="room-volume-icon"></span></button>
      <div id="room-float-sb-vol-container-${CODE}"><input id="room-float-sb-vol-slider-${CODE}" type="range" min="0" max="100"><span id="room-float-sb-vol-value-${CODE}"></span></div>
      <div class="mic-level-fill"></div><div id="room-float-sb-audio-bars-${CODE}"></div>
    </div>
    <div class="mic-and-queue">${ids.map((id) => `<button id="${id}-${CODE}"></button>`).join('')}</div>
  </div>`;
  const clock = new FakeClock();
  const local = memoryStorage();
  const voice = new FakeVoice();
  const world = { roster: null as VoiceRoster | null, lowered: 0, failure: null as unknown };
  const voices = new Map([[CODE, voice as unknown as RoomVoice]]);
  const settings = new DeviceSettings({ doc, local, media: () => null, voice: () => null });
  const panel = new VoicePanel({
    doc,
    clock,
    local,
    roster: () => world.roster,
    voice: () => (voice.inVoice ? voice as unknown as RoomVoice : null),
    voices: () => voices,
    channel: () => ({ id: 1, code: CODE, name: 'Lobby', voice_enabled: voiceEnabled } as never),
    currentUser: () => ({ id: ME, username: 'me' }),
    lowerHandOnMain: () => { world.lowered++; },
    refreshVoice: () => undefined,
    openMicGift: () => undefined,
    joinFailure: () => world.failure,
    settings,
  });
  const unwire = panel.wire(CODE);
  const el = <T extends HTMLElement = HTMLButtonElement>(id: string) => doc.getElementById(`${id}-${CODE}`) as T;
  return { doc, clock, local, voice, world, panel, unwire, el };
}

const owner = (id: number, extra: Partial<User> = {}): User => ({ id, username: `u${id}`, ...extra });

test('the buttons follow the roster and the voice: free, used by another, owned, outside voice', () => {
  const { panel, voice, world, el } = setUp();
  const read = () => [el('room-float-sb-lock').textContent, el('room-float-sb-lock').disabled, el('room-float-sb-raise').textContent, el('room-float-sb-jump').textContent];
  assert.deepEqual(read(), ['🎙️ LOCK', false, '✋ RAISE', '⚡ SNATCH']);
  world.roster = { users: [owner(9)], micOwnerId: 9, queue: [], camUsers: new Set() };
  voice.micOwnerId = 9;
  panel.render(CODE);
  assert.deepEqual(read(), ['MIC USED', true, '✋ RAISE', '⚡ SNATCH']);
  // LOCK while another member owns the mic does nothing.
  panel.toggleMicLock(CODE);
  assert.equal(voice.claims, 0);
  world.roster = { users: [owner(ME)], micOwnerId: ME, queue: [], camUsers: new Set() };
  voice.micOwnerId = ME;
  panel.render(CODE);
  assert.deepEqual(read(), ['🎙️ USED', true, '🎤 HAS MIC', 'Release Mic']);
  voice.inVoice = false;
  panel.render(CODE);
  assert.deepEqual(read(), ['🎙️ LOCK', true, '✋ RAISE', '⚡ SNATCH']);
  assert.equal(el('room-float-sb-leave').disabled, false, 'Refresh Voice stays enabled');
});

test('the mic-owner box is built from text: a hostile name stays text and a bad colour is dropped', () => {
  const { panel, world, el, doc } = setUp();
  assert.equal(el('room-float-voice-users').textContent, 'Lock on Mic to use Voice');
  const name = '<img src=x onerror=alert(1)>';
  world.roster = { users: [owner(9, { displayName: name, subColor: 'red;background:url(x)' } as Partial<User>)], micOwnerId: 9, queue: [], camUsers: new Set() };
  panel.render(CODE);
  const box = el('room-float-voice-users');
  assert.equal(box.querySelector('img'), null);
  assert.equal(box.querySelector('.voice-owner-name')!.textContent, name);
  assert.equal(box.querySelector('.voice-user-item')!.getAttribute('data-user-id'), '9');
  assert.equal(box.querySelector<HTMLElement>('.voice-owner-name')!.style.color.includes('url'), false);
  assert.equal(box.querySelector('.mic-gift-btn')!.getAttribute('data-gift-target'), '9');
  // The same owner again: the row is kept, not rebuilt.
  const row = box.firstElementChild;
  panel.render(CODE);
  assert.equal(box.firstElementChild, row);
  panel.talking(CODE, 9, true);
  assert.equal(doc.querySelector('.voice-user-item')!.classList.contains('talking'), true);
});

test('the speaker button mutes to 0 and restores the earlier volume, from a stored 0 it restores 100', async (t) => {
  for (const [stored, restored] of [['60', '60'], ['0', '100']] as const) {
    await t.test(`stored ${stored}`, () => {
      const { panel, local, voice, el } = setUp();
      local.setItem(ROOM_VOLUME_KEY + CODE, stored);
      panel.toggleSpeaker(CODE);
      assert.equal(local.getItem(ROOM_VOLUME_KEY + CODE), '0');
      assert.equal(voice._masterVolume, 0);
      assert.equal(el('room-float-sb-mute-btn').title, 'Unmute current speaker');
      assert.equal(el<HTMLInputElement>('room-float-sb-vol-slider').value, '0');
      panel.toggleSpeaker(CODE);
      assert.equal(local.getItem(ROOM_VOLUME_KEY + CODE), restored);
      assert.equal(voice._masterVolume, Number(restored) / 100);
      assert.equal(el('room-float-sb-vol-value').textContent, `${restored}%`);
      assert.equal(el('room-float-sb-mute-btn').classList.contains('muted'), false);
    });
  }
});

test('moving the volume slider while the speaker is muted un-mutes it to the slider\'s value', () => {
  const { panel, local, voice, el } = setUp();
  panel.toggleSpeaker(CODE);
  assert.equal(el('room-float-sb-mute-btn').classList.contains('muted'), true);
  const slider = el<HTMLInputElement>('room-float-sb-vol-slider');
  slider.value = '30';
  slider.dispatchEvent(new (slider.ownerDocument.defaultView as unknown as typeof globalThis).Event('input'));
  assert.equal(voice._masterVolume, 0.3);
  assert.equal(local.getItem(ROOM_VOLUME_KEY + CODE), '30');
  assert.equal(el('room-float-sb-mute-btn').classList.contains('muted'), false);
  assert.equal(el('room-float-sb-vol-toggle').querySelector('.room-volume-icon')!.textContent, '🔉');
  // Muting again remembers the slider's value.
  panel.toggleSpeaker(CODE);
  panel.toggleSpeaker(CODE);
  assert.equal(voice._masterVolume, 0.3);
});

test('a room without voice hides its voice section', () => {
  assert.equal(setUp({ voiceEnabled: 0 }).el('room-float-voice-section').style.display, 'none');
  assert.equal(setUp().el('room-float-voice-section').style.display, '');
});

test('the meters: one interval for the page, 20 bars lit by the owner\'s level, the level row shown while somebody owns the mic', async () => {
  const { panel, voice, world, clock, el, doc } = setUp();
  world.roster = { users: [owner(9)], micOwnerId: 9, queue: [], camUsers: new Set() };
  voice.micOwnerId = 9;
  panel.startMeters();
  panel.startMeters();
  await clock.advance(60);
  const bars = el<HTMLElement>('room-float-sb-audio-bars');
  assert.equal(bars.children.length, 20);
  assert.equal(bars.querySelectorAll('span.active').length, 10);
  assert.equal(bars.children[15]!.getAttribute('data-zone'), 'high');
  assert.equal(el<HTMLElement>('room-float-sb-mic-level').style.display, 'flex');
  // A level that would light the same bars at the same whole-pixel height is not drawn again.
  const writes: string[] = [];
  const watcher = new (doc.defaultView as unknown as { MutationObserver: typeof MutationObserver }).MutationObserver((records) => writes.push(...records.map((r) => r.attributeName ?? '')));
  watcher.observe(bars, { attributes: true, subtree: true });
  for (const [level, drawn, active] of [[50, false, 10], [49.6, false, 10], [75, true, 15], [0, true, 0], [0, false, 0]] as const) {
    writes.length = 0;
    voice.ownerLevel = level;
    await clock.advance(60);
    await Promise.resolve();
    assert.equal(writes.length > 0, drawn, `level ${level}: drawn ${!drawn ? "again" : "not"} ${writes.join()}`);
    assert.equal(bars.querySelectorAll('span.active').length, active);
  }
  watcher.disconnect();
  panel.stopMeters();
  assert.equal(clock.pending, 0);
});

test('a room whose voice could not start says why on its panel and its grey buttons; a slow request says it waits', () => {
  const { panel, voice, world, el, doc } = setUp();
  const note = () => doc.getElementById(`room-float-voice-note-${CODE}`);
  // The note's line is there, empty, before anything is said in it.
  panel.render(CODE);
  assert.equal(note()!.hidden, true);
  voice.inVoice = false;
  world.failure = Object.assign(new Error('Requested device not found'), { name: 'NotFoundError' });
  panel.render(CODE);
  assert.equal(note()!.textContent, 'No microphone found');
  assert.equal(note()!.hidden, false);
  for (const id of ['room-float-sb-lock', 'room-float-sb-raise', 'room-float-sb-jump']) {
    assert.equal(el(id).disabled, true);
    assert.equal(el(id).title, 'No microphone found');
  }
  voice.inVoice = true;
  world.failure = null;
  panel.render(CODE);
  assert.equal(note()!.hidden, true);
  assert.notEqual(el('room-float-sb-lock').title, 'No microphone found');
  voice.waiting = true;
  panel.render(CODE);
  assert.equal(note()!.textContent, 'Waiting for the server to answer…');
});

test('the settings panel listens for device changes only while it is open', async () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = `<div id="room-float-modal-${CODE}"><div class="mic-and-queue"></div></div>
    <div id="voice-settings-panel" style="display:none"><select id="voice-input-device"></select><select id="voice-output-device"></select></div>`;
  const listening = new Set<unknown>();
  const media = {
    enumerateDevices: async () => [],
    addEventListener: (type: string, fn: unknown) => type === 'devicechange' && listening.add(fn),
    removeEventListener: (type: string, fn: unknown) => type === 'devicechange' && listening.delete(fn),
  } as unknown as MediaDevices;
  const settings = new DeviceSettings({ doc, local: memoryStorage(), media: () => media, voice: () => null });
  for (let round = 0; round < 3; round++) {
    settings.toggle(CODE, null);
    assert.equal(listening.size, 1);
    assert.equal(settings.close(), true);
    assert.equal(listening.size, 0, 'a closed panel still listens for devices');
  }
});
