// Name That Tune for the rooms of this window: the game's records and running flags, each room's
// panel (an overlay in the room window, or the whole game window), the toolbar buttons while a
// game runs, and the approve buttons with which the game master awards a round by hand.
import type { User } from '../net/records';
import { roomPartAt } from '../rooms/setup';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom } from '../util/disposable';
import type { GameServerEvents } from '../net/game-events';
import { channelCodeOf, type GameEvent } from './game-bridge';
import { approvalOf, canApproveNtt, canControlNtt, NTT_SENT_EVENTS, readNttState, readScores, type GameRole, type NttScore, type NttState } from './ntt-rules';
import { safeColor } from '../util/colors';
import { NttPanel } from './ntt-panel';
import { element } from '../ui/element';
import { GamePanels, type GamePanelsDeps } from './game-panels';

export const APPROVE_DELAY_MS = 80;
const LOCKED_TITLE = 'NTT game in progress — only the Game Master, kapitan, or moderators can access controls';
/** The room window's own message to its game window: the name colours of the scored members. */
export const MEMBER_COLORS_EVENT = 'ntt-member-colors';

export interface NttDeps extends GamePanelsDeps {
  clock: Clock;
  dialog(options: NativeDialogOptions): Promise<unknown>;
  currentUser(): User | null;
  /** `canManageTrivia` for the room. */
  canManage(code: string): boolean;
  musicButton(code: string): HTMLButtonElement | null;
  messageList(code: string): HTMLElement | null;
  memberColor(code: string, userId: string): string | null;
  /** A search of the room's overlay panel: the room's results are the panel's. */
  markSearch(code: string, query: string, offset: number): void;
  dropSearch(code: string): void;
  /** The room's music hides the game's songs while it runs, and names one once its round is won or over. */
  tuneGame?(code: string, active: boolean): void;
  tuneRevealed?(code: string): void;
}

export class NameThatTune {
  /** `nttRecords`. */
  readonly records = new Map<string, NttState>();
  /** `nttActive` and `nttGameMaster`, as the server said in "ntt-active". */
  readonly roles = new Map<string, GameRole>();
  private readonly panels: GamePanels<NttPanel>;
  private readonly approveTimers = new Map<string, TimerHandle>();
  private readonly watchers = new Map<string, MutationObserver>();
  private readonly store = new DisposableStore();
  /** In a game window: the scored members' name colours, as the room window's member list has them. */
  private readonly relayedColors = new Map<string, Record<string, unknown>>();

  constructor(private readonly deps: NttDeps) {
    this.panels = new GamePanels('ntt', deps, (code) => deps.dropSearch(code));
  }

  private role(code: string): GameRole {
    return this.roles.get(code) ?? { active: false, gameMasterId: null };
  }

  canControl(code: string): boolean {
    return canControlNtt(this.deps.currentUser(), this.deps.canManage(code), this.role(code));
  }

  canApprove(code: string): boolean {
    return canApproveNtt(this.deps.currentUser(), this.deps.canManage(code), this.role(code));
  }

  register(): void {
    const { bridge } = this.deps;
    bridge.declareRequests('ntt', NTT_SENT_EVENTS);
    bridge.setRunningFlag('ntt', (code) => {
      const role = this.role(code);
      return role.active ? { event: 'ntt-active', data: { channelCode: code, active: true, gameMasterId: role.gameMasterId } } : null;
    });
    const on = <E extends GameEvent>(event: E, handler: (code: string, data: GameServerEvents[E]) => void): void =>
      bridge.onGameEvent(event, (data) => {
        // In a game window the data comes over the bus, not through the decoder: one naming no room is skipped.
        const code = channelCodeOf(data);
        if (code) handler(code, data);
      });
    on('ntt-state', (code, data) => {
      const state = readNttState(data);
      this.relayColors(code, state.scores);
      this.stateArrived(code, state);
    });
    on('ntt-active', (code, data) => this.activeArrived(code, data.active === true, data.gameMasterId));
    on('ntt-round-win', (code, data) => {
      const record = this.records.get(code);
      const scores = readScores(data.scores);
      this.relayColors(code, scores);
      if (record) record.scores = scores;
      this.deps.tuneRevealed?.(code);
      const panel = this.panels.get(code);
      if (!panel) return;
      panel.renderScores(scores);
      if (data.continuous !== true) panel.show('search');
    });
    bridge.onForwardedEvent(MEMBER_COLORS_EVENT, (data) => {
      const code = channelCodeOf(data);
      const colors = (data as { colors?: unknown }).colors;
      if (code && colors && typeof colors === 'object') this.relayedColors.set(code, colors as Record<string, unknown>);
    });
    // In a game window the room window relays the song search's results.
    bridge.onForwardedEvent('music-search-results', (data) => this.results(data));
    this.store.add(listenDom(this.deps.doc, 'click', (event) => {
      const button = (event.target as Element | null)?.closest?.('.ntt-approve-btn') as HTMLElement | null;
      if (button) void this.approve(button);
    }));
  }

