// Trivia in the app's windows, against the test server: two players, each with a room pop-out and
// a Trivia game window that talks to the server only through its room window. A round answered
// by both in the room chat, the scoreboard the same in every window, the Manage panel's batches,
// and hostile strings through every Trivia view.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { roomMaker, seedUsers } from '../support/fixtures.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

// Level 30 sees and may open the game; only the room's creator (alice) may steer it.
const PLAYERS = [['alice', 60], ['bob', 61]];
let shells = [];

beforeEach(() => {
  seedUsers(server, PLAYERS.map(([name, id]) => [name, id, { displayName: name, effectiveLevel: 30 }]));
  server.state.trivia.bank = {
    general: [
      { question: 'Capital of France?', answers: ['Paris'], hint: 'P…' },
      { question: 'Largest ocean?', answers: ['Pacific'], hint: '' },
      { question: 'Seven times eight?', answers: ['56'], hint: '' },
    ],
  };
});

afterEach(async () => {
  server.stopTrivia();
  for (const shell of shells.splice(0)) await shell.close();
});

const user = (name) => server.state.users.find((u) => u.username === name);

const addRoom = roomMaker(() => server, 300, (id) => ({ code: `quiz${id}`, name: `Quiz ${id}`, created_by: user('alice').id }));

async function guard(page) {
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  return page;
}

/** A player's main window (which hands the session to new windows) and their room pop-out. */
async function enter(name, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shells.push(shell);
  const session = { token: server.issueToken(user(name).id), user: server.publicUser(user(name)) };
  const main = await shell.open('main', '/index.html', { session });
  await main.evaluate(() => window.__velmorinBoot);
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const room = await guard(await shell.open(`room-${code}`, `/index.html?popout=room&code=${code}`));
  await room.waitForSelector(`#room-float-modal-${code}`, { state: 'visible' });
  room.shell = shell;
  return room;
}

/** Opens the Trivia game window from the room's toolbar. */
async function openGame(room, code) {
  await room.click(`#room-float-tb-trivia-${code}`);
  const label = `trivia-${code}`;
  const game = await guard(await room.shell.waitFor('the Trivia window', () => room.shell.page(label)));
  // Whichever panel the game's state shows; the other stays in the page, hidden.
  await game.waitForSelector(`#room-trivia-setup-panel-${code}:visible, #room-trivia-game-panel-${code}:visible`);
  return game;
}

async function say(room, code, text) {
  await room.click(`#room-float-input-${code}`);
  await room.keyboard.type(text);
  await room.keyboard.press('Enter');
}

const scoreboard = (page, code) => page.$$eval(`#room-trivia-score-list-${code} .trivia-score-row`,
  (rows) => rows.map((row) => [...row.children].map((el) => el.textContent).join(' ')));
const waitForQuestion = (page, code, text) => page.waitForFunction(([c, t]) => document.getElementById(`room-trivia-qtext-${c}`)?.textContent === t, [code, text], { polling: 250 });
const clientEvents = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event);

