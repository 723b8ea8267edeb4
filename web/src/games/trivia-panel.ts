// One room's Trivia panel: the category chips and the start request, the live question with its
// countdown and scoreboard, the controls, and the way to the Manage panel.
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { NativeDialogOptions } from '../ui/native-dialog';
import { TriviaBatches, type BatchDeps } from './trivia-batches';
import {
  ALL_CATEGORIES, clampWhole, questionView, QUESTION_COUNT, scoreRows, TIMER_TICK_MS, timerView, toggleCategory, WIN_SCORE,
  type TriviaState,
} from './trivia-rules';
import { element } from '../ui/element';
import { buildTriviaPanel, LOADING_LABEL, START_LABEL, type TriviaElements } from './trivia-view';

export interface TriviaPanelDeps extends BatchDeps {
  clock: Clock;
  dialog(options: NativeDialogOptions): Promise<unknown>;
  /** Sends one of Trivia's requests for the room. */
  send(event: string, data: Record<string, unknown>): void;
  close(): void;
}

const display = (el: HTMLElement, on: boolean): void => {
  el.style.display = on ? '' : 'none';
};

export class TriviaPanel {
  readonly els: TriviaElements;
  private selected = new Set(ALL_CATEGORIES);
  private timer: TimerHandle | null = null;
  private readonly batches: TriviaBatches;
  private readonly listeners = new DisposableStore();
  /** The last state shown held a running game. */
  showsActive = false;

  constructor(private readonly deps: TriviaPanelDeps, private readonly code: string, manager: boolean) {
    this.els = buildTriviaPanel(deps.doc, code, manager);
    this.batches = new TriviaBatches(deps, code, this.els);
  }

  wire(): Disposer {
    const { els, listeners } = this;
    const on = (el: HTMLElement | null, handler: () => void): void => {
      if (el) listeners.add(listenDom(el, 'click', handler));
    };
    for (const chip of els.chips) on(chip, () => this.chipClicked(chip.dataset.cat ?? ''));
    on(els.start, () => this.start());
    on(els.pause, () => this.deps.send('trivia-pause', { code: this.code }));
    on(els.resume, () => this.deps.send('trivia-resume', { code: this.code }));
    on(els.skip, () => this.deps.send('trivia-skip', { code: this.code }));
    on(els.end, () => void this.endGame());
    on(els.close, () => this.deps.close());
    on(els.manageButton, () => this.showManage());
    on(els.back, () => this.showSetup());
    listeners.add(this.batches.wire());
    return () => this.dispose();
  }

  private chipClicked(name: string): void {
    this.selected = toggleCategory(this.selected, name);
    for (const chip of this.els.chips) {
      const on = this.selected.has(chip.dataset.cat ?? '');
      chip.classList.toggle('on', on);
      chip.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
  }

  /** The start request carries numbers within the fields' bounds, whatever was typed. */
  private start(): void {
    const { els } = this;
    const categories = ALL_CATEGORIES.filter((name) => this.selected.has(name));
    els.start.disabled = true;
    els.start.textContent = LOADING_LABEL;
    this.deps.send('trivia-start', {
      code: this.code,
      categories,
      questionCount: clampWhole(els.count.value, QUESTION_COUNT),
      winScore: clampWhole(els.winScore.value, WIN_SCORE),
    });
  }

  private async endGame(): Promise<void> {
    const yes = await this.deps.dialog({ title: 'End Trivia', text: 'End the current trivia game?', okLabel: 'End', danger: true });
    if (yes === true) this.deps.send('trivia-end', { code: this.code });
  }

  loading(): void {
    this.els.start.disabled = true;
    this.els.start.textContent = LOADING_LABEL;
  }

  enableStart(): void {
    this.els.start.disabled = false;
    this.els.start.textContent = START_LABEL;
  }

  showManage(): void {
    display(this.els.setup, false);
    display(this.els.game, false);
    display(this.els.manage, true);
    void this.batches.load();
  }

  /** Reloads the batch list while it is shown. */
  batchesChanged(): void {
    if (this.els.manage.style.display !== 'none') void this.batches.load();
  }

  private showSetup(): void {
    display(this.els.manage, false);
    display(this.els.game, false);
    display(this.els.setup, true);
  }

  /** A state from the server: the running game, or the setup. */
  render(state: TriviaState): void {
    const { els } = this;
    this.showsActive = state.active;
    els.status.classList.remove('active', 'paused');
    if (!state.active) {
      this.stopTimer();
      els.status.textContent = 'Idle';
      this.enableStart();
      if (els.manage.style.display === 'none') this.showSetup();
      return;
    }
    els.status.textContent = state.paused ? 'Paused' : 'Active';
    els.status.classList.add(state.paused ? 'paused' : 'active');
    display(els.setup, false);
    display(els.manage, false);
    display(els.game, true);
    if (state.currentQuestion) {
      const view = questionView(state.currentQuestion);
      els.meta.textContent = view.meta;
      els.question.textContent = view.question;
      els.hint.textContent = view.hint ?? '';
      display(els.hintRow, view.hint !== null);
      els.progress.style.width = `${view.progress}%`;
    }
    display(els.resume, state.paused);
    display(els.pausedBadge, state.paused);
    display(els.pause, !state.paused);
    this.renderScores(state);
    this.startTimer(state);
  }

  private renderScores(state: TriviaState): void {
    const { doc } = this.deps;
    const rows = scoreRows(state.scores);
    if (rows.length === 0) {
      this.els.scores.replaceChildren(element(doc, 'div', { className: 'trivia-score-empty', text: 'No scores yet' }));
      return;
    }
    this.els.scores.replaceChildren(...rows.map((row) => element(doc, 'div', { className: row.first ? 'trivia-score-row first' : 'trivia-score-row' }, [
      element(doc, 'span', { className: 'trivia-score-rank', text: row.rank }),
      element(doc, 'span', { className: 'trivia-score-name', text: row.name }),
      element(doc, 'span', { className: 'trivia-score-points', text: row.points }),
    ])));
  }

  private startTimer(state: TriviaState): void {
    const { clock } = this.deps;
    this.stopTimer();
    const tick = (): boolean => {
      const view = timerView(state.paused, state.roundEnd, clock.now());
      this.els.timer.textContent = view.text;
      this.els.timer.classList.toggle('trivia-timer-urgent', view.urgent);
      if (view.done) this.stopTimer();
      return view.done;
    };
    if (!tick()) this.timer = clock.setInterval(tick, TIMER_TICK_MS);
  }

  stopTimer(): void {
    if (this.timer !== null) this.deps.clock.clearInterval(this.timer);
    this.timer = null;
  }

  dispose(): void {
    this.stopTimer();
    this.listeners.dispose();
  }
}