  /** Song search results for the room's panel. */
  results(data: unknown): void {
    const payload = data && typeof data === 'object' ? (data as Record<string, unknown>) : null;
    const code = typeof payload?.code === 'string' ? payload.code : null;
    if (payload && code) this.panels.get(code)?.results(payload);
  }

  private stateArrived(code: string, state: NttState): void {
    this.records.set(code, state);
    this.scheduleApprove(code);
    const panel = this.panels.get(code);
    if (!panel) return;
    if (state.active) {
      panel.render(state);
      panel.show('game');
      panel.setStatus(state.paused ? 'Paused' : 'Live');
    } else {
      panel.show('search');
      panel.setStatus('Idle');
    }
  }

  private activeArrived(code: string, active: boolean, gameMasterId: unknown): void {
    this.roles.set(code, { active, gameMasterId: active ? gameMasterId : null });
    this.deps.tuneGame?.(code, active);
    this.lockButtons(code, active);
    this.scheduleApprove(code);
    const panel = this.panels.get(code);
    if (!panel || this.records.get(code)?.active) return;
    if (!active) {
      panel.show('search');
      panel.setStatus('Idle');
    } else if (this.canControl(code)) {
      panel.show('locked');
      if (this.deps.canManage(code)) this.send(code, 'ntt-get-state', { code });
    } else {
      this.close(code);
    }
  }

  /** While a game runs the Music button is off, and the game's button for those who cannot steer it. */
  private lockButtons(code: string, active: boolean): void {
    if (this.deps.bridge.isGameWindow) return;
    const music = this.deps.musicButton(code);
    if (music) music.disabled = active;
    const button = this.deps.toolbarButton(code) as HTMLButtonElement | null;
    if (button) {
      const locked = active && !this.canControl(code);
      button.disabled = locked;
      button.title = locked ? LOCKED_TITLE : '';
    }
  }

  /** A game window has no member list: before the scores go to it, their names' colours do. */
  private relayColors(code: string, scores: readonly NttScore[]): void {
    const { bridge } = this.deps;
    if (bridge.isGameWindow || !bridge.hasGameWindow('ntt', code)) return;
    const colors: Record<string, string> = {};
    for (const { userId } of scores) {
      const color = safeColor(this.deps.memberColor(code, userId));
      if (color) colors[userId] = color;
    }
    bridge.forwardGameEvent('ntt', code, MEMBER_COLORS_EVENT, { channelCode: code, colors });
  }

  private memberColor(code: string, userId: string): string | null {
    const relayed = this.relayedColors.get(code);
    return relayed ? safeColor(relayed[userId]) : this.deps.memberColor(code, userId);
  }

  private send(code: string, event: string, data: Record<string, unknown>): void {
    this.deps.bridge.emitGameEvent(code, event, data);
  }

  /** `toggleNameThatTune`. */
  toggle(code: string): void {
    if (this.role(code).active && !this.canControl(code)) return;
    this.panels.toggle(code, (room) => this.open(room));
  }

