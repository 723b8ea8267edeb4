// Trivia's pure rules: categories and their chips, the numbers a start request carries, the
// state record as the server sends it, the scoreboard, the countdown and the batch texts.

export const TRIVIA_CATEGORIES: ReadonlyArray<readonly [string, string]> = [
  ['general', 'General'], ['science', 'Science'], ['history', 'History'], ['geography', 'Geography'],
  ['entertainment', 'Entertainment'], ['sports', 'Sports'], ['technology', 'Technology'],
  ['philippines', 'Philippines'], ['math', 'Math'], ['definition', 'Definition'], ['scramble', 'Scramble'],
  ['wordplay', 'Word Play'], ['custom', 'My Trivia'],
];

export const ALL_CATEGORIES: readonly string[] = TRIVIA_CATEGORIES.map(([name]) => name);

/** The requests Trivia sends; the room window relays no other from a Trivia window. */
export const TRIVIA_SENT_EVENTS = ['trivia-start', 'trivia-pause', 'trivia-resume', 'trivia-skip', 'trivia-end', 'trivia-get-state'] as const;

export const QUESTION_COUNT = { min: 3, max: 200, fallback: 10 } as const;
export const WIN_SCORE = { min: 0, max: 50, fallback: 0 } as const;

/**
 * A field's whole number within its bounds: what cannot be read as a number gives the fallback,
 * a fraction is cut, and a number out of bounds is brought to the nearer bound.
 */
export function clampWhole(typed: unknown, bounds: { min: number; max: number; fallback: number }): number {
  const text = typeof typed === 'string' ? typed.trim() : typed;
  const value = typeof text === 'number' ? text : text === '' || text === null || text === undefined ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return bounds.fallback;
  return Math.min(bounds.max, Math.max(bounds.min, Math.trunc(value)));
}

/**
 * A chip click: with every chip on, only the clicked one stays on; otherwise the chip toggles,
 * and when none is left on, all are on again.
 */
export function toggleCategory(selected: ReadonlySet<string>, clicked: string, all: readonly string[] = ALL_CATEGORIES): Set<string> {
  if (all.every((name) => selected.has(name))) return new Set([clicked]);
  const next = new Set(selected);
  if (next.has(clicked)) next.delete(clicked);
  else next.add(clicked);
  return next.size === 0 ? new Set(all) : next;
}

export interface TriviaQuestion {
  category: string;
  questionIndex: number;
  totalQuestions: number;
  question: string;
  hint: string;
}

export interface TriviaScore {
  username: string;
  score: number;
}

export interface TriviaState {
  active: boolean;
  paused: boolean;
  currentQuestion: TriviaQuestion | null;
  scores: TriviaScore[];
  roundEnd: number | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const whole = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

/** A "trivia-state" payload read field by field; what is missing or of the wrong type reads empty. */
export function readTriviaState(payload: unknown): TriviaState {
  const record = payload && typeof payload === 'object' ? (payload as Record<string, unknown>) : {};
  const q = record.currentQuestion && typeof record.currentQuestion === 'object' ? (record.currentQuestion as Record<string, unknown>) : null;
  const scores = record.scores && typeof record.scores === 'object' ? Object.values(record.scores as Record<string, unknown>) : [];
  const roundEnd = Number(record.roundEnd);
  return {
    active: record.active === true,
    paused: record.paused === true,
    currentQuestion: q ? {
      category: text(q.category),
      questionIndex: whole(q.questionIndex),
      totalQuestions: whole(q.totalQuestions),
      question: text(q.question),
      hint: text(q.hint),
    } : null,
    scores: scores.filter((s): s is Record<string, unknown> => !!s && typeof s === 'object')
      .map((s) => ({ username: text(s.username), score: whole(s.score) })),
    roundEnd: record.roundEnd !== null && record.roundEnd !== undefined && Number.isFinite(roundEnd) ? roundEnd : null,
  };
}

/** "1 question", "2 questions": the noun is singular for exactly one. */
export function counted(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? '' : 's'}`;
}

export interface QuestionView {
  meta: string;
  question: string;
  /** The hint row shows only with a hint. */
  hint: string | null;
  /** The progress bar's width in percent. */
  progress: number;
}

export function questionView(q: TriviaQuestion): QuestionView {
  return {
    meta: `${q.category} · ${q.questionIndex + 1} / ${q.totalQuestions}`,
    question: q.question,
    hint: q.hint ? q.hint : null,
    progress: q.totalQuestions > 0 ? Math.max(0, Math.min(100, (q.questionIndex / q.totalQuestions) * 100)) : 0,
  };
}

export interface ScoreRow {
  rank: string;
  name: string;
  points: string;
  first: boolean;
}

const MEDALS = ['🥇', '🥈', '🥉'];

/** The scoreboard: highest score first, medals for the first three ranks. */
export function scoreRows(scores: readonly TriviaScore[]): ScoreRow[] {
  return [...scores].sort((a, b) => b.score - a.score).map((s, i) => ({
    rank: MEDALS[i] ?? `#${i + 1}`,
    name: s.username,
    points: `${s.score} pt${s.score === 1 ? '' : 's'}`,
    first: i === 0,
  }));
}

export const TIMER_TICK_MS = 500;
export const URGENT_SECONDS = 10;

export interface TimerView {
  text: string;
  urgent: boolean;
  /** The countdown has nothing more to show. */
  done: boolean;
}

/** The countdown at `now`: "—" while paused or without an end, else whole seconds left. */
export function timerView(paused: boolean, roundEnd: number | null, now: number): TimerView {
  if (paused || roundEnd === null) return { text: '—', urgent: false, done: true };
  const seconds = Math.max(0, Math.ceil((roundEnd - now) / 1000));
  return { text: `${seconds}s`, urgent: seconds <= URGENT_SECONDS, done: seconds === 0 };
}

/** The upload's result line: questions inserted, and rows skipped when the server lists errors. */
export function uploadSummary(inserted: unknown, errors: unknown): string {
  const count = whole(inserted);
  const skipped = Array.isArray(errors) ? errors.length : 0;
  const head = `Uploaded ${counted(count, 'question')}`;
  return skipped > 0 ? `${head} (${counted(skipped, 'row')} skipped)` : head;
}

export interface TriviaBatch {
  id: string;
  name: string;
  questionCount: number;
  createdAt: string | null;
}

export function readBatches(payload: unknown): TriviaBatch[] {
  const list = payload && typeof payload === 'object' ? (payload as { batches?: unknown }).batches : null;
  if (!Array.isArray(list)) return [];
  return list.filter((b): b is Record<string, unknown> => !!b && typeof b === 'object').map((b) => ({
    id: text(b.id),
    name: text(b.name),
    questionCount: whole(b.questionCount),
    createdAt: typeof b.createdAt === 'string' && b.createdAt ? b.createdAt : null,
  }));
}

/** "12 questions · 3/4/2025": the date only when it is known and readable. */
export function batchMeta(batch: TriviaBatch, formatDate: (date: Date) => string): string {
  const count = `${batch.questionCount} question${batch.questionCount === 1 ? '' : 's'}`;
  if (!batch.createdAt) return count;
  const date = new Date(batch.createdAt);
  return Number.isNaN(date.getTime()) ? count : `${count} · ${formatDate(date)}`;
}

export const TEMPLATE_NAME = 'trivia-template.csv';
export const TEMPLATE_TEXT = [
  'question,answers,hint,category',
  '"What is the capital of France?","Paris","Starts with P","geography"',
  '"Name a primary colour","red;blue;yellow","Think of paint","general"',
  '',
].join('\n');
