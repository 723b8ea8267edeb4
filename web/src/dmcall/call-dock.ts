// How a call shows outside the call window: the call button in a DM window's header, the dock at
// the top of its body while a call with that partner rings or runs, and the "Video calls" switch.
import type { Clock } from '../util/clock';
import type { DmCallOptions, EngineMode } from './call-record';
import { formatDuration } from './call-rules';
import { icon } from '../ui/icons';

export interface CallInfo {
  state: string;
  startedAt: number;
  shaky: boolean;
  peerName: string;
}

export interface ButtonLook {
  hidden: boolean;
  active: boolean;
  ringing: boolean;
  locked: boolean;
  title: string;
}

/** The call button for the call information and the lock reason. */
export function buttonLook(info: CallInfo | null, canCall: boolean, lockReason: string): ButtonLook {
  const locked = !info && lockReason !== '';
  let title = 'Start video call';
  if (locked) title = `${lockReason} — add them as a friend first`;
  else if (info?.state === 'incoming') title = 'Incoming video call';
  else if (info) title = 'Return to call';
  return { hidden: !canCall && !info, active: Boolean(info), ringing: info?.state === 'incoming', locked, title };
}

/** The dock's title and subtitle. */
export function dockTexts(info: CallInfo, nowMs: number): { title: string; sub: string } {
  const name = info.peerName || 'Your contact';
  switch (info.state) {
    case 'incoming':
      return { title: 'Incoming video call', sub: name };
    case 'outgoing':
      return { title: `Calling ${name}…`, sub: 'Ringing' };
    case 'connecting':
      return { title: `Video call with ${name}`, sub: 'Connecting…' };
    default:
      return { title: `Video call with ${name}`, sub: info.shaky ? 'Reconnecting…' : info.startedAt ? formatDuration(nowMs - info.startedAt) : '' };
  }
}

export interface DockHost {
  mode: EngineMode;
  doc: Document;
  clock: Clock;
  opts: DmCallOptions;
  info(code: string): CallInfo | null;
  session(code: string): { attached: boolean; dock: HTMLElement | null } | undefined;
  action(code: string, act: string): void;
  toggle(code: string): void;
}

const DOCK_BUTTONS: Array<{ act: string; cls: string; icon: 'phone' | 'hangup' | 'restore'; label: string; title: string }> = [
  { act: 'accept', cls: 'dm-call-dock-accept', icon: 'phone', label: 'Answer', title: 'Answer' },
  { act: 'decline', cls: 'dm-call-dock-decline', icon: 'hangup', label: '', title: 'Decline' },
  { act: 'show', cls: 'dm-call-dock-show', icon: 'restore', label: 'Return', title: 'Return to the call window' },
  { act: 'end', cls: 'dm-call-dock-end', icon: 'hangup', label: '', title: 'End call' },
];

export class CallDock {
  private prefOff = false;
  private prefEl: HTMLElement | null = null;
  private readonly wiredButtons = new WeakSet<HTMLElement>();

  constructor(private readonly host: DockHost) {}

  private el<K extends keyof HTMLElementTagNameMap>(tag: K, cls: string, text = ''): HTMLElementTagNameMap[K] {
    const node = this.host.doc.createElement(tag);
    if (cls) node.className = cls;
    if (text) node.textContent = text;
    return node;
  }

  refreshButton(code: string): void {
    const btn = this.host.doc.getElementById(`dm-float-call-btn-${code}`);
    if (!btn) return;
    if (!this.wiredButtons.has(btn)) {
      this.wiredButtons.add(btn);
      btn.addEventListener('click', (event) => {
        event.stopPropagation();
        this.host.toggle(code);
      });
    }
    const { opts } = this.host;
    const look = buttonLook(this.host.info(code), opts.canCall(), opts.callLockReason(code));
    btn.style.display = look.hidden ? 'none' : '';
    btn.classList.add('dm-float-btn-call');
    btn.classList.toggle('active', look.active);
    btn.classList.toggle('ringing', look.ringing);
    btn.classList.toggle('locked', look.locked);
    btn.setAttribute('aria-disabled', look.locked ? 'true' : 'false');
    btn.title = look.title;
    btn.setAttribute('aria-label', look.title);
    if (btn.firstElementChild?.getAttribute('data-icon') !== 'cam') btn.replaceChildren(icon(this.host.doc, 'cam', 14));
  }

