// The call window's elements: header, stage, self-view, settings panel and control bar, built once
// and kept in one record.
import { icon, type IconName } from '../ui/icons';
import { paintLetterBubble } from '../ui/letter-bubble';

export interface ViewParts {
  root: HTMLElement;
  head: HTMLElement;
  headAv: HTMLElement;
  headWrap: HTMLElement;
  name: HTMLElement;
  qbars: HTMLElement;
  timer: HTMLElement;
  pin: HTMLButtonElement;
  stage: HTMLElement;
  remote: HTMLVideoElement;
  remoteAudio: HTMLAudioElement;
  avWrap: HTMLElement;
  avatar: HTMLElement;
  phName: HTMLElement;
  status: HTMLElement;
  tagName: HTMLElement;
  hearTxt: HTMLElement;
  localBox: HTMLElement;
  local: HTMLVideoElement;
  selfAvatar: HTMLElement;
  localIssue: HTMLElement;
  localSim: HTMLElement;
  devices: HTMLElement;
  meter: HTMLElement;
  meterIn: HTMLElement;
  blurSub: HTMLElement;
  controls: HTMLElement;
  mic: HTMLButtonElement;
  miniMic: HTMLButtonElement;
  cam: HTMLButtonElement;
  set: HTMLButtonElement;
}

type Child = Node | string;

export function h<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, cls = '', attrs: Record<string, string> = {}, ...children: Child[]): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (cls) el.className = cls;
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  el.append(...children);
  return el;
}

function button(doc: Document, cls: string, title: string, name: IconName, label = ''): HTMLButtonElement {
  const b = h(doc, 'button', cls, { type: 'button', title, 'aria-label': title }, icon(doc, name));
  if (label) b.append(h(doc, 'span', 'dm-call-btn-label', {}, label));
  return b;
}

const eq = (doc: Document, cls: string, bars: number): HTMLElement => h(doc, 'span', cls, {}, ...Array.from({ length: bars }, () => h(doc, 'i')));

