// The target's side of a request: the card (or, where the room has no message list in this
// window, the modal) with its countdown, and the answer. Every window of the user hears the
// request; over the bus they settle on one prompt (a card beats a modal, then the lower label),
// and a decision in one window dismisses the prompt everywhere else without a second answer.
import type { ServerEvents } from '../net/socket-events';
import type { Clock } from '../util/clock';
import { keepsPrompt, requestSeconds, type PromptClaim } from './remote-rules';
import { promptButtons, showRequestModal, showRoomCard } from './remote-views';

/** What windows tell one another about a request's prompt. */
export interface PromptNote {
  requestId: string;
  label: string;
  card?: boolean;
  closed?: true;
}

export interface PromptDeps {
  doc: Document;
  clock: Clock;
  /** This window's label (any text that tells windows apart). */
  label: string;
  respond(requestId: unknown, accepted: boolean): void;
  /** Whether this window is being controlled already. */
  busy(): boolean;
  accept(controllerId: unknown, name: string): void;
  /** Tells the user's other windows; nothing when there are none to tell. */
  tell(note: PromptNote): void;
}

interface Shown {
  requestId: string;
  claim: PromptClaim;
  /** Takes the card (which gives an empty room its note back) or the modal away. */
  remove(): void;
  timer: unknown;
}

/** Notes kept about requests this window did not (yet) show. */
const KEPT_NOTES = 32;

export class Prompts {
  private readonly shown = new Map<string, Shown>();
  /** Requests settled or claimed by another window, by id, newest last. */
  private readonly notes = new Map<string, PromptNote[]>();

  constructor(private readonly deps: PromptDeps) {}

  /** "remote-control-request" (target side). */
  request(d: ServerEvents['remote-control-request']): void {
    const { from } = d;
    const { deps } = this;
    if (deps.busy()) {
      deps.respond(d.requestId, false);
      return;
    }
    const requestId = String(d.requestId);
    if (this.shown.has(requestId) || this.notes.get(requestId)?.some((n) => n.closed === true)) return;
    const name = typeof from.username === 'string' && from.username ? from.username : 'User';
    let seconds = requestSeconds(d.ttlMs);
    const texts = {
      title: `${name} wants to control your screen`,
      sub: 'They’ll be able to move your mouse and type on your keyboard until you stop it.',
      countdown: `Auto-declining in ${seconds}s`,
    };
    const decide = (accepted: boolean): void => {
      if (!this.dismiss(requestId)) return;
      deps.tell({ requestId, label: deps.label, closed: true });
      deps.respond(d.requestId, accepted);
      if (accepted) deps.accept(from.id, name);
    };
    const actions = promptButtons(deps.doc, decide);
    const card = d.code !== undefined ? showRoomCard(deps.doc, deps.clock, d.code, { ...texts, actions }) : null;
    const modal = card ? null : showRequestModal(deps.doc, texts, actions);
    const setCountdown = (text: string): void => {
      if (card) card.setCountdown(text);
      else modal!.countdown.textContent = text;
    };
    const timer = deps.clock.setInterval(() => {
      seconds -= 1;
      setCountdown(`Auto-declining in ${Math.max(0, seconds)}s`);
      if (seconds <= 0) decide(false);
    }, 1000);
    const remove = card ? () => card.remove() : () => modal!.el.remove();
    const shown: Shown = { requestId, claim: { card: card !== null, label: deps.label }, remove, timer };
    this.shown.set(requestId, shown);
    deps.tell({ requestId, label: deps.label, card: shown.claim.card });
    for (const note of this.notes.get(requestId) ?? []) this.note(note);
  }

  /** A note from a window (this one's own come back too, and are ignored). */
  note(note: PromptNote): void {
    if (!note || typeof note.requestId !== 'string' || note.label === this.deps.label) return;
    const shown = this.shown.get(note.requestId);
    if (!shown) {
      this.keep(note);
      return;
    }
    if (note.closed === true || !keepsPrompt(shown.claim, { card: note.card === true, label: String(note.label) })) {
      this.keep(note);
      this.dismiss(note.requestId);
    }
  }

  private keep(note: PromptNote): void {
    const list = this.notes.get(note.requestId) ?? [];
    this.notes.delete(note.requestId);
    this.notes.set(note.requestId, [...list, note]);
    while (this.notes.size > KEPT_NOTES) this.notes.delete(this.notes.keys().next().value!);
  }

  /** Removes a prompt without answering; false when it was not shown. */
  private dismiss(requestId: string): boolean {
    const shown = this.shown.get(requestId);
    if (!shown) return false;
    this.shown.delete(requestId);
    this.deps.clock.clearInterval(shown.timer);
    shown.remove();
    return true;
  }

  dispose(): void {
    for (const id of [...this.shown.keys()]) this.dismiss(id);
  }
}
