// Trivia, run by the server: a game per room with questions from built-in categories or the
// room's uploaded batches, posted with their hints as chat lines; answers typed in the room chat
// are judged, scored and announced; the state goes to every member after each change. The room's
// question batches are uploaded (CSV: question, answers separated by ";", hint, category), listed
// and deleted over REST.
//
// Scripting through `state.trivia`: `roundMs` (time per question, default 2 minutes),
// `hintAfterMs` (default 1 minute), `failLoad` (a start finds no questions), `bank` (category ->
// questions { question, answers, hint }).

import { clampWhole, later, mayManage, roomGameKit } from './room-games.mjs';

const BOT = { id: 0, username: 'Trivia Bot' };
const COUNT = { min: 3, max: 200, fallback: 10 };
const WIN = { min: 0, max: 50, fallback: 0 };

const BANK = {
  general: [
    { question: 'How many days are in a leap year?', answers: ['366'], hint: 'One more than usual' },
    { question: 'What colour do you get by mixing blue and yellow?', answers: ['green'], hint: 'G…' },
    { question: 'How many legs does a spider have?', answers: ['8', 'eight'], hint: 'More than six' },
  ],
  science: [
    { question: 'What is the chemical symbol for water?', answers: ['H2O'], hint: 'H…O' },
    { question: 'Which planet is known as the Red Planet?', answers: ['Mars'], hint: 'Fourth from the sun' },
  ],
  geography: [
    { question: 'What is the capital of France?', answers: ['Paris'], hint: 'P…' },
    { question: 'Which is the largest ocean?', answers: ['Pacific', 'Pacific Ocean'], hint: 'Calm by name' },
  ],
  math: [
    { question: 'What is 7 times 8?', answers: ['56', 'fifty-six'], hint: 'Between 50 and 60' },
    { question: 'What is the square root of 81?', answers: ['9', 'nine'], hint: 'A single digit' },
  ],
};

/** Answers compare without case, outer spaces, doubled spaces or trailing punctuation. */
export function normalizeAnswer(text) {
  return String(text ?? '').toLowerCase().replace(/\s+/g, ' ').trim().replace(/[.!?]+$/, '');
}

/** One CSV line: fields split at commas outside quotes, doubled quotes inside quotes. */
function csvFields(line) {
  const fields = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') { field += '"'; i++; } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { fields.push(field); field = ''; } else field += c;
  }
  fields.push(field);
  return fields.map((f) => f.trim());
}

/** A batch file's questions and its rows that could not be read (1-based line numbers). */
export function parseBatch(text) {
  const questions = [];
  const errors = [];
  const lines = String(text).replace(/^\uFEFF/, '').split(/\r?\n/);
  lines.forEach((line, index) => {
    if (line.trim() === '' || (index === 0 && /^question\s*,/i.test(line))) return;
    const [question = '', answers = '', hint = '', category = ''] = csvFields(line);
    const accepted = answers.split(';').map((a) => a.trim()).filter(Boolean);
    if (!question || accepted.length === 0) errors.push({ row: index + 1, error: 'A question and at least one answer are needed' });
    else questions.push({ question, answers: accepted, hint, category: category || 'custom' });
  });
  return { questions, errors };
}

/** The named parts of a multipart body: name -> { filename, content }. */
function multipart(body, contentType) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? '');
  const parts = {};
  if (!boundary) return parts;
  for (const chunk of body.split(`--${boundary[1] ?? boundary[2]}`)) {
    const split = chunk.indexOf('\r\n\r\n');
    if (split < 0) continue;
    const head = chunk.slice(0, split);
    const name = /name="([^"]*)"/i.exec(head)?.[1];
    if (name === undefined) continue;
    parts[name] = { filename: /filename="([^"]*)"/i.exec(head)?.[1] ?? null, content: chunk.slice(split + 4).replace(/\r\n$/, '') };
  }
  return parts;
}

