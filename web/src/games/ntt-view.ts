// The Name That Tune panel's elements: header, the search, ready, game and locked panels. Every
// id ends with "-" and the room code; all text from the server goes in as text.
import { element } from '../ui/element';
import { httpUrlOrNull } from '../util/urls';
import { NTT_GENRES, NTT_WIN_SCORE } from './ntt-rules';

type Button = HTMLButtonElement;
type Input = HTMLInputElement;

export interface SearchParts {
  input: Input;
  button: Button;
  empty: HTMLElement;
  results: HTMLElement;
  footer: HTMLElement;
  more: Button;
}

export interface NttElements {
  root: HTMLElement;
  header: HTMLElement;
  status: HTMLElement;
  close: Button;
  searchPanel: HTMLElement;
  search: SearchParts;
  chips: Button[];
  preQueue: HTMLElement;
  preCount: HTMLElement;
  preList: HTMLElement;
  preClear: Button;
  continuousQ: Input;
  timeLimitQ: Input;
  winScoreQ: Input;
  startQueued: Button;
  readyPanel: HTMLElement;
  readyArt: HTMLElement;
  readyTitle: HTMLElement;
  readyArtist: HTMLElement;
  continuous: Input;
  timeLimit: Input;
  winScore: Input;
  readyBack: Button;
  start: Button;
  gamePanel: HTMLElement;
  gameSearch: HTMLElement;
  gs: SearchParts;
  content: HTMLElement;
  songArt: HTMLElement;
  songTitle: HTMLElement;
  songArtist: HTMLElement;
  pausedBadge: HTMLElement;
  scoreboard: HTMLElement;
  queueSection: HTMLElement;
  pause: Button;
  resume: Button;
  skip: Button;
  end: Button;
  song: Button;
  back: Button;
  continuousGame: Input;
  timeLimitGame: Input;
  winScoreGame: Input;
  setWin: Button;
  reset: Button;
  lockedPanel: HTMLElement;
}

export const display = (el: HTMLElement, on: boolean): void => {
  el.style.display = on ? '' : 'none';
};

/** Art for a song: its thumbnail when it is an http(s) address, else a note. */
export function art(doc: Document, url: string, className: string): HTMLElement {
  const src = httpUrlOrNull(url);
  return src ? element(doc, 'img', { className, attrs: { src, alt: '', loading: 'lazy' } }) : element(doc, 'span', { className: `${className} ntt-art-none`, text: '🎵' });
}

