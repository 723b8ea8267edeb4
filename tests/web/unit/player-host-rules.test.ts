// The player host's message protocol: which commands the host carries out, which reports the room
// window takes, and where the players' interfaces may come from.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  hostCommandOf, hostEventOf, hostPageUrl, interfaceUrls, isAudioSiteUrl, playerApiOrigin,
} from '../../../web/src/music/player-host-rules.ts';

const cmd = (body: Record<string, unknown>) => ({ type: 'velmorin-player', ...body });
const load = (body: Record<string, unknown>) => cmd({ cmd: 'load', autoplay: true, volume: 80, ...body });

test('hostCommandOf: well-formed commands pass, with only their own fields; anything else is dropped', () => {
  const cases: Array<[unknown, unknown]> = [
    [cmd({ cmd: 'play' }), { cmd: 'play' }],
    [cmd({ cmd: 'pause', extra: '<script>' }), { cmd: 'pause' }],
    [cmd({ cmd: 'next' }), { cmd: 'next' }],
    [cmd({ cmd: 'seek', seconds: 12.5 }), { cmd: 'seek', seconds: 12.5 }],
    [cmd({ cmd: 'seek', seconds: -1 }), null],
    [cmd({ cmd: 'seek', seconds: '12' }), null],
    [cmd({ cmd: 'seek', seconds: Infinity }), null],
    [cmd({ cmd: 'volume', volume: 0 }), { cmd: 'volume', volume: 0 }],
    [cmd({ cmd: 'volume', volume: 101 }), null],
    [cmd({ cmd: 'volume', volume: NaN }), null],
    [load({ platform: 'youtube', source: 'dQw4w9WgXcQ' }), { cmd: 'load', platform: 'youtube', source: 'dQw4w9WgXcQ', autoplay: true, volume: 80 }],
    [load({ platform: 'youtube', source: 'dQw4w9WgXcQ&list=1' }), null],
    [load({ platform: 'youtube', source: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ' }), null],
    [load({ platform: 'soundcloud', source: 'https://soundcloud.com/a/b' }), { cmd: 'load', platform: 'soundcloud', source: 'https://soundcloud.com/a/b', autoplay: true, volume: 80 }],
    [load({ platform: 'soundcloud', source: 'https://m.soundcloud.com/a/b' }), { cmd: 'load', platform: 'soundcloud', source: 'https://m.soundcloud.com/a/b', autoplay: true, volume: 80 }],
    [load({ platform: 'soundcloud', source: 'http://soundcloud.com/a/b' }), null],
    [load({ platform: 'soundcloud', source: 'https://soundcloud.com.evil.example/a' }), null],
    [load({ platform: 'soundcloud', source: 'javascript:alert(1)//soundcloud.com/' }), null],
    [load({ platform: 'vimeo', source: 'dQw4w9WgXcQ' }), null],
    [load({ platform: 'youtube', source: 'dQw4w9WgXcQ', autoplay: 'yes' }), null],
    [load({ platform: 'youtube', source: 'dQw4w9WgXcQ', volume: -5 }), null],
    [{ type: 'dj', cmd: 'play' }, null],
    [cmd({ cmd: 'eval' }), null],
    [cmd({}), null],
    ['play', null],
    [null, null],
    [[cmd({ cmd: 'play' })], null],
  ];
  for (const [data, expected] of cases) assert.deepEqual(hostCommandOf(data), expected, JSON.stringify(data));
});

test('hostEventOf: the host\'s reports pass with their numbers checked; anything else is dropped', () => {
  const ev = (body: Record<string, unknown>) => ({ type: 'velmorin-player-event', ...body });
  const cases: Array<[unknown, unknown]> = [
    [ev({ event: 'ready' }), { event: 'ready' }],
    [ev({ event: 'ended', trackId: 'x' }), { event: 'ended' }],
    [ev({ event: 'state', state: 1 }), { event: 'state', state: 1 }],
    [ev({ event: 'state', state: -1 }), { event: 'state', state: -1 }],
    [ev({ event: 'state', state: 1.5 }), null],
    [ev({ event: 'state', state: '1' }), null],
    [ev({ event: 'time', current: 3, duration: 200 }), { event: 'time', current: 3, duration: 200 }],
    [ev({ event: 'time', current: -3, duration: 200 }), null],
    [ev({ event: 'time', current: 3 }), null],
    [ev({ event: 'error', code: 150 }), { event: 'error', code: 150 }],
    [ev({ event: 'error', code: 'x' }), null],
    [ev({ event: 'sounds', count: 3, index: 1 }), { event: 'sounds', count: 3, index: 1 }],
    [ev({ event: 'sounds', count: 3, index: -1 }), null],
    [ev({ event: 'finish' }), null],
    [{ type: 'dj-player', event: 'ready' }, null],
    [{ event: 'ready' }, null],
    [null, null],
  ];
  for (const [data, expected] of cases) assert.deepEqual(hostEventOf(data), expected, JSON.stringify(data));
});

test('playerApiOrigin: only an http origin on 127.0.0.1 or localhost names stand-ins', () => {
  const cases: Array<[unknown, string | null]> = [
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787'],
    ['http://localhost:9000/', 'http://localhost:9000'],
    ['http://127.0.0.1:8787/player-apis', null],
    ['https://www.youtube.com', null],
    ['http://evil.example', null],
    ['http://127.0.0.1.evil.example', null],
    ['http://user@127.0.0.1:8787', null],
    ['ftp://127.0.0.1', null],
    ['', null],
    [null, null],
    [8787, null],
  ];
  for (const [value, expected] of cases) assert.equal(playerApiOrigin(value), expected, String(value));
});

test('interfaceUrls and hostPageUrl: the sites\' own interfaces, or the named stand-ins', () => {
  assert.deepEqual(interfaceUrls(null), {
    videoApi: 'https://www.youtube.com/iframe_api',
    audioApi: 'https://w.soundcloud.com/player/api.js',
    audioWidget: 'https://w.soundcloud.com/player/',
  });
  assert.equal(interfaceUrls('http://127.0.0.1:8787').videoApi, 'http://127.0.0.1:8787/player-apis/youtube/iframe_api');
  assert.equal(hostPageUrl('velmorin://localhost/index.html?popout=room&code=a', null), 'velmorin://localhost/player-host.html');
  assert.equal(hostPageUrl('http://127.0.0.1:1/index.html', 'http://127.0.0.1:1'), 'http://127.0.0.1:1/player-host.html?api=http%3A%2F%2F127.0.0.1%3A1');
  assert.equal(isAudioSiteUrl('https://soundcloud.com/artist/sets/mix'), true);
  assert.equal(isAudioSiteUrl('https://user:pw@soundcloud.com/a'), false);
});
