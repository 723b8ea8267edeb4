// Name That Tune, run by the server: a song plays without its name, members guess its title in
// the room chat, the first right guess wins the round. The game master (who started it) and the
// room's managers steer it and may award a round by hand, naming the winner by user id. Only
// they get the state (it holds the answer); every member gets the running flag and the lines.
//
// Scripting through `state.ntt`: `roundMs` (the time limit of a round, default 60 s),
// `hintAfterMs` (default 20 s).
import { clampWhole, later, mayManage, roomGameKit } from './room-games.mjs';

const BOT = { id: 0, username: 'NTT Bot' };
const WIN = { min: 0, max: 999, fallback: 0 };
const QUEUE_MAX = 50;
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

/** A title as guesses are compared with it: lower case, no bracketed parts, letters and digits. */
export function normalizeTitle(text) {
  return String(text ?? '').toLowerCase().replace(/[([].*?[)\]]/g, ' ').replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
}

/** A guess names the song: the whole title, or the part after the artist ("Artist - Song"). */
export function guessMatches(guess, title) {
  const said = normalizeTitle(guess);
  if (!said) return false;
  const whole = String(title ?? '');
  const song = whole.includes(' - ') ? whole.slice(whole.lastIndexOf(' - ') + 3) : whole;
  return said === normalizeTitle(whole) || said === normalizeTitle(song);
}

/** The song of a request, or null without a valid video id. */
function songOf(payload) {
  if (!payload || typeof payload.videoId !== 'string' || !VIDEO_ID.test(payload.videoId)) return null;
  const text = (v) => (typeof v === 'string' ? v : '');
  return { videoId: payload.videoId, title: text(payload.title), channel: text(payload.channel), thumbnail: text(payload.thumbnail) };
}