export default function trivia({ state, reply, userOf, bearer }) {
  state.trivia = { roundMs: 120_000, hintAfterMs: 60_000, failLoad: false, bank: BANK, games: new Map(), batches: new Map() };
  let io = null;
  let nextBatchId = 1;

  const { roomOf, reaches, toRoom, announce: post } = roomGameKit(state, () => io);
  const batchesOf = (code) => {
    if (!state.trivia.batches.has(code)) state.trivia.batches.set(code, []);
    return state.trivia.batches.get(code);
  };
  const announce = (room, content, type, extra = {}) => post(room, BOT, content, { trivia_announcement: true, trivia_type: type, ...extra });

  function stateOf(code) {
    const game = state.trivia.games.get(code);
    if (!game) return { channelCode: code, active: false, paused: false, currentQuestion: null, scores: {}, roundEnd: null };
    const q = game.questions[game.index];
    return {
      channelCode: code,
      active: true,
      paused: game.paused,
      currentQuestion: q ? {
        category: q.category, questionIndex: game.index, totalQuestions: game.questions.length, question: q.question, hint: game.hintShown ? q.hint : '',
      } : null,
      scores: Object.fromEntries([...game.scores].map(([id, s]) => [String(id), { ...s }])),
      roundEnd: game.paused ? null : game.roundEnd,
    };
  }
  const sendState = (room) => toRoom(room, 'trivia-state', stateOf(room.code));

  function clearTimers(game) {
    clearTimeout(game.hintTimer);
    clearTimeout(game.roundTimer);
  }

  /** Starts the question's clock with `left` ms to go; the hint comes when a minute is gone. */
  function runClock(room, game, left) {
    clearTimers(game);
    game.roundEnd = Date.now() + left;
    const untilHint = left - (state.trivia.roundMs - state.trivia.hintAfterMs);
    if (!game.hintShown && untilHint >= 0) {
      game.hintTimer = later(() => {
        const q = game.questions[game.index];
        game.hintShown = true;
        if (q.hint) announce(room, `💡 Hint: ${q.hint}`, 'question');
        sendState(room);
      }, untilHint);
    }
    game.roundTimer = later(() => {
      announce(room, `⏰ Time's up! The answer was **${game.questions[game.index].answers[0]}**`, 'question');
      nextQuestion(room, game);
    }, left);
  }

  function ask(room, game) {
    const q = game.questions[game.index];
    game.hintShown = false;
    announce(room, `❓ Question ${game.index + 1}/${game.questions.length} (${q.category}): ${q.question}`, 'question');
    runClock(room, game, state.trivia.roundMs);
    sendState(room);
  }

  function nextQuestion(room, game) {
    if (game.index + 1 >= game.questions.length) return endGame(room, game);
    game.index++;
    ask(room, game);
  }

  function endGame(room, game) {
    clearTimers(game);
    state.trivia.games.delete(room.code);
    const ranked = [...game.scores.values()].sort((a, b) => b.score - a.score);
    const colors = Object.fromEntries(ranked.map((s) => [s.username, s.color]).filter(([, c]) => c));
    const summary = ranked.length ? ranked.map((s) => `**${s.username}** ${s.score}`).join(', ') : 'nobody scored';
    announce(room, `🏁 Trivia over! Final scores: ${summary}`, 'gameover', { trivia_score_colors: colors });
    toRoom(room, 'trivia-active', { channelCode: room.code, active: false });
    sendState(room);
  }

  function questionsFor(code, categories, count) {
    const pool = [];
    for (const category of categories) {
      if (category === 'custom') for (const batch of batchesOf(code)) pool.push(...batch.questions);
      else for (const q of state.trivia.bank[category] ?? []) pool.push({ ...q, category });
    }
    return pool.slice(0, count);
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const managed = (payload, run) => {
      const room = roomOf(payload?.code);
      if (room && reaches(room, me().id) && mayManage(me(), room)) run(room, state.trivia.games.get(room.code));
    };

    socket.on('trivia-start', (payload) => managed(payload, (room, running) => {
      if (running) return;
      toRoom(room, 'trivia-loading', { channelCode: room.code });
      const categories = Array.isArray(payload.categories) ? payload.categories.filter((c) => typeof c === 'string') : [];
      const questions = state.trivia.failLoad ? [] : questionsFor(room.code, categories, clampWhole(payload.questionCount, COUNT));
      if (questions.length === 0) {
        toRoom(room, 'trivia-load-error', { channelCode: room.code });
        announce(room, 'Could not load trivia questions for those categories.', 'gameover');
        return;
      }
      const game = { questions, index: 0, paused: false, scores: new Map(), winScore: clampWhole(payload.winScore, WIN), hintShown: false, roundEnd: null, left: 0 };
      state.trivia.games.set(room.code, game);
      toRoom(room, 'trivia-active', { channelCode: room.code, active: true });
      announce(room, `🧠 Trivia started by **${me().username}**: ${questions.length} questions. Type your answers in chat!`, 'started',
        { trivia_score_colors: {} });
      ask(room, game);
    }));
    socket.on('trivia-pause', (payload) => managed(payload, (room, game) => {
      if (!game || game.paused) return;
      game.paused = true;
      game.left = Math.max(0, game.roundEnd - Date.now());
      clearTimers(game);
      sendState(room);
    }));
    socket.on('trivia-resume', (payload) => managed(payload, (room, game) => {
      if (!game || !game.paused) return;
      game.paused = false;
      runClock(room, game, game.left);
      sendState(room);
    }));
    socket.on('trivia-skip', (payload) => managed(payload, (room, game) => {
      if (!game) return;
      announce(room, `⏭ Skipped. The answer was **${game.questions[game.index].answers[0]}**`, 'question');
      nextQuestion(room, game);
    }));
    socket.on('trivia-end', (payload) => managed(payload, (room, game) => {
      if (game) endGame(room, game);
    }));
    socket.on('trivia-get-state', (payload) => {
      const room = roomOf(payload?.code);
      if (room && reaches(room, me().id)) socket.emit('trivia-state', stateOf(room.code));
    });

    // Answers are chat messages: the chat feature posts them, this judges them after.
    socket.on('send-message', (payload) => {
      const room = roomOf(payload?.code);
      const game = room ? state.trivia.games.get(room.code) : null;
      if (!game || game.paused || typeof payload.content !== 'string' || !reaches(room, me().id)) return;
      const q = game.questions[game.index];
      if (!q.answers.some((answer) => normalizeAnswer(answer) === normalizeAnswer(payload.content))) return;
      const user = me();
      const name = user.username;
      const entry = game.scores.get(user.id) ?? { username: name, score: 0, color: typeof user.subColor === 'string' ? user.subColor : null };
      entry.score++;
      game.scores.set(user.id, entry);
      clearTimers(game);
      announce(room, `🎉 **${name}** got it! The answer was **${q.answers[0]}** (${entry.score} pt${entry.score === 1 ? '' : 's'})`, 'win',
        { trivia_winner_id: user.id });
      if (game.winScore > 0 && entry.score >= game.winScore) endGame(room, game);
      else nextQuestion(room, game);
    });
  }

  const authed = (run) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    return run(user, request);
  };

  const batchRoutes = {
    GET: (room) => authed(() => reply(200, {
      batches: batchesOf(room.code).map(({ id, name, questions, createdAt }) => ({ id, name, questionCount: questions.length, createdAt })),
    })),
    POST: (room) => authed((user, { headers, body }) => {
      if (!mayManage(user, room)) return reply(403, { error: 'Only room managers can upload trivia' });
      const parts = multipart(body, headers['content-type']);
      if (!parts.file) return reply(400, { error: 'No file uploaded' });
      const { questions, errors } = parseBatch(parts.file.content);
      if (questions.length === 0) return reply(400, { error: 'No valid questions found in the file' });
      const name = (parts.name?.content.trim() || parts.file.filename || 'Batch').slice(0, 80);
      batchesOf(room.code).push({ id: nextBatchId++, name, questions, createdAt: new Date().toISOString() });
      toRoom(room, 'room-trivia-batches-updated', { channelCode: room.code });
      return reply(200, { inserted: questions.length, errors });
    }),
    DELETE: (room, id) => authed((user) => {
      if (!mayManage(user, room)) return reply(403, { error: 'Only room managers can delete trivia' });
      const list = batchesOf(room.code);
      const at = list.findIndex((b) => String(b.id) === id);
      if (at < 0) return reply(404, { error: 'Batch not found' });
      list.splice(at, 1);
      toRoom(room, 'room-trivia-batches-updated', { channelCode: room.code });
      return reply(200, { success: true });
    }),
  };

  function match(method, pathname) {
    const found = /^\/api\/rooms\/([^/]+)\/trivia\/batches(?:\/([^/]+))?$/.exec(pathname);
    if (!found) return null;
    const room = roomOf(decodeURIComponent(found[1]));
    const id = found[2] === undefined ? null : decodeURIComponent(found[2]);
    if (!room || !batchRoutes[method] || (method === 'DELETE') !== (id !== null)) return null;
    return batchRoutes[method](room, id);
  }

  const api = {
    /** The room's running game, or undefined. */
    triviaGame: (code) => state.trivia.games.get(code),
    triviaBatches: (code) => batchesOf(code),
    /** Ends every game's timers (a test's end). */
    stopTrivia() {
      for (const game of state.trivia.games.values()) clearTimers(game);
      state.trivia.games.clear();
    },
  };

  return { match, connection, api };
}