export function buildView(doc: Document, isAdmin: boolean, version: string): ViewParts {
  const drag = { 'data-drag-region': '' };
  const headAv = h(doc, 'div', 'dm-call-head-av', drag);
  const mutedBadge = h(doc, 'span', 'dm-call-peer-muted', { title: 'Muted' }, icon(doc, 'micOff', 12));
  const headWrap = h(doc, 'div', 'dm-call-head-av-wrap', drag, headAv, eq(doc, 'dm-call-eq dm-call-eq-badge', 3), mutedBadge);
  const name = h(doc, 'div', 'dm-call-name', drag);
  const qbars = h(doc, 'span', 'dm-call-q', { 'data-level': '0' }, h(doc, 'i'), h(doc, 'i'), h(doc, 'i'));
  const timer = h(doc, 'span', 'dm-call-timer', drag);
  const miniMic = button(doc, 'dm-call-mini-mic', 'Mute microphone', 'mic');
  const pin = button(doc, 'dm-call-pin', 'Keep on top', 'pin');
  const head = h(doc, 'div', 'dm-call-head', drag,
    headWrap,
    h(doc, 'div', 'dm-call-head-txt', drag, name, h(doc, 'div', 'dm-call-sub', drag, qbars, timer)),
    h(doc, 'div', 'dm-call-head-ctl', {}, miniMic, button(doc, 'dm-call-mini-end', 'End call', 'hangup')),
    h(doc, 'div', 'dm-call-wbtns', {}, pin, button(doc, 'dm-call-min', 'Minimize', 'min'), button(doc, 'dm-call-x', 'End call and close', 'close')));

  const remote = h(doc, 'video', 'dm-call-remote', { autoplay: '', playsinline: '' });
  remote.muted = true;
  const remoteAudio = h(doc, 'audio', 'dm-call-remote-audio', { autoplay: '' });
  const avatar = h(doc, 'div', 'dm-call-avatar');
  const avWrap = h(doc, 'div', 'dm-call-avatar-wrap', {},
    h(doc, 'span', 'dm-call-waves', {}, h(doc, 'i'), h(doc, 'i'), h(doc, 'i')), avatar,
    eq(doc, 'dm-call-eq dm-call-eq-big', 4), h(doc, 'span', 'dm-call-peer-muted', { title: 'Muted' }, icon(doc, 'micOff', 14)));
  const phName = h(doc, 'div', 'dm-call-ph-name');
  const status = h(doc, 'div', 'dm-call-status');
  const tagName = h(doc, 'span', 'dm-call-tag-name');
  const hearTxt = h(doc, 'span', 'dm-call-hear-txt');
  const local = h(doc, 'video', 'dm-call-local-video', { autoplay: '', playsinline: '' });
  local.muted = true;
  const selfAvatar = h(doc, 'div', 'dm-call-local-avatar');
  const localIssue = h(doc, 'div', 'dm-call-local-issue');
  const localSim = h(doc, 'div', 'dm-call-local-sim');
  const localBox = h(doc, 'div', 'dm-call-local', { title: 'Drag to move' }, local, selfAvatar,
    h(doc, 'span', 'dm-call-local-mic', {}, icon(doc, 'micOff', 12)), localIssue, localSim,
    h(doc, 'div', 'dm-call-local-fxs', {},
      h(doc, 'button', 'dm-call-local-fx', { type: 'button', 'data-fx': 'blur', title: 'Blur background', 'aria-label': 'Blur background' }, icon(doc, 'blur', 14)),
      h(doc, 'button', 'dm-call-local-fx', { type: 'button', 'data-fx': 'mirror', title: 'Mirror my video', 'aria-label': 'Mirror my video' }, icon(doc, 'mirror', 14))));

  const meter = h(doc, 'div', 'dm-call-meter', { title: 'Your microphone level' }, h(doc, 'i'));
  const meterIn = h(doc, 'div', 'dm-call-meter-in', { title: 'The other person’s voice as it arrives' }, h(doc, 'i'));
  const select = (kind: string): HTMLSelectElement => h(doc, 'select', 'dm-call-select', { 'data-kind': kind });
  const blurSub = h(doc, 'div', 'dm-call-fx-sub', {}, 'Keeps you sharp, softens your room');
  const fxRow = (fx: string, title: string, sub: HTMLElement): HTMLElement => h(doc, 'div', 'dm-call-fx-row', { role: 'switch', 'data-fx': fx, tabindex: '0', 'aria-checked': 'false' },
    h(doc, 'div', 'dm-call-fx-txt', {}, h(doc, 'div', 'dm-call-fx-title', {}, title), sub), h(doc, 'span', 'dm-call-fx-switch'));
  const devices = h(doc, 'div', 'dm-call-devices', { role: 'group', 'aria-label': 'Call audio and video settings' },
    h(doc, 'div', 'dm-call-devices-head', {}, h(doc, 'span', '', {}, 'Audio & video'),
      h(doc, 'button', 'dm-call-devices-close', { type: 'button', title: 'Close', 'aria-label': 'Close settings' }, icon(doc, 'close', 14))),
    h(doc, 'label', 'dm-call-dev-label', {}, 'Microphone'), select('audioinput'), meter,
    h(doc, 'label', 'dm-call-dev-label', {}, 'Incoming voice'), meterIn,
    h(doc, 'div', 'dm-call-out', {}, h(doc, 'label', 'dm-call-dev-label', {}, 'Speaker'), select('audiooutput')),
    h(doc, 'div', 'dm-call-out-note', {}, 'Speaker follows your system sound output.'),
    h(doc, 'label', 'dm-call-dev-label', {}, 'Camera'), select('videoinput'),
    h(doc, 'div', 'dm-call-fx', { title: 'Camera effects' },
      fxRow('blur', 'Blur background', blurSub),
      fxRow('mirror', 'Mirror my video', h(doc, 'div', 'dm-call-fx-sub', {}, 'Only changes how you see yourself'))));
  if (isAdmin) {
    const test = h(doc, 'select', 'dm-call-select', { 'data-mode': 'testdev' },
      h(doc, 'option', '', { value: '' }, 'Real camera & mic'), h(doc, 'option', '', { value: 'fallback' }, 'Real — simulated if busy'),
      h(doc, 'option', '', { value: 'always' }, 'Simulated camera & mic'));
    devices.append(h(doc, 'label', 'dm-call-dev-label', {}, 'Testing on one PC'), test);
  }
  devices.append(h(doc, 'div', 'dm-call-ver', {}, `Call engine v${version}`));
  if (isAdmin) devices.append(h(doc, 'div', 'dm-call-admin-note', {}, 'Two apps on one computer usually can’t share a webcam. Use simulated devices on one of them to test calls between your own accounts.'));

  const mic = button(doc, 'dm-call-btn dm-call-mic', 'Mute microphone', 'mic');
  const cam = button(doc, 'dm-call-btn dm-call-cam', 'Turn off camera', 'cam');
  const set = button(doc, 'dm-call-btn dm-call-set', 'Audio & video settings', 'gear');
  set.setAttribute('aria-expanded', 'false');
  const controls = h(doc, 'div', 'dm-call-controls', {},
    button(doc, 'dm-call-btn dm-call-decline', 'Decline', 'hangup', 'Decline'),
    button(doc, 'dm-call-btn dm-call-accept', 'Accept', 'phone', 'Accept'),
    mic, cam, set, button(doc, 'dm-call-btn dm-call-fs', 'Full screen', 'fs'), button(doc, 'dm-call-btn dm-call-hangup', 'End call', 'hangup'));

  const stage = h(doc, 'div', 'dm-call-stage', {}, remote, remoteAudio,
    h(doc, 'div', 'dm-call-placeholder', {}, avWrap, phName, status),
    h(doc, 'div', 'dm-call-remote-tag', {}, h(doc, 'span', 'dm-call-remote-mic', { title: 'Muted' }, icon(doc, 'micOff', 12)), eq(doc, 'dm-call-eq dm-call-eq-tag', 3), tagName),
    h(doc, 'button', 'dm-call-hear-chip', { type: 'button' }, icon(doc, 'micOff', 12), hearTxt),
    localBox, devices, controls);
  const root = h(doc, 'div', 'dm-call-win dm-call-win-standalone', { tabindex: '-1', role: 'group', 'aria-label': 'Video call' }, head, stage);
  return {
    root, head, headAv, headWrap, name, qbars, timer, pin, stage, remote, remoteAudio, avWrap, avatar, phName, status, tagName, hearTxt,
    localBox, local, selfAvatar, localIssue, localSim, devices, meter, meterIn, blurSub, controls, mic, miniMic, cam, set,
  };
}

/** Paints an avatar: the image, or the initial on the colour; repainted only when these change. */
export function paintAvatar(doc: Document, el: HTMLElement, url: string | null, name: string, color: string | null): void {
  const initial = (name.trim()[0] ?? '?').toUpperCase();
  const key = `${url ?? ''}|${initial}|${color ?? ''}`;
  if (el.dataset.key === key) return;
  el.dataset.key = key;
  if (color) {
    paintLetterBubble(el, color);
  } else {
    el.style.background = '';
    el.style.color = '';
  }
  if (!url) {
    el.replaceChildren(initial);
    return;
  }
  const img = h(doc, 'img', 'dm-call-avatar-img', { alt: initial, draggable: 'false' });
  img.addEventListener('error', () => el.replaceChildren(initial), { once: true });
  img.src = url;
  el.replaceChildren(img);
}