  /** `openNameThatTune`: once per room. */
  open(code: string): void {
    const { deps } = this;
    if (this.panels.has(code)) return;
    if (!this.panels.view() && !deps.roomRoot(code)) return;
    const panel = new NttPanel({
      doc: deps.doc,
      dialog: deps.dialog,
      send: (event, data) => this.send(code, event, data),
      searching: (query, offset) => deps.markSearch(code, query, offset),
      memberColor: (userId) => this.memberColor(code, userId),
      close: () => this.close(code),
      setTimeout: (fn, ms) => deps.clock.setTimeout(fn, ms),
    }, code);
    this.panels.mount(code, panel);
    const record = this.records.get(code);
    if (record?.active) this.stateArrived(code, record);
    else {
      panel.show('search');
      panel.els.search.input.focus();
    }
    this.send(code, 'ntt-get-state', { code });
    if (this.role(code).active && !record?.active) panel.show('locked');
  }

  /** `closeNameThatTune`. */
  close(code: string): void {
    this.panels.close(code);
  }

  /**
   * The room's window closed or was evicted: its panel, record, flags, timers and approve buttons
   * go, and a running game's locks come off, so the room reopens as new. A game window is left
   * alone: the main window also lets go of a room that was popped out, whose game window lives on.
   */
  forget(code: string): void {
    this.panels.drop(code);
    this.records.delete(code);
    this.relayedColors.delete(code);
    const wasActive = this.roles.get(code)?.active === true;
    this.roles.delete(code);
    const timer = this.approveTimers.get(code);
    if (timer !== undefined) this.deps.clock.clearTimeout(timer);
    this.approveTimers.delete(code);
    this.watchers.get(code)?.disconnect();
    this.watchers.delete(code);
    this.applyApprove(code);
    if (wasActive) this.lockButtons(code, false);
    this.deps.tuneGame?.(code, false);
  }

  /** The approve buttons come a moment after the last state or flag; a burst adds them once. */
  private scheduleApprove(code: string): void {
    const { clock } = this.deps;
    const timer = this.approveTimers.get(code);
    if (timer !== undefined) clock.clearTimeout(timer);
    this.approveTimers.set(code, clock.setTimeout(() => {
      this.approveTimers.delete(code);
      this.applyApprove(code);
    }, APPROVE_DELAY_MS));
  }

  private applyApprove(code: string): void {
    const list = this.deps.bridge.isGameWindow ? null : this.deps.messageList(code);
    if (!list) return;
    const allowed = this.canApprove(code);
    list.classList.toggle('ntt-gm-active', allowed);
    if (!allowed) {
      this.watchers.get(code)?.disconnect();
      this.watchers.delete(code);
      for (const button of list.querySelectorAll('.ntt-approve-btn')) button.remove();
      return;
    }
    this.addApproveButtons(list);
    // Guesses typed after the last state get their button too.
    if (!this.watchers.has(code) && typeof MutationObserver !== 'undefined') {
      const watcher = new MutationObserver(() => this.addApproveButtons(list));
      watcher.observe(list, { childList: true });
      this.watchers.set(code, watcher);
    }
  }

  private addApproveButtons(list: HTMLElement): void {
    const { doc } = this.deps;
    for (const row of list.querySelectorAll<HTMLElement>('[data-msg-id]')) {
      const userId = row.dataset.userId ?? '';
      if (row.classList.contains('system-message') || row.querySelector('.ntt-approve-btn') || userId === '' || userId === '0') continue;
      const name = row.querySelector('.message-author')?.textContent ?? '';
      row.append(element(doc, 'button', {
        className: 'ntt-approve-btn', text: '✓',
        attrs: { type: 'button', title: 'Mark as correct answer (NTT)', 'data-user-id': userId, 'data-username': name },
      }));
    }
  }

  private async approve(button: HTMLElement): Promise<void> {
    const code = roomPartAt(button, 'messages')?.code;
    if (!code || !this.canApprove(code)) return;
    const name = button.dataset.username ?? '';
    const request = approvalOf(code, button.dataset.userId, name);
    if (!request) return;
    const yes = await this.deps.dialog({
      title: 'Award Point',
      text: `Award a point to ${name || 'this player'}?\n\nThis will mark their message as the correct NTT answer for the current round.`,
      okLabel: 'Award',
    });
    if (yes === true && this.canApprove(code)) this.send(code, 'ntt-manual-approve', request);
  }

  dispose(): void {
    this.panels.dispose();
    for (const watcher of this.watchers.values()) watcher.disconnect();
    for (const timer of this.approveTimers.values()) this.deps.clock.clearTimeout(timer);
    this.store.dispose();
  }
}
