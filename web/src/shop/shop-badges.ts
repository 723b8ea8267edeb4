// The shop's Badge Display: one badge of the user's shown at most, picked and saved to the server.
import type { SocketPort } from '../net/socket-port';
import type { Clock } from '../util/clock';

const SAVED_MS = 2000;

export interface BadgeDisplayDeps {
  clock: Clock;
  socket: Pick<SocketPort, 'emit' | 'connected'>;
}

export class BadgeDisplay {
  constructor(private readonly deps: BadgeDisplayDeps) {}

  /** Picking the shown badge again hides it. */
  pick(root: HTMLElement, option: HTMLElement): void {
    const wasOn = option.classList.contains('selected');
    root.querySelectorAll('.svc-my-badge-opt').forEach((o) => o.classList.remove('selected'));
    if (!wasOn) option.classList.add('selected');
    const count = root.querySelector('.svc-my-badge-count');
    if (count) count.textContent = `Badge Display (${wasOn ? 0 : 1} / 1 showing)`;
  }

  save(root: HTMLElement): void {
    const { deps } = this;
    if (!deps.socket.connected()) return;
    const badges = [...root.querySelectorAll<HTMLElement>('.svc-my-badge-opt.selected')].map((o) => o.dataset.badge ?? '').filter(Boolean);
    deps.socket.emit('set-badge-display', { badges });
    const status = root.querySelector('.svc-my-badge-status');
    if (!status) return;
    status.textContent = '✅ Saved!';
    deps.clock.setTimeout(() => { if (status.textContent === '✅ Saved!') status.textContent = ''; }, SAVED_MS);
  }
}