test('a round answered by two players: the scoreboard agrees in every window, and requests go out once', async () => {
  const room = addRoom();
  const { code } = room;
  const alice = await enter('alice', code);
  const bob = await enter('bob', code);
  const aliceGame = await openGame(alice, code);
  assert.equal(await aliceGame.title(), `Trivia Bot — ${room.name}`);
  await alice.waitForSelector(`#room-float-tb-trivia-${code}.active`);
  assert.equal(await aliceGame.isVisible(`#room-trivia-manage-btn-${code}`), true, 'the creator manages');
  assert.equal(await aliceGame.textContent(`#room-trivia-status-${code}`), 'Idle');

  // One category only; numbers out of the fields' bounds are brought within them before sending.
  await aliceGame.click(`#room-trivia-cats-${code} [data-cat="general"]`);
  assert.deepEqual(await aliceGame.$$eval(`#room-trivia-cats-${code} .trivia-cat-chip.on`, (els) => els.map((el) => el.dataset.cat)), ['general']);
  await aliceGame.fill(`#room-trivia-count-${code}`, '2');
  await aliceGame.fill(`#room-trivia-winscore-${code}`, '2');
  await aliceGame.click(`#room-trivia-start-btn-${code}`);
  await waitForQuestion(aliceGame, code, 'Capital of France?');
  assert.deepEqual(clientEvents('trivia-start').map((e) => e.args[0]), [{ code, categories: ['general'], questionCount: 3, winScore: 2 }]);
  assert.equal(await aliceGame.textContent(`#room-trivia-status-${code}`), 'Active');
  assert.equal(await aliceGame.textContent(`#room-trivia-qmeta-${code}`), 'general · 1 / 3');
  assert.match(await aliceGame.textContent(`#room-trivia-timer-${code}`), /^1[12]\ds$/);

  // Bob's window opens while the game runs and catches up; he does not steer it.
  const bobGame = await openGame(bob, code);
  await waitForQuestion(bobGame, code, 'Capital of France?');
  assert.equal(await bobGame.$(`#room-trivia-manage-btn-${code}`), null);
  for (const page of [alice, bob]) await page.waitForSelector(`#room-float-tb-trivia-${code}.trivia-game-on`);

  await say(alice, code, 'paris');
  for (const page of [aliceGame, bobGame]) await waitForQuestion(page, code, 'Largest ocean?');
  await say(bob, code, 'Pacific');
  for (const page of [aliceGame, bobGame]) await waitForQuestion(page, code, 'Seven times eight?');
  for (const page of [aliceGame, bobGame]) {
    assert.deepEqual(await scoreboard(page, code), ['🥇 alice 1 pt', '🥈 bob 1 pt']);
    assert.equal(await page.textContent(`#room-trivia-qmeta-${code}`), 'general · 3 / 3');
  }
  // The room windows show the announcements, the winners' lines among them.
  for (const page of [alice, bob]) {
    await page.waitForFunction((c) => document.querySelectorAll(`#room-float-messages-${c} .trivia-announcement-msg.win`).length === 2, code);
    const wins = await page.$$eval(`#room-float-messages-${code} .trivia-announcement-msg.win strong`, (els) => els.map((el) => el.textContent));
    assert.deepEqual(wins.filter((t) => t === 'alice' || t === 'bob'), ['alice', 'bob']);
  }

  // Pause and resume from the creator's game window, relayed by her room window only.
  await aliceGame.click(`#room-trivia-pause-btn-${code}`);
  for (const page of [aliceGame, bobGame]) await page.waitForSelector(`#room-trivia-paused-badge-${code}`, { state: 'visible' });
  assert.equal(await bobGame.textContent(`#room-trivia-timer-${code}`), '—');
  await aliceGame.click(`#room-trivia-resume-btn-${code}`);
  await bobGame.waitForSelector(`#room-trivia-paused-badge-${code}`, { state: 'hidden' });
  assert.equal(clientEvents('trivia-pause').length, 1);
  assert.equal(clientEvents('trivia-resume').length, 1);

  // Bob reaches the winning score: the game ends everywhere.
  await say(alice, code, '55');
  await say(bob, code, '56');
  for (const page of [aliceGame, bobGame]) {
    await page.waitForSelector(`#room-trivia-setup-panel-${code}`, { state: 'visible' });
    assert.equal(await page.textContent(`#room-trivia-status-${code}`), 'Idle');
  }
  assert.equal(await aliceGame.textContent(`#room-trivia-start-btn-${code}`), 'Start Trivia');
  for (const page of [alice, bob]) {
    await page.waitForSelector(`#room-float-tb-trivia-${code}:not(.trivia-game-on)`);
    await page.waitForSelector(`#room-float-messages-${code} .trivia-announcement-msg.gameover`);
  }
  // A request outside Trivia's own, sent as a game window would, goes nowhere.
  await bobGame.evaluate((c) => window.__VELMORIN__.event.emit('game-panel-action', { code: c, kind: 'trivia', action: 'emit', event: 'send-message', data: { code: c, content: 'relayed' } }), code);
  await bobGame.evaluate((c) => window.__VELMORIN__.event.emit('game-panel-action', { code: c, kind: 'trivia', action: 'emit', event: 'trivia-get-state', data: { code: c } }), code);
  await bob.shell.waitFor('the relayed state request', () => clientEvents('trivia-get-state').length >= 3);
  assert.equal(server.roomMessages(code).some((m) => m.content === 'relayed'), false);

  // Closing the game window says bye: the toolbar button lets go.
  await bobGame.click(`#room-trivia-close-${code}`);
  await bob.waitForSelector(`#room-float-tb-trivia-${code}:not(.active)`);
  for (const shell of shells) assert.deepEqual([...shell.windows.values()].flatMap((w) => w.errors), []);
});

