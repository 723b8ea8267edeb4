// The Trivia panel's elements: header, setup, game and manage panels. Every id ends with "-" and
// the room code; all text is set as text.
import { TRIVIA_CATEGORIES, QUESTION_COUNT, WIN_SCORE } from './trivia-rules';

interface MakeInit {
  id?: string;
  cls?: string;
  text?: string;
  attrs?: Record<string, string>;
}

export function make<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, init: MakeInit = {}, children: Node[] = []): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (init.id) el.id = init.id;
  if (init.cls) el.className = init.cls;
  if (init.text !== undefined) el.textContent = init.text;
  for (const [name, value] of Object.entries(init.attrs ?? {})) el.setAttribute(name, value);
  el.append(...children);
  return el;
}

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
  const button = (name: string, text: string, cls = 'trivia-btn'): HTMLButtonElement =>
    make(doc, 'button', { id: id(name), cls, text, attrs: { type: 'button' } });
  const numberField = (name: string, min: number, max: number, value: number): HTMLInputElement =>
    make(doc, 'input', { id: id(name), cls: 'trivia-number', attrs: { type: 'number', min: String(min), max: String(max), step: '1', value: String(value) } });

  const status = make(doc, 'span', { id: id('status'), cls: 'trivia-status', text: 'Idle' });
  const manageButton = manager ? button('manage-btn', 'Manage', 'trivia-icon-btn') : null;
  const close = button('close', '×', 'room-karaoke-close trivia-icon-btn');
  close.setAttribute('aria-label', 'Close');
  const header = make(doc, 'div', { id: id('drag'), cls: 'room-karaoke-header trivia-header' }, [
    make(doc, 'span', { cls: 'trivia-title', text: '🧠 Trivia' }),
    status,
    ...(manageButton ? [manageButton] : []),
    close,
  ]);

  const chips = TRIVIA_CATEGORIES.map(([name, label]) =>
    make(doc, 'button', { cls: 'trivia-cat-chip on', text: label, attrs: { type: 'button', 'data-cat': name, 'aria-pressed': 'true' } }));
  const count = numberField('count', QUESTION_COUNT.min, QUESTION_COUNT.max, QUESTION_COUNT.fallback);
  const winScore = numberField('winscore', WIN_SCORE.min, WIN_SCORE.max, WIN_SCORE.fallback);
  const start = button('start-btn', START_LABEL, 'trivia-btn trivia-start');
  const setup = make(doc, 'div', { id: id('setup-panel'), cls: 'trivia-setup' }, [
    make(doc, 'div', { cls: 'trivia-label', text: 'Categories' }),
    make(doc, 'div', { id: id('cats'), cls: 'trivia-cats' }, chips),
    make(doc, 'div', { cls: 'trivia-fields' }, [
      make(doc, 'label', { cls: 'trivia-field' }, [doc.createTextNode('Questions'), count]),
      make(doc, 'label', { cls: 'trivia-field' }, [doc.createTextNode('Win Score'), winScore,
        make(doc, 'span', { cls: 'trivia-field-note', text: '(0 = play all)' })]),
    ]),
    make(doc, 'p', { cls: 'trivia-note', text: '⏱ 2 minutes per question · Hint after 1 min · Type answers in chat' }),
    start,
  ]);

  const progress = make(doc, 'div', { id: id('progress'), cls: 'trivia-progress-bar' });
  const hint = make(doc, 'span', { id: id('hint'), cls: 'trivia-hint' });
  const hintRow = make(doc, 'div', { id: id('hint-row'), cls: 'trivia-hint-row' }, [make(doc, 'span', { text: '💡 Hint: ' }), hint]);
  hintRow.style.display = 'none';
  const pausedBadge = make(doc, 'span', { id: id('paused-badge'), cls: 'trivia-paused-badge', text: 'Paused' });
  pausedBadge.style.display = 'none';
  const pause = button('pause-btn', 'Pause');
  const resume = button('resume-btn', 'Resume');
  resume.style.display = 'none';
  const skip = button('skip-btn', 'Skip');
  const end = button('end-btn', 'End Game', 'trivia-btn trivia-danger');
  const meta = make(doc, 'span', { id: id('qmeta'), cls: 'trivia-qmeta' });
  const timer = make(doc, 'span', { id: id('timer'), cls: 'trivia-timer', text: '—' });
  const question = make(doc, 'div', { id: id('qtext'), cls: 'trivia-qtext' });
  const scores = make(doc, 'div', { id: id('score-list'), cls: 'trivia-score-list' });
  const game = make(doc, 'div', { id: id('game-panel'), cls: 'trivia-game' }, [
    make(doc, 'div', { cls: 'trivia-progress' }, [progress]),
    make(doc, 'div', { cls: 'trivia-qhead' }, [meta, timer, pausedBadge]),
    question,
    hintRow,
    make(doc, 'div', { cls: 'trivia-label', text: 'Scoreboard' }),
    scores,
    make(doc, 'div', { cls: 'trivia-controls' }, [pause, resume, skip, end]),
  ]);
  game.style.display = 'none';

  const file = make(doc, 'input', { id: id('file-input'), cls: 'trivia-file-input', attrs: { type: 'file', accept: '.csv,.txt' } });
  const fileLabel = make(doc, 'label', { id: id('file-label'), cls: 'trivia-file-label', text: NO_FILE_LABEL, attrs: { for: id('file-input') } });
  const upload = button('upload-btn', UPLOAD_LABEL, 'trivia-btn trivia-start');
  upload.disabled = true;
  const batchList = make(doc, 'div', { id: id('batch-list'), cls: 'trivia-batch-list' });
  const template = button('template', 'Download template', 'trivia-link-btn');
  const batchName = make(doc, 'input', { id: id('batch-name'), cls: 'trivia-text', attrs: { type: 'text', maxlength: '80', placeholder: 'Batch name (optional)' } });
  const uploadStatus = make(doc, 'div', { id: id('upload-status'), cls: 'trivia-upload-status' });
  const back = button('manage-back', 'Back');
  const manage = make(doc, 'div', { id: id('manage-panel'), cls: 'trivia-manage' }, [
    make(doc, 'div', { cls: 'trivia-label', text: 'My Trivia batches' }),
    batchList, template, batchName, file, fileLabel, upload, uploadStatus, back,
  ]);
  manage.style.display = 'none';

  const root = make(doc, 'div', { cls: 'room-karaoke-popup room-trivia-popup' }, [header, setup, game, manage]);
  return {
    root, header, status, manageButton, close, setup, chips, count, winScore, start,
    game, progress, meta, question, hintRow, hint, timer, pausedBadge, scores, pause, resume, skip, end,
    manage, batchList, template, batchName, file, fileLabel, upload, uploadStatus, back,
  };
}
