// The pure rules of room cameras, screen shares and stream windows: the stored settings, the
// capture constraints, bitrates and codec order, the view-screen label, the picker's placement,
// the sender plan when the shared screen changes, stream volumes and the viewers list.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  camBitrate, camConstraintsFor, camResolutionOf, cheapCodecOrder, needsRenegotiation, pickerPlacement, screenBitrate,
  screenCaptureOptions, screenFrameRateOf, screenResolutionOf, senderPlan, viewScreenLabel, withMaxBitrate,
} from '../../../web/src/voice/media-rules.ts';
import {
  mergeViewers, storedStreamVolume, streamTitle, viewerInitial, volumeIcon, withStreamVolume,
} from '../../../web/src/popout/stream-rules.ts';

test('settings readers: camera, screen resolution and frame rate as stored', () => {
  const cases: Array<[string | null, number, number, number]> = [
    // stored value, camera, screen resolution, frame rate
    [null, 480, 720, 30],
    ['720', 720, 720, 720],
    ['480', 480, 480, 480],
    ['1080', 480, 1080, 1080],
    ['source', 480, 1080, 30],
    ['0', 480, 1080, 30],
    ['1440', 480, 1080, 1440],
    ['720p', 480, 720, 720],
    ['junk', 480, 1080, 30],
    ['15', 480, 15, 15],
  ];
  for (const [raw, cam, screen, fps] of cases) {
    assert.equal(camResolutionOf(raw), cam, `camera of ${raw}`);
    assert.equal(screenResolutionOf(raw), screen, `screen of ${raw}`);
    assert.equal(screenFrameRateOf(raw), fps, `fps of ${raw}`);
  }
});

test('capture constraints: camera sizes with the chosen device, screen sizes by height, none at 0', () => {
  assert.deepEqual(camConstraintsFor(480), { width: { ideal: 640 }, height: { ideal: 480 }, frameRate: { ideal: 30 } });
  assert.deepEqual(camConstraintsFor(720, 'cam-2'), { width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 30 }, deviceId: { exact: 'cam-2' } });
  for (const [res, width] of [[720, 1280], [1080, 1920], [1440, 2560], [900, 1920]] as const) {
    const options = screenCaptureOptions(res, 60, null);
    assert.deepEqual(options.video, { cursor: 'always', width: { ideal: width }, height: { ideal: res }, frameRate: { ideal: 60 } });
  }
  const any = screenCaptureOptions(0, 30, 'controller');
  assert.deepEqual(any, {
    video: { cursor: 'always', frameRate: { ideal: 30 } }, audio: true, surfaceSwitching: 'exclude', selfBrowserSurface: 'include',
    monitorTypeSurfaces: 'include', controller: 'controller',
  });
  assert.equal('controller' in screenCaptureOptions(720, 30, null), false);
});

test('bitrates by resolution, set on the first encoding (made when there is none)', () => {
  assert.deepEqual([camBitrate(480), camBitrate(720)], [1_000_000, 2_000_000]);
  assert.deepEqual([screenBitrate(720), screenBitrate(1080), screenBitrate(0), screenBitrate(1440)], [1_500_000, 3_000_000, 3_000_000, 3_000_000]);
  const none = withMaxBitrate({ encodings: [] } as unknown as RTCRtpSendParameters, 5);
  assert.deepEqual(none.encodings, [{ maxBitrate: 5 }]);
  const two = withMaxBitrate({ encodings: [{ active: true }, { active: false }] } as unknown as RTCRtpSendParameters, 7);
  assert.deepEqual(two.encodings, [{ active: true, maxBitrate: 7 }, { active: false }]);
});

test('codec order: H264, then VP8, then the rest as they came', () => {
  const codecs = ['video/VP9', 'video/VP8', 'video/AV1', 'video/H264', 'video/rtx', 'video/H264'].map((mimeType, i) => ({ mimeType, i }));
  assert.deepEqual(cheapCodecOrder(codecs).map((c) => c.i), [3, 5, 1, 0, 2, 4]);
});

