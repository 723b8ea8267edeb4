// Shared music: each room's track and queue, told to the members in its voice. The server keeps
// a track's clock (playing, position, when) and sends it as the track's sync state; a member who
// joins voice gets the current track. Searches and replacement videos are answered from made-up
// results. It also serves the player page `/dj-player.html`, which speaks the window-message
// protocol over a simulated clock instead of playing a real video; with `controls=1` (the karaoke
// window's player) it starts playing once it has answered.
//
// Scripting through `state.musicPlayer`: `ver` (the version the page answers with; null: it never
// answers), `slowMs` (how late it reports a play or pause), `durationSeconds`, `errors` (video id
// -> error code it reports). `state.musicAlternatives`: the video ids `dj-alternatives` answers.
// `state.musicSearch(query, offset)`, when set, gives the search results instead of made-up ones.
// Tests read `musicState(code)` and act as a member's panel with `musicSeek` and `musicControl`.
// Room games play through `state.roomMusic`: `play(code, tracks, username)` starts the first of
// the tracks (each {url, title}, shared by no member) now and queues the rest in place of the
// room's queue; `stop(code)` ends it.
import { createHash } from 'node:crypto';

const PLAYER_PAGE = String.raw`<!doctype html>
<html><head><meta charset="utf-8"><title>player</title></head><body>
<script type="application/json" id="cfg">%CFG%</script>
<script>
const cfg = JSON.parse(document.getElementById('cfg').textContent);
const query = new URLSearchParams(location.search);
let videoId = query.get('v');
let base = 0;
let startedAt = null;
let parentOrigin = null;
const commands = [];
const reported = [];
const duration = () => cfg.durationSeconds;
const position = () => Math.min(duration(), base + (startedAt === null ? 0 : (Date.now() - startedAt) / 1000));
const send = (message) => { if (parentOrigin) window.parent.postMessage({ type: 'dj-player', ...message }, parentOrigin); };
const report = (state) => setTimeout(() => { reported.push(state); send({ event: 'state', state }); }, cfg.slowMs);
const failIfRefused = () => { if (cfg.errors[videoId]) setTimeout(() => send({ event: 'error', code: cfg.errors[videoId] }), 50); };
function play() { if (startedAt !== null) return; startedAt = Date.now(); report(1); }
function pause() { if (startedAt === null) return; base = position(); startedAt = null; report(2); }
window.addEventListener('message', (event) => {
  const data = event.data;
  if (event.source !== window.parent || !data || data.type !== 'dj') return;
  commands.push(data);
  if (data.cmd === 'hello') {
    if (cfg.ver === null) return;
    parentOrigin = event.origin;
    send({ event: 'ready', ver: cfg.ver });
    failIfRefused();
    // The karaoke window's player has its own controls: it starts by itself.
    if (query.get('controls') === '1') play();
  } else if (data.cmd === 'play') play();
  else if (data.cmd === 'pause') pause();
  else if (data.cmd === 'seek') { base = Number(data.seconds) || 0; if (startedAt !== null) startedAt = Date.now(); }
  else if (data.cmd === 'load') { videoId = String(data.videoId); base = 0; startedAt = null; failIfRefused(); }
});
setInterval(() => {
  send({ event: 'time', current: position(), duration: duration() });
  if (startedAt !== null && position() >= duration()) { base = duration(); startedAt = null; send({ event: 'state', state: 0 }); }
}, 250);
// finish: the video runs to its end at the next tick.
const finish = () => { base = duration(); if (startedAt !== null) startedAt = Date.now(); };
window.dj = { position, playing: () => startedAt !== null, videoId: () => videoId, commands, reported, userPlay: play, userPause: pause, finish };
</script>
</body></html>`;