  renderDock(code: string): void {
    if (this.host.mode === 'host') return;
    const session = this.host.session(code);
    if (!session) return;
    const info = this.host.info(code);
    if (!info || !session.attached) {
      if (session.dock) session.dock.hidden = true;
      return;
    }
    const { doc } = this.host;
    const root = this.host.opts.getModalEl(code);
    if (!session.dock || !root?.contains(session.dock)) {
      const body = doc.getElementById(`dm-float-body-${code}`) ?? root?.querySelector<HTMLElement>('.dm-float-body') ?? null;
      if (!body) return;
      session.dock ??= this.buildDock(code);
      body.prepend(session.dock);
    }
    const dock = session.dock;
    dock.hidden = false;
    dock.dataset.state = info.state;
    dock.classList.toggle('dm-call-dock-shaky', info.shaky);
    const texts = dockTexts(info, this.host.clock.now());
    dock.querySelector('.dm-call-dock-title')!.textContent = texts.title;
    dock.querySelector('.dm-call-dock-sub')!.textContent = texts.sub;
  }

  private buildDock(code: string): HTMLElement {
    const { doc } = this.host;
    const dock = this.el('div', 'dm-call-dock');
    dock.setAttribute('role', 'status');
    const badge = this.el('div', 'dm-call-dock-icon');
    badge.append(icon(doc, 'cam', 16), this.el('span', 'dm-call-dock-ping'));
    const text = this.el('div', 'dm-call-dock-text');
    text.append(this.el('div', 'dm-call-dock-title'), this.el('div', 'dm-call-dock-sub'));
    const buttons = this.el('div', 'dm-call-dock-btns');
    for (const b of DOCK_BUTTONS) {
      const button = this.el('button', `dm-call-dock-btn ${b.cls}`);
      button.type = 'button';
      button.dataset.act = b.act;
      button.title = b.title;
      button.setAttribute('aria-label', b.title);
      button.append(icon(doc, b.icon, 16));
      if (b.label) button.append(this.el('span', '', b.label));
      buttons.append(button);
    }
    dock.append(badge, text, buttons);
    dock.addEventListener('click', (event) => {
      event.stopPropagation();
      const target = (event.target as HTMLElement | null)?.closest<HTMLElement>('[data-act]');
      this.host.action(code, target?.dataset.act ?? 'show');
    });
    return dock;
  }

  mountCallPref(el: HTMLElement | null, onChange: (off: boolean) => void): void {
    if (!el || el.dataset.mounted === '1') return;
    const { doc } = this.host;
    el.dataset.mounted = '1';
    el.hidden = false;
    el.classList.add('call-pref');
    const icons = this.el('div', 'call-pref-icon');
    const on = icon(doc, 'cam', 16);
    on.classList.add('call-pref-on');
    const off = icon(doc, 'camOff', 16);
    off.classList.add('call-pref-off');
    icons.append(on, off);
    const text = this.el('div', 'call-pref-text');
    text.append(this.el('div', 'call-pref-label', 'Video calls'), this.el('div', 'call-pref-status'));
    const sw = this.el('button', 'call-pref-switch');
    sw.type = 'button';
    sw.setAttribute('role', 'switch');
    sw.setAttribute('aria-label', 'Accept video calls');
    sw.append(this.el('span', 'call-pref-knob'));
    el.replaceChildren(icons, text, sw);
    el.addEventListener('click', (event) => {
      event.stopPropagation();
      const next = !this.prefOff;
      this.setCallPref(next, true);
      onChange(next);
    });
    this.prefEl = el;
    this.setCallPref(this.prefOff, false);
  }

  get callPrefOff(): boolean {
    return this.prefOff;
  }

  setCallPref(off: boolean, animate: boolean): void {
    this.prefOff = off;
    const el = this.prefEl;
    if (!el) return;
    el.dataset.on = off ? '0' : '1';
    el.querySelector('[role="switch"]')?.setAttribute('aria-checked', off ? 'false' : 'true');
    el.title = off ? 'Incoming video calls are auto-declined — click to accept calls' : 'You can receive video calls — click to auto-decline them';
    const status = el.querySelector('.call-pref-status');
    if (status) status.textContent = off ? 'Auto-declining' : 'Ringing allowed';
    if (animate) {
      el.classList.remove('call-pref-bump', 'call-pref-nope');
      void el.offsetWidth;
      el.classList.add('call-pref-bump');
      if (off) el.classList.add('call-pref-nope');
    }
  }
}