test('view-screen label: hidden, one sharer by name, several counted', () => {
  assert.deepEqual(viewScreenLabel([]), { hidden: true, text: '', name: null, count: 0 });
  assert.deepEqual(viewScreenLabel([{ name: 'Ann' }]), { hidden: false, text: "View Ann's screen", name: 'Ann', count: 1 });
  assert.deepEqual(viewScreenLabel([{ name: 'Ann' }, { name: 'Bo' }, { name: 'Cy' }]), { hidden: false, text: 'Live Screens (3)', name: null, count: 3 });
});

test('picker placement: 6 px above the button, left with it, kept 8 px inside the right edge', () => {
  const button = { left: 100, top: 400, width: 80, height: 24 };
  assert.deepEqual(pickerPlacement(button, { width: 200, height: 120 }, 1000), { left: 100, top: 274 });
  assert.deepEqual(pickerPlacement({ ...button, left: 900 }, { width: 200, height: 120 }, 1000), { left: 792, top: 274 });
  assert.deepEqual(pickerPlacement(button, { width: 1200, height: 50 }, 1000), { left: 0, top: 344 });
});

test('sender plan when the shared screen changes: replace, remove and add by kind', () => {
  const cases: Array<[string, Array<'audio' | 'video'>, Array<'audio' | 'video'>, object, boolean]> = [
    ['same kinds', ['video', 'audio'], ['video', 'audio'], { replace: ['video', 'audio'], remove: [], add: [] }, false],
    ['audio goes', ['video', 'audio'], ['video'], { replace: ['video'], remove: ['audio'], add: [] }, true],
    ['audio comes', ['video'], ['video', 'audio'], { replace: ['video'], remove: [], add: ['audio'] }, true],
    ['nothing before', [], ['video'], { replace: [], remove: [], add: ['video'] }, true],
  ];
  for (const [name, before, after, plan, renegotiate] of cases) {
    const made = senderPlan(before, after);
    assert.deepEqual(made, plan, name);
    assert.equal(needsRenegotiation(made), renegotiate, name);
  }
});

test('stream volumes per streamer: 100 when missing or unreadable, stored whole and bounded', () => {
  assert.equal(storedStreamVolume(null, 5), 100);
  assert.equal(storedStreamVolume('not json', 5), 100);
  assert.equal(storedStreamVolume('{"5":"40"}', 5), 100);
  assert.equal(storedStreamVolume('{"5":40}', 5), 40);
  assert.equal(storedStreamVolume('{"5":0}', 5), 0);
  assert.equal(storedStreamVolume('[1,2]', 0), 100);
  assert.deepEqual(JSON.parse(withStreamVolume('{"5":40}', 6, 70.4)), { 5: 40, 6: 70 });
  assert.deepEqual(JSON.parse(withStreamVolume('broken', 6, 140)), { 6: 100 });
  assert.deepEqual([0, 1, 50, 51, 100].map(volumeIcon), ['🔇', '🔉', '🔉', '🔊', '🔊']);
});

test('stream window title: the query title, else the kind; a name only with a safe colour', () => {
  assert.deepEqual(streamTitle('screen', {}), { plain: 'Screen share', name: null });
  assert.deepEqual(streamTitle('cam', { title: 'My Camera' }), { plain: 'My Camera', name: null });
  assert.deepEqual(streamTitle('cam', { title: "Ann's Camera", name: 'Ann', color: '#abc' }),
    { plain: "Ann's Camera", name: { text: 'Ann', color: '#abc', suffix: "'s Camera" } });
  assert.equal(streamTitle('screen', { name: 'Ann', color: 'red;background:url(x)' }).name, null);
});

test('viewers: camera and screen lists merged, each id once, with their initials', () => {
  const merged = mergeViewers([{ id: 1, username: 'ann' }, { id: 2, username: 'bo' }], [{ id: 2, username: 'bo again' }, { id: '3', username: '' }, null, { username: 'no id' }]);
  assert.deepEqual(merged.map((v) => v.id), [1, 2, '3']);
  assert.equal(merged[1]!.username, 'bo');
  assert.deepEqual(mergeViewers(undefined, 'x'), []);
  assert.deepEqual(['ann', ' zed', '', null, 'émile'].map(viewerInitial), ['A', 'Z', '?', '?', 'É']);
});
