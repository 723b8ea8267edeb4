// A page of room windows without the app shell, with the room games set up on a fake socket:
// what it sent, its dialogs, and a way to fire the server's game events.
import assert from 'node:assert/strict';
import { Window } from 'happy-dom';
import { SearchPurposes } from '../../../../web/src/app/search-purposes.ts';
import { setUpGames } from '../../../../web/src/games/games.ts';
import type { User } from '../../../../web/src/net/records.ts';
import { FakeClock } from './fake-clock.ts';
import { recordingPort } from './fake-socket.ts';
import { windowState } from './window.ts';

export const CODE = 'quiz';

export function setUpGamesPage({ user = { id: 5, username: 'ann' } as User, dialogAnswer = true as unknown } = {}) {
  const window = new Window({ url: 'http://127.0.0.1/', width: 1200, height: 900 });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = `<div id="room-float-modal-${CODE}" style="position:fixed;z-index:300"><button id="room-float-tb-trivia-${CODE}">Trivia</button><button id="room-float-tb-ntt-${CODE}">NTT</button><button id="room-float-tb-ytmusic-${CODE}">Music</button>
    <div id="room-float-messages-${CODE}"></div></div>`;
  const clock = new FakeClock();
  const state = windowState();
  state.account.currentUser = user;
  state.account.channels = [{ code: CODE, name: 'Quiz', created_by: 5 }];
  const { port: socket, sent, handlers } = recordingPort();
  const dialogs: unknown[] = [];
  const searches = new SearchPurposes();
  /** What the room's music was told of the game: ['game', code, active] and ['reveal', code]. */
  const tune: unknown[][] = [];
  const games = setUpGames({
    doc,
    clock,
    state,
    bus: { emit: () => undefined, listen: () => () => undefined },
    hasBus: () => false,
    hasWindows: () => false,
    api: async () => ({ ok: true, status: 200, data: { batches: [] }, error: null, field: null, code: null }),
    dialog: async (options) => {
      dialogs.push(options);
      return dialogAnswer;
    },
    socket,
    openGameWindow: () => assert.fail('no game windows without the shell'),
    closeWindowLabelled: () => undefined,
    closeOwnWindow: () => undefined,
    wirePin: () => () => undefined,
    setWindowTitle: () => undefined,
    searches,
    tune: { setGame: (code, active) => void tune.push(['game', code, active]), reveal: (code) => void tune.push(['reveal', code]) },
  });
  const $ = <T extends HTMLElement = HTMLElement>(id: string) => doc.getElementById(`${id}-${CODE}`) as T;
  const fire = (event: string, data: Record<string, unknown>) => handlers.get(event)!({ channelCode: CODE, ...data });
  return { doc, clock, games, sent, fire, $, dialogs, state, handlers, searches, tune };
}