export function buildNttPanel(doc: Document, code: string): NttElements {
  const id = (name: string): string => `room-ntt-${name}-${code}`;
  const button = (name: string | null, text: string, className = 'ntt-btn', title?: string): Button =>
    element(doc, 'button', { id: name ? id(name) : undefined, className, text, attrs: { type: 'button', ...(title ? { title } : {}) } });
  const check = (name: string, label: string): [Input, HTMLElement] => {
    const box = element(doc, 'input', { id: id(name), attrs: { type: 'checkbox' } });
    return [box, element(doc, 'label', { className: 'ntt-check' }, [box, label])];
  };
  const winField = (name: string): [Input, HTMLElement] => {
    const field = element(doc, 'input', {
      id: id(name), className: 'ntt-number',
      attrs: { type: 'number', min: String(NTT_WIN_SCORE.min), max: String(NTT_WIN_SCORE.max), step: '1', value: '0' },
    });
    return [field, element(doc, 'label', { className: 'ntt-check' }, ['Win Score', field])];
  };
  const searchParts = (prefix: string, emptyText: string): SearchParts => ({
    input: element(doc, 'input', { id: id(`${prefix}-input`), className: 'room-karaoke-input', attrs: { type: 'text', maxlength: '200', placeholder: 'Search songs…', autocomplete: 'off' } }),
    button: button(`${prefix}-btn`, 'Search', 'room-karaoke-search-btn'),
    empty: element(doc, 'div', { id: id(`${prefix}-empty`), className: 'ntt-empty', text: emptyText }),
    results: element(doc, 'div', { id: id(`${prefix}-results`), className: 'room-karaoke-results' }),
    footer: element(doc, 'div', { id: id(`${prefix}-footer`), className: 'room-karaoke-footer' }),
    more: button(`${prefix}-more-btn`, 'Load more results', 'room-karaoke-more-btn'),
  });
  const searchBlock = (parts: SearchParts): HTMLElement[] => {
    parts.footer.append(parts.more);
    display(parts.footer, false);
    return [element(doc, 'div', { className: 'room-karaoke-search' }, [parts.input, parts.button]), parts.empty, parts.results, parts.footer];
  };

  const status = element(doc, 'span', { id: id('status'), className: 'ntt-status', text: 'Idle' });
  const close = button('close', '×', 'room-karaoke-close trivia-icon-btn');
  close.setAttribute('aria-label', 'Close');
  const header = element(doc, 'div', { id: id('drag-handle'), className: 'room-karaoke-header ntt-header' }, [
    element(doc, 'span', { className: 'ntt-title', text: '🎶 Name That Tune' }), status, close,
  ]);

  const search = searchParts('search', 'Loading suggestions…');
  display(search.empty, false);
  const chips = NTT_GENRES.map(([key, label]) => element(doc, 'button', { className: 'ntt-genre-chip', text: label, attrs: { type: 'button', 'data-genre': key, 'aria-pressed': 'false' } }));
  const preCount = element(doc, 'span', { className: 'ntt-pre-count' });
  const preList = element(doc, 'div', { id: id('pregame-list'), className: 'ntt-queue-list' });
  const preClear = button(null, 'Clear', 'ntt-link-btn');
  const [continuousQ, continuousQLabel] = check('continuous-q', 'Continuous');
  const [timeLimitQ, timeLimitQLabel] = check('time-limit-q', '1-Min Limit');
  const [winScoreQ, winScoreQLabel] = winField('win-score-q');
  const startQueued = button('start-queued-btn', 'Start NTT', 'ntt-btn ntt-start');
  const preQueue = element(doc, 'div', { id: id('pregame-queue'), className: 'ntt-pregame' }, [
    element(doc, 'div', { className: 'ntt-row' }, [preCount, preClear]), preList,
    element(doc, 'div', { className: 'ntt-row' }, [continuousQLabel, timeLimitQLabel, winScoreQLabel]), startQueued,
  ]);
  display(preQueue, false);
  const [searchBox, ...searchRest] = searchBlock(search);
  const searchPanel = element(doc, 'div', { id: id('search-panel'), className: 'ntt-panel' }, [
    searchBox, element(doc, 'div', { id: id('genre-chips'), className: 'ntt-genres' }, chips), ...searchRest, preQueue,
  ]);

  const readyArt = element(doc, 'div', { className: 'ntt-ready-art' });
  const readyTitle = element(doc, 'div', { className: 'ntt-song-title' });
  const readyArtist = element(doc, 'div', { className: 'ntt-song-artist' });
  const [continuous, continuousLabel] = check('continuous', 'Continuous Random Playback');
  const [timeLimit, timeLimitLabel] = check('time-limit', '1-Minute Time Limit');
  const [winScore, winScoreLabel] = winField('win-score');
  const readyBack = button('ready-back', 'Back');
  const start = button('start-btn', 'Start NTT', 'ntt-btn ntt-start');
  const readyPanel = element(doc, 'div', { id: id('ready-panel'), className: 'ntt-panel' }, [
    readyArt, readyTitle, readyArtist, continuousLabel, timeLimitLabel, winScoreLabel,
    element(doc, 'div', { className: 'ntt-row' }, [readyBack, start]),
  ]);
  display(readyPanel, false);

  const gs = searchParts('gs', 'Search for a song to play next.');
  const gameSearch = element(doc, 'div', { id: id('game-search'), className: 'ntt-panel' }, searchBlock(gs));
  display(gameSearch, false);
  const songArt = element(doc, 'div', { className: 'ntt-song-art' });
  const songTitle = element(doc, 'div', { className: 'ntt-song-title' });
  const songArtist = element(doc, 'div', { className: 'ntt-song-artist' });
  const pausedBadge = element(doc, 'span', { className: 'ntt-paused-badge', text: 'Paused' });
  display(pausedBadge, false);
  const scoreboard = element(doc, 'div', { id: id('scoreboard'), className: 'ntt-scoreboard' });
  const queueSection = element(doc, 'div', { id: id('queue-section'), className: 'ntt-up-next' });
  display(queueSection, false);
  const content = element(doc, 'div', { id: id('game-content'), className: 'ntt-game-content' }, [
    element(doc, 'div', { className: 'ntt-current' }, [songArt, element(doc, 'div', { className: 'ntt-current-info' }, [
      element(doc, 'div', { className: 'ntt-answer-label', text: 'Answer' }), songTitle, songArtist, pausedBadge,
    ])]),
    scoreboard, queueSection,
  ]);
  const pause = button('pause-btn', 'Pause');
  const resume = button('resume-btn', 'Resume');
  display(resume, false);
  const skip = button('skip-btn', 'Skip');
  const end = button('end-btn', 'End NTT', 'ntt-btn ntt-danger');
  const song = button('song-btn', 'Song');
  const back = button('back-btn', 'Back');
  display(back, false);
  const [continuousGame, continuousGameLabel] = check('continuous-game', 'Continuous');
  const [timeLimitGame, timeLimitGameLabel] = check('time-limit-game', '1-Min Limit');
  const [winScoreGame, winScoreGameLabel] = winField('win-score-game');
  const setWin = button('set-win-btn', 'Set');
  const reset = button('reset-btn', 'Reset');
  const gamePanel = element(doc, 'div', { id: id('game-panel'), className: 'ntt-panel' }, [
    gameSearch, content,
    element(doc, 'div', { className: 'ntt-controls' }, [pause, resume, skip, end, song, back]),
    element(doc, 'div', { className: 'ntt-settings' }, [continuousGameLabel, timeLimitGameLabel, winScoreGameLabel, setWin, reset]),
  ]);
  display(gamePanel, false);

  const lockedPanel = element(doc, 'div', { id: id('locked-panel'), className: 'ntt-panel ntt-locked' }, [
    element(doc, 'div', { className: 'ntt-locked-title', text: 'NTT Game in Progress' }),
    element(doc, 'div', { className: 'ntt-locked-text', text: 'A game is currently running.\nOnly the Game Master, kapitan, or moderators can control it.' }),
  ]);
  display(lockedPanel, false);

  const root = element(doc, 'div', { className: 'room-karaoke-popup room-ntt-popup' }, [
    header, searchPanel, readyPanel, gamePanel, lockedPanel, element(doc, 'div', { id: id('resize'), className: 'ntt-resize' }),
  ]);
  return {
    root, header, status, close, searchPanel, search, chips, preQueue, preCount, preList, preClear, continuousQ, timeLimitQ, winScoreQ, startQueued,
    readyPanel, readyArt, readyTitle, readyArtist, continuous, timeLimit, winScore, readyBack, start,
    gamePanel, gameSearch, gs, content, songArt, songTitle, songArtist, pausedBadge, scoreboard, queueSection,
    pause, resume, skip, end, song, back, continuousGame, timeLimitGame, winScoreGame, setWin, reset, lockedPanel,
  };
}
