// The friend toast: a standalone page whose whole content comes from its query. It calls no
// command and opens no connection; the build inlines this script into toast.html.
import { shellHandles } from '../shell/bridge';

const DEFAULT_DURATION_MS = 5000;
const MIN_DURATION_MS = 2500;
const MIN_RESUME_MS = 400;
const CLOSE_DELAY_MS = 200;

const query = new URLSearchParams(window.location.search);
const param = (name: string): string => query.get(name) ?? '';

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const root = document.documentElement;
root.setAttribute('data-theme', param('theme') || 'nord');
for (const [name, prop] of [['accent', '--accent'], ['accentHover', '--accent-hover'], ['accentRgb', '--accent-rgb']] as const) {
  if (param(name)) root.style.setProperty(prop, param(name));
}

const offline = param('kind') === 'offline';
const name = param('name') || 'Someone';
const sub = param('sub') || (offline ? 'is now offline' : 'is now online');
const initial = (param('initial') || name.charAt(0) || '?').toUpperCase();
const extra = Math.max(0, Math.trunc(Number(param('extra'))) || 0);
const requested = Number(param('duration'));
const duration = Math.max(MIN_DURATION_MS, Number.isFinite(requested) && requested > 0 ? requested : DEFAULT_DURATION_MS);

const card = el('div', 'friend-toast-card');
const avatar = el('div', 'friend-toast-avatar');
const fallback = el('span', 'friend-toast-avatar-fallback', initial);
avatar.append(fallback);
const avatarUrl = param('avatar');
if (/^https?:\/\//i.test(avatarUrl)) {
  const img = el('img', 'friend-toast-avatar-img');
  img.alt = '';
  img.addEventListener('load', () => { fallback.hidden = true; });
  img.addEventListener('error', () => { img.remove(); fallback.hidden = false; });
  img.src = avatarUrl;
  avatar.append(img);
}
avatar.append(el('span', offline ? 'friend-toast-dot friend-toast-dot-offline' : 'friend-toast-dot'));

const body = el('div', 'friend-toast-body');
const nameLine = el('div', 'friend-toast-name', name);
if (extra > 0) nameLine.append(' and ', el('span', 'friend-toast-accent', `${extra} ${extra === 1 ? 'other' : 'others'}`));
body.append(nameLine, el('div', 'friend-toast-sub', sub));

const close = el('button', 'friend-toast-close', '×');
close.type = 'button';
close.setAttribute('aria-label', 'Dismiss');
const progress = el('div', 'friend-toast-progress');
card.append(avatar, body, close, progress);
document.body.append(card);

let remaining = duration;
let startedAt = 0;
let timer: ReturnType<typeof setTimeout> | undefined;
let dismissed = false;

function runDown(): void {
  startedAt = performance.now();
  void progress.offsetWidth; // commit the current width so the shrink animates from it
  progress.style.transition = `width ${remaining}ms linear`;
  progress.style.width = '0%';
  timer = setTimeout(dismiss, remaining);
}

function pause(): void {
  if (dismissed || timer === undefined) return;
  clearTimeout(timer);
  timer = undefined;
  remaining = Math.max(MIN_RESUME_MS, remaining - (performance.now() - startedAt));
  progress.style.width = getComputedStyle(progress).width;
  progress.style.transition = 'none';
}

function dismiss(): void {
  if (dismissed) return;
  dismissed = true;
  clearTimeout(timer);
  card.classList.add('removing');
  const current = shellHandles.windows;
  if (!current) return;
  setTimeout(() => {
    // A refused close means the window is already going.
    try {
      current.getCurrent().close().catch(() => undefined);
    } catch {
      // As above.
    }
  }, CLOSE_DELAY_MS);
}

card.addEventListener('mouseenter', pause);
card.addEventListener('mouseleave', () => {
  if (!dismissed && timer === undefined && startedAt > 0) runDown();
});
card.addEventListener('click', dismiss);

requestAnimationFrame(() => {
  card.classList.add('show');
  runDown();
});
