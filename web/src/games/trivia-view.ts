// The Trivia panel's elements: header, setup, game and manage panels. Every id ends with "-" and
// the room code; all text is set as text.
import { element } from '../ui/element';
import { TRIVIA_CATEGORIES, QUESTION_COUNT, WIN_SCORE } from './trivia-rules';

export interface TriviaElements {
  root: HTMLElement;
  header: HTMLElement;
  status: HTMLElement;
  manageButton: HTMLButtonElement | null;
  close: HTMLButtonElement;
  setup: HTMLElement;
  chips: HTMLButtonElement[];
  count: HTMLInputElement;
  winScore: HTMLInputElement;
  start: HTMLButtonElement;
  game: HTMLElement;
  progress: HTMLElement;
  meta: HTMLElement;
  question: HTMLElement;
  hintRow: HTMLElement;
  hint: HTMLElement;
  timer: HTMLElement;
  pausedBadge: HTMLElement;
  scores: HTMLElement;
  pause: HTMLButtonElement;
  resume: HTMLButtonElement;
  skip: HTMLButtonElement;
  end: HTMLButtonElement;
  manage: HTMLElement;
  batchList: HTMLElement;
  template: HTMLButtonElement;
  batchName: HTMLInputElement;
  file: HTMLInputElement;
  fileLabel: HTMLElement;
  upload: HTMLButtonElement;
  uploadStatus: HTMLElement;
  back: HTMLButtonElement;
}

export const NO_FILE_LABEL = 'Choose a .csv or .txt file…';
export const START_LABEL = 'Start Trivia';
export const LOADING_LABEL = 'Loading questions…';
export const UPLOAD_LABEL = 'Upload Batch';