export default function nameThatTune({ state }) {
  state.ntt = { roundMs: 60_000, hintAfterMs: 20_000, games: new Map() };
  let io = null;
  let randomSong = 1;
  const { roomOf, reaches, toRoom, announce: post } = roomGameKit(state, () => io);
  const announce = (room, content, type, extra = {}) => post(room, BOT, content, { ntt_announcement: true, ntt_type: type, ...extra });
  const userBy = (id) => state.users.find((u) => u.id === id) ?? null;
  const nameOf = (user) => user.displayName || user.username;

  /** Steering: the managers, and the game master of the running game. */
  const mayControl = (user, room) => mayManage(user, room) || state.ntt.games.get(room.code)?.gameMasterId === user?.id;

  function stateOf(code) {
    const game = state.ntt.games.get(code);
    if (!game) return { channelCode: code, active: false, paused: false, currentSong: null, scores: {}, queue: [] };
    const { currentSong: song } = game;
    return {
      channelCode: code, active: true, paused: game.paused,
      currentSong: song ? { title: song.title, channel: song.channel, thumbnail: song.thumbnail } : null,
      continuous: game.continuous, timeLimitEnabled: game.timeLimitEnabled, winScore: game.winScore,
      scores: scoresOf(game), queue: game.queue.map(({ title, thumbnail }) => ({ title, thumbnail })),
    };
  }
  const scoresOf = (game) => Object.fromEntries([...game.scores].map(([id, s]) => [String(id), { username: s.username, score: s.score }]));
  const sendState = (room) => toRoom(room, 'ntt-state', stateOf(room.code), (user) => mayControl(user, room));
  const activeFlag = (room, game) => ({ channelCode: room.code, active: !!game, gameMasterId: game ? game.gameMasterId : null });

  function clearTimers(game) {
    clearTimeout(game.hintTimer);
    clearTimeout(game.roundTimer);
  }

  function runClock(room, game) {
    clearTimers(game);
    const song = game.currentSong;
    if (!song || game.paused) return;
    game.hintTimer = later(() => {
      const word = normalizeTitle(song.title).split(' ')[0] ?? '';
      announce(room, `💡 Hint: the title starts with "${word.slice(0, 1).toUpperCase()}"`, 'hint');
    }, state.ntt.hintAfterMs);
    if (game.timeLimitEnabled) {
      game.roundTimer = later(() => {
        announce(room, `⏰ Time's up! The song was **${song.title}**`, 'ended');
        nextRound(room, game);
      }, state.ntt.roundMs);
    }
  }

  /** The round's song on the room's music player, the game's queue after it: the server names them there as for any track. */
  const playOn = (room, game, song) => state.roomMusic?.play(room.code, [song, ...game.queue].map((s) => ({
    url: `https://www.youtube.com/watch?v=${s.videoId}`, title: s.title,
  })), BOT.username);

  function play(room, game, song) {
    game.currentSong = song;
    playOn(room, game, song);
    runClock(room, game);
    sendState(room);
  }

  /** The queue's next song, a random one in continuous mode, or none until a controller picks one. */
  function nextRound(room, game) {
    clearTimers(game);
    const next = game.queue.shift();
    if (next) return play(room, game, next);
    if (game.continuous) {
      const genre = game.genres[randomSong % Math.max(1, game.genres.length)] ?? 'pop';
      const n = randomSong++;
      return play(room, game, { videoId: `rnd${String(n).padStart(8, '0')}`, title: `${genre} hit ${n}`, channel: 'Radio', thumbnail: '' });
    }
    game.currentSong = null;
  }

  function award(room, game, user) {
    const entry = game.scores.get(user.id) ?? { username: nameOf(user), score: 0, color: typeof user.subColor === 'string' ? user.subColor : null };
    entry.score++;
    game.scores.set(user.id, entry);
    clearTimers(game);
    announce(room, `🎉 ${entry.username} named it! The song was ${game.currentSong.title} (${entry.score} pt${entry.score === 1 ? '' : 's'})`, 'win',
      { ntt_winner_id: user.id });
    toRoom(room, 'ntt-round-win', { channelCode: room.code, scores: scoresOf(game), continuous: game.continuous });
    if (game.winScore > 0 && entry.score >= game.winScore) return endGame(room, game);
    nextRound(room, game);
  }

  function endGame(room, game) {
    clearTimers(game);
    state.ntt.games.delete(room.code);
    const ranked = [...game.scores.values()].sort((a, b) => b.score - a.score);
    const colors = Object.fromEntries(ranked.map((s) => [s.username, s.color]).filter(([, c]) => c));
    const summary = ranked.length ? ranked.map((s) => `${s.username} ${s.score}`).join(', ') : 'nobody scored';
    announce(room, `🏁 Name That Tune is over! Final scores: ${summary}`, 'gameover', { ntt_score_colors: colors });
    state.roomMusic?.stop(room.code);
    toRoom(room, 'ntt-active', activeFlag(room, null));
    toRoom(room, 'ntt-state', stateOf(room.code));
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    /** A request of a member who may steer the room's game. */
    const steer = (event, run) => socket.on(event, (payload) => {
      const room = roomOf(payload?.code);
      if (room && reaches(room, me().id) && mayControl(me(), room)) run(room, state.ntt.games.get(room.code), payload);
    });
    const running = (event, run) => steer(event, (room, game, payload) => {
      if (game) run(room, game, payload);
    });

    steer('ntt-start', (room, game, payload) => {
      const song = songOf(payload);
      if (!song) return;
      const settings = { continuous: payload.continuous === true, timeLimitEnabled: payload.timeLimitEnabled === true, winScore: clampWhole(payload.winScore, WIN) };
      const queue = (Array.isArray(payload.queue) ? payload.queue : []).map(songOf).filter(Boolean).slice(0, QUEUE_MAX);
      if (game) {
        // A controller picks the next round's song in a running game.
        Object.assign(game, settings, { queue });
        return play(room, game, song);
      }
      const genres = (Array.isArray(payload.genres) ? payload.genres : []).filter((g) => typeof g === 'string');
      const created = { gameMasterId: me().id, ...settings, queue, genres, scores: new Map(), paused: false, currentSong: null };
      state.ntt.games.set(room.code, created);
      toRoom(room, 'ntt-active', activeFlag(room, created));
      announce(room, `🎶 Name That Tune started by ${nameOf(me())}! Type the song's title in chat.`, 'started');
      play(room, created, song);
    });
    running('ntt-pause', (room, game) => {
      game.paused = true;
      clearTimers(game);
      sendState(room);
    });
    running('ntt-resume', (room, game) => {
      game.paused = false;
      runClock(room, game);
      sendState(room);
    });
    running('ntt-skip', (room, game) => {
      if (game.currentSong) announce(room, `⏭ Skipped. The song was **${game.currentSong.title}**`, 'ended');
      nextRound(room, game);
      sendState(room);
    });
    running('ntt-end', (room, game) => endGame(room, game));
    running('ntt-reset-scores', (room, game) => {
      game.scores.clear();
      sendState(room);
    });
    running('ntt-set-win-score', (room, game, payload) => {
      game.winScore = clampWhole(payload.winScore, WIN);
      sendState(room);
    });
    running('ntt-toggle-continuous', (room, game, payload) => {
      game.continuous = payload.continuous === true;
      sendState(room);
    });
    running('ntt-toggle-time-limit', (room, game, payload) => {
      game.timeLimitEnabled = payload.timeLimitEnabled === true;
      runClock(room, game);
      sendState(room);
    });
    running('ntt-play-song', (room, game, payload) => {
      const song = songOf(payload);
      if (song) play(room, game, song);
    });
    running('ntt-queue-song', (room, game, payload) => {
      const song = songOf(payload);
      if (song && game.queue.length < QUEUE_MAX) game.queue.push(song);
      sendState(room);
    });
    running('ntt-dequeue-song', (room, game, payload) => {
      if (Number.isInteger(payload.index) && payload.index >= 0 && payload.index < game.queue.length) game.queue.splice(payload.index, 1);
      sendState(room);
    });
    // The winner is the user the id names; the name sent along is not trusted.
    running('ntt-manual-approve', (room, game, payload) => {
      const winner = typeof payload.userId === 'number' ? userBy(payload.userId) : null;
      if (!winner || !reaches(room, winner.id) || !game.currentSong || game.paused) return;
      award(room, game, winner);
    });
    socket.on('ntt-get-state', (payload) => {
      const room = roomOf(payload?.code);
      if (!room || !reaches(room, me().id)) return;
      const game = state.ntt.games.get(room.code);
      if (!game || mayControl(me(), room)) socket.emit('ntt-state', stateOf(room.code));
    });

    // Guesses are chat messages: the chat feature posts them, this judges them after.
    socket.on('send-message', (payload) => {
      const room = roomOf(payload?.code);
      const game = room ? state.ntt.games.get(room.code) : null;
      if (!game || game.paused || !game.currentSong || typeof payload.content !== 'string' || !reaches(room, me().id)) return;
      if (guessMatches(payload.content, game.currentSong.title)) award(room, game, me());
    });
  }

  const api = {
    nttGame: (code) => state.ntt.games.get(code),
    stopNtt() {
      for (const game of state.ntt.games.values()) clearTimers(game);
      state.ntt.games.clear();
    },
  };

  return { connection, api };
}