test('the Manage panel: batches listed, uploaded with skipped rows counted, deleted; a failed list says so', async () => {
  const room = addRoom();
  const { code } = room;
  const alice = await enter('alice', code);
  const game = await openGame(alice, code);
  await game.click(`#room-trivia-manage-btn-${code}`);
  await game.waitForFunction((c) => document.getElementById(`room-trivia-batch-list-${c}`).textContent.startsWith('No custom batches yet'), code);
  assert.equal(await game.isVisible(`#room-trivia-setup-panel-${code}`), false);
  assert.equal(await game.isDisabled(`#room-trivia-upload-btn-${code}`), true);

  const csv = 'question,answers,hint,category\n"Q1","a","",x\n"Q2","b;c","",x\n,missing,,\n"Q3","","",x\n"Q4","d","",x\n';
  await game.setInputFiles(`#room-trivia-file-input-${code}`, { name: 'quiz.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  assert.equal(await game.textContent(`#room-trivia-file-label-${code}`), 'quiz.csv');
  await game.fill(`#room-trivia-batch-name-${code}`, '  Friday night  ');
  await game.click(`#room-trivia-upload-btn-${code}`);
  await game.waitForSelector(`#room-trivia-upload-status-${code}.success`);
  assert.equal(await game.textContent(`#room-trivia-upload-status-${code}`), 'Uploaded 3 questions (2 rows skipped)');
  assert.equal(await game.textContent(`#room-trivia-file-label-${code}`), 'Choose a .csv or .txt file…');
  assert.equal(await game.isDisabled(`#room-trivia-upload-btn-${code}`), true);
  await game.waitForSelector(`#room-trivia-batch-list-${code} .trivia-batch-row`);
  assert.equal(await game.textContent(`#room-trivia-batch-list-${code} .trivia-batch-name`), 'Friday night');
  assert.match(await game.textContent(`#room-trivia-batch-list-${code} .trivia-batch-meta`), /^3 questions · /);

  await game.click(`#room-trivia-batch-list-${code} .trivia-batch-delete`);
  await game.click('#native-dialog-ok');
  await game.waitForFunction((c) => document.getElementById(`room-trivia-batch-list-${c}`).textContent.startsWith('No custom batches yet'), code);
  assert.deepEqual(server.triviaBatches(code), []);

  // The server's refusal of the list is a failure, not an empty list.
  const refused = server.log.length;
  await game.click(`#room-trivia-manage-back-${code}`);
  assert.equal(await game.isVisible(`#room-trivia-setup-panel-${code}`), true);
  server.state.tokens.clear();
  await game.click(`#room-trivia-manage-btn-${code}`);
  await game.waitForFunction((c) => document.getElementById(`room-trivia-batch-list-${c}`).textContent === 'Failed to load batches', code);
  assert.ok(server.log.slice(refused).some((e) => e.kind === 'http' && e.path === `/api/rooms/${code}/trivia/batches`));
});

test('hostile strings through the Trivia views stay text', async () => {
  const room = addRoom();
  const { code } = room;
  const alice = await enter('alice', code);
  const game = await openGame(alice, code);
  const hostile = HOSTILE_STRINGS;
  // Questions, hints, categories and player names from the server, as the panel shows them.
  const scores = Object.fromEntries(hostile.map((name, i) => [String(i), { username: name, score: i }]));
  for (const text of hostile) {
    server.push('trivia-state', {
      channelCode: code, active: true, paused: false, roundEnd: Date.now() + 60_000, scores,
      currentQuestion: { category: text, questionIndex: 0, totalQuestions: 3, question: text, hint: text },
    });
    await waitForQuestion(game, code, text);
    assert.equal(await game.textContent(`#room-trivia-hint-${code}`), text);
  }
  const names = await game.$$eval(`#room-trivia-score-list-${code} .trivia-score-name`, (els) => els.map((el) => el.textContent));
  assert.deepEqual(names, [...hostile].reverse(), 'highest score first');
  // Announcements in the room chat, with hostile colours beside the names.
  const colors = Object.fromEntries(hostile.map((name) => [name, name]));
  colors.amp = '#00ff00';
  colors.span = '#0000ff';
  for (const text of [...hostile, 'amp and span won **amp**']) {
    server.sendRoomMessageAs(code, user('alice').id, text, { trivia_announcement: true, trivia_type: text, trivia_score_colors: colors });
  }
  await alice.waitForFunction(([c, n]) => document.querySelectorAll(`#room-float-messages-${c} .trivia-announcement-msg`).length === n, [code, hostile.length + 1]);
  const shown = await alice.$$eval(`#room-float-messages-${code} .trivia-announcement-msg`, (els) => els.map((el) => [el.textContent, el.className]));
  assert.deepEqual(shown.slice(0, -1).map(([t]) => t), hostile);
  assert.ok(shown.every(([, cls]) => cls === 'trivia-announcement-msg'), 'an unknown type adds no class');
  const coloured = await alice.$$eval(`#room-float-messages-${code} .trivia-announcement-msg:last-child .trivia-name`, (els) => els.map((el) => [el.textContent, el.style.color]));
  assert.deepEqual(coloured, [['amp', 'rgb(0, 255, 0)'], ['span', 'rgb(0, 0, 255)'], ['amp', 'rgb(0, 255, 0)']]);
  assert.equal(await alice.$$eval(`#room-float-messages-${code} .trivia-announcement-msg img, #room-float-messages-${code} .trivia-announcement-msg script`, (els) => els.length), 0);

  // Batch names in the Manage panel.
  for (const [i, name] of hostile.entries()) server.triviaBatches(code).push({ id: 900 + i, name, questions: [], createdAt: new Date().toISOString() });
  await game.click(`#room-trivia-manage-btn-${code}`);
  await game.waitForFunction(([c, n]) => document.querySelectorAll(`#room-trivia-batch-list-${c} .trivia-batch-row`).length === n, [code, hostile.length]);
  assert.deepEqual(await game.$$eval(`#room-trivia-batch-list-${code} .trivia-batch-name`, (els) => els.map((el) => el.textContent)), hostile);
  assert.deepEqual([...alice.pwned, ...game.pwned], []);
});