export function buildTriviaPanel(doc: Document, code: string, manager: boolean): TriviaElements {
  const id = (name: string): string => `room-trivia-${name}-${code}`;
  const button = (name: string, text: string, className = 'trivia-btn'): HTMLButtonElement =>
    element(doc, 'button', { id: id(name), className, text, attrs: { type: 'button' } });
  const numberField = (name: string, min: number, max: number, value: number): HTMLInputElement =>
    element(doc, 'input', { id: id(name), className: 'trivia-number', attrs: { type: 'number', min: String(min), max: String(max), step: '1', value: String(value) } });

  const status = element(doc, 'span', { id: id('status'), className: 'trivia-status', text: 'Idle' });
  const manageButton = manager ? button('manage-btn', 'Manage', 'trivia-icon-btn') : null;
  const close = button('close', '×', 'room-karaoke-close trivia-icon-btn');
  close.setAttribute('aria-label', 'Close');
  const header = element(doc, 'div', { id: id('drag'), className: 'room-karaoke-header trivia-header' }, [
    element(doc, 'span', { className: 'trivia-title', text: '🧠 Trivia' }),
    status,
    ...(manageButton ? [manageButton] : []),
    close,
  ]);

  const chips = TRIVIA_CATEGORIES.map(([name, label]) =>
    element(doc, 'button', { className: 'trivia-cat-chip on', text: label, attrs: { type: 'button', 'data-cat': name, 'aria-pressed': 'true' } }));
  const count = numberField('count', QUESTION_COUNT.min, QUESTION_COUNT.max, QUESTION_COUNT.fallback);
  const winScore = numberField('winscore', WIN_SCORE.min, WIN_SCORE.max, WIN_SCORE.fallback);
  const start = button('start-btn', START_LABEL, 'trivia-btn trivia-start');
  const setup = element(doc, 'div', { id: id('setup-panel'), className: 'trivia-setup' }, [
    element(doc, 'div', { className: 'trivia-label', text: 'Categories' }),
    element(doc, 'div', { id: id('cats'), className: 'trivia-cats' }, chips),
    element(doc, 'div', { className: 'trivia-fields' }, [
      element(doc, 'label', { className: 'trivia-field' }, [doc.createTextNode('Questions'), count]),
      element(doc, 'label', { className: 'trivia-field' }, [doc.createTextNode('Win Score'), winScore,
        element(doc, 'span', { className: 'trivia-field-note', text: '(0 = play all)' })]),
    ]),
    element(doc, 'p', { className: 'trivia-note', text: '⏱ 2 minutes per question · Hint after 1 min · Type answers in chat' }),
    start,
  ]);

  const progress = element(doc, 'div', { id: id('progress'), className: 'trivia-progress-bar' });
  const hint = element(doc, 'span', { id: id('hint'), className: 'trivia-hint' });
  const hintRow = element(doc, 'div', { id: id('hint-row'), className: 'trivia-hint-row' }, [element(doc, 'span', { text: '💡 Hint: ' }), hint]);
  hintRow.style.display = 'none';
  const pausedBadge = element(doc, 'span', { id: id('paused-badge'), className: 'trivia-paused-badge', text: 'Paused' });
  pausedBadge.style.display = 'none';
  const pause = button('pause-btn', 'Pause');
  const resume = button('resume-btn', 'Resume');
  resume.style.display = 'none';
  const skip = button('skip-btn', 'Skip');
  const end = button('end-btn', 'End Game', 'trivia-btn trivia-danger');
  const meta = element(doc, 'span', { id: id('qmeta'), className: 'trivia-qmeta' });
  const timer = element(doc, 'span', { id: id('timer'), className: 'trivia-timer', text: '—' });
  const question = element(doc, 'div', { id: id('qtext'), className: 'trivia-qtext' });
  const scores = element(doc, 'div', { id: id('score-list'), className: 'trivia-score-list' });
  const game = element(doc, 'div', { id: id('game-panel'), className: 'trivia-game' }, [
    element(doc, 'div', { className: 'trivia-progress' }, [progress]),
    element(doc, 'div', { className: 'trivia-qhead' }, [meta, timer, pausedBadge]),
    question,
    hintRow,
    element(doc, 'div', { className: 'trivia-label', text: 'Scoreboard' }),
    scores,
    element(doc, 'div', { className: 'trivia-controls' }, [pause, resume, skip, end]),
  ]);
  game.style.display = 'none';

  const file = element(doc, 'input', { id: id('file-input'), className: 'trivia-file-input', attrs: { type: 'file', accept: '.csv,.txt' } });
  const fileLabel = element(doc, 'label', { id: id('file-label'), className: 'trivia-file-label', text: NO_FILE_LABEL, attrs: { for: id('file-input') } });
  const upload = button('upload-btn', UPLOAD_LABEL, 'trivia-btn trivia-start');
  upload.disabled = true;
  const batchList = element(doc, 'div', { id: id('batch-list'), className: 'trivia-batch-list' });
  const template = button('template', 'Download template', 'trivia-link-btn');
  const batchName = element(doc, 'input', { id: id('batch-name'), className: 'trivia-text', attrs: { type: 'text', maxlength: '80', placeholder: 'Batch name (optional)' } });
  const uploadStatus = element(doc, 'div', { id: id('upload-status'), className: 'trivia-upload-status' });
  const back = button('manage-back', 'Back');
  const manage = element(doc, 'div', { id: id('manage-panel'), className: 'trivia-manage' }, [
    element(doc, 'div', { className: 'trivia-label', text: 'My Trivia batches' }),
    batchList, template, batchName, file, fileLabel, upload, uploadStatus, back,
  ]);
  manage.style.display = 'none';

  const root = element(doc, 'div', { className: 'room-karaoke-popup room-trivia-popup' }, [header, setup, game, manage]);
  return {
    root, header, status, manageButton, close, setup, chips, count, winScore, start,
    game, progress, meta, question, hintRow, hint, timer, pausedBadge, scores, pause, resume, skip, end,
    manage, batchList, template, batchName, file, fileLabel, upload, uploadStatus, back,
  };
}