export default function music({ state }) {
  /** code -> { active: track or null, clock: { isPlaying, positionSeconds, updatedAt }, queue: tracks } */
  state.music = new Map();
  state.musicPlayer = { ver: 2, slowMs: 0, durationSeconds: 600, errors: {} };
  state.musicAlternatives = [];
  state.musicSearch = null;
  let io = null;
  let nextTrack = 1;

  const roomOf = (code) => {
    if (!state.music.has(code)) state.music.set(code, { active: null, clock: null, queue: [] });
    return state.music.get(code);
  };
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const voiceSocketsOf = (code) => (state.voice?.get(code)?.members ?? [])
    .map((m) => io?.of('/').sockets.get(m.socketId)).filter(Boolean);
  const toVoice = (code, event, payload, except = null) => {
    for (const s of voiceSocketsOf(code)) if (s !== except) s.emit(event, payload);
  };
  const inVoice = (code, socket) => voiceSocketsOf(code).includes(socket);
  const syncOf = (room) => {
    const { clock } = room;
    const elapsed = clock.isPlaying ? (Date.now() - clock.updatedAt) / 1000 : 0;
    const duration = state.musicPlayer.durationSeconds;
    return { isPlaying: clock.isPlaying, positionSeconds: Math.min(duration, clock.positionSeconds + elapsed), durationSeconds: duration, updatedAt: Date.now() };
  };
  const setClock = (room, isPlaying, positionSeconds) => {
    room.clock = { isPlaying, positionSeconds, updatedAt: Date.now() };
  };
  const sharedPayload = (code, room) => ({ ...room.active, channelCode: code, syncState: syncOf(room) });
  const queuePayload = (code, room) => ({
    channelCode: code,
    queue: room.queue.map(({ title, username, url, trackId }) => ({ trackId, title, username, url, subColor: null })),
    upNext: room.queue[0] ?? null,
  });
  const mayControl = (user, room) => user.isAdmin === true || room.active?.userId === user.id
    || (user.permissions ?? []).some((p) => p === 'manage_music_queue' || p === '*');

  const start = (code, track) => {
    const room = roomOf(code);
    room.active = track;
    setClock(room, true, 0);
    toVoice(code, 'music-shared', sharedPayload(code, room));
    toVoice(code, 'music-queue-update', queuePayload(code, room));
  };
  const stop = (code) => {
    const room = roomOf(code);
    room.active = null;
    room.queue = [];
    toVoice(code, 'music-stopped', { channelCode: code });
  };
  const advance = (code) => {
    const next = roomOf(code).queue.shift();
    if (next) start(code, next);
    else stop(code);
  };
  state.roomMusic = {
    play(code, tracks, username) {
      const [first, ...rest] = tracks.map((t) => ({ trackId: `track-${nextTrack++}`, userId: null, username, url: t.url, title: t.title }));
      if (!first) return;
      roomOf(code).queue = rest;
      start(code, first);
    },
    stop(code) {
      if (state.music.get(code)?.active) stop(code);
    },
  };
  const titleOf = (url) => `Track ${/[?&]v=([\w-]{11})/.exec(url)?.[1] ?? url.slice(-11)}`;
  /** Eleven characters of the video site's alphabet, the same for the same words. */
  const videoIdOf = (text) => createHash('sha256').update(text).digest('base64url').slice(0, 11);

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const codeOf = (payload) => (typeof payload?.code === 'string' ? payload.code : null);

    socket.on('music-share', (payload) => {
      const code = codeOf(payload);
      if (!code || !inVoice(code, socket) || typeof payload?.url !== 'string') return;
      const track = {
        trackId: `track-${nextTrack++}`, userId: me().id, username: me().displayName || me().username,
        url: payload.url, title: typeof payload.title === 'string' && payload.title ? payload.title : titleOf(payload.url),
      };
      const room = roomOf(code);
      if (!room.active) return start(code, track);
      room.queue.push(track);
      toVoice(code, 'music-queue-update', queuePayload(code, room));
    });
    // A playlist added to the room queue: each track as if shared one after another.
    socket.on('music-share-tracks', (payload) => {
      const code = codeOf(payload);
      if (!code || !inVoice(code, socket) || !Array.isArray(payload?.tracks)) return;
      const room = roomOf(code);
      const tracks = payload.tracks.filter((t) => typeof t?.url === 'string').map((t) => ({
        trackId: `track-${nextTrack++}`, userId: me().id, username: me().displayName || me().username,
        url: t.url, title: typeof t.title === 'string' && t.title ? t.title : titleOf(t.url),
      }));
      if (tracks.length === 0) return;
      if (!room.active) start(code, tracks.shift());
      room.queue.push(...tracks);
      toVoice(code, 'music-queue-update', queuePayload(code, room));
    });
    socket.on('music-control', (payload) => {
      const code = codeOf(payload);
      const room = code ? roomOf(code) : null;
      if (!room?.active || !inVoice(code, socket)) return;
      const username = me().displayName || me().username;
      if (payload.action === 'play' || payload.action === 'pause') {
        const given = Number(payload.positionSeconds);
        setClock(room, payload.action === 'play', Number.isFinite(given) ? given : syncOf(room).positionSeconds);
        toVoice(code, 'music-control', { channelCode: code, action: payload.action, username, syncState: syncOf(room) }, socket);
      } else if (payload.action === 'next' && mayControl(me(), room)) {
        toVoice(code, 'music-control', { channelCode: code, action: 'next', username }, socket);
      }
    });
    socket.on('music-finished', (payload) => {
      const code = codeOf(payload);
      const room = code ? roomOf(code) : null;
      if (!room?.active || room.active.trackId !== payload?.trackId) return;
      if (payload.isSkip === true && !mayControl(me(), room)) return;
      advance(code);
    });
    socket.on('music-stop', (payload) => {
      const code = codeOf(payload);
      const room = code ? roomOf(code) : null;
      if (room?.active && mayControl(me(), room)) stop(code);
    });
    socket.on('music-search', (payload) => {
      const code = codeOf(payload);
      const query = typeof payload?.query === 'string' ? payload.query : '';
      const offset = Number.isInteger(payload?.offset) ? payload.offset : 0;
      if (!code || !query) return;
      const results = state.musicSearch?.(query, offset) ?? [0, 1, 2].map((i) => ({
        videoId: videoIdOf(`${query}#${offset + i}`), title: `${query} ${offset + i + 1}`, channel: `Channel ${offset + i + 1}`, thumbnail: '',
      }));
      socket.emit('music-search-results', { code, results, query, offset });
    });
    socket.on('dj-alternatives', (payload, ack) => {
      if (typeof ack !== 'function') return;
      const results = state.musicAlternatives.filter((id) => id !== payload?.exclude).map((videoId) => ({ videoId, title: `Alternative ${videoId}` }));
      ack({ success: true, results });
    });
    socket.on('voice-join', (payload) => {
      const code = codeOf(payload);
      const room = code ? state.music.get(code) : null;
      if (!room?.active) return;
      socket.emit('music-shared', sharedPayload(code, room));
      socket.emit('music-queue-update', queuePayload(code, room));
    });
  }

  const pages = {
    '/dj-player.html': () => ({
      type: 'text/html; charset=utf-8',
      body: PLAYER_PAGE.replace('%CFG%', JSON.stringify(state.musicPlayer).replace(/</g, '\\u003c')),
    }),
  };

  const api = {
    musicState(code) {
      const room = state.music.get(code);
      return room ? { active: room.active, queue: room.queue.map((t) => t.trackId), sync: room.active ? syncOf(room) : null } : null;
    },
    /** A member's seek from elsewhere (the music panel). */
    musicSeek(code, positionSeconds, username) {
      const room = roomOf(code);
      setClock(room, room.clock?.isPlaying ?? true, positionSeconds);
      toVoice(code, 'music-seek', { channelCode: code, syncState: syncOf(room), username });
    },
  };

  return { connection, pages, api };
}
