// Draws a room window's header: name, category badge, icon, topic bar, owner chip, accent
// colour and the favourite mark. Every server value goes in as text or through a checked colour.
import { element } from '../ui/element';
import { absoluteUrl } from '../util/urls';
import type { Channel } from '../net/records';
import { ACCENT_BACKGROUND, accentOf, categoryBadgeOf } from './header-rules';
import { roomEl } from './room-frame';
import { chipValue } from './room-mounts';

const ACCENT_VARS = ['--room-accent', '--room-accent-rgb'];
const HEADER_VARS = ['--header-fg', '--header-fg-muted', '--header-divider', '--header-btn-hover'];

export function renderTopicBar(doc: Document, code: string, topic: unknown): void {
  const bar = roomEl(doc, 'room-float-topic-bar', code);
  const text = roomEl(doc, 'room-float-topic-text', code);
  const value = typeof topic === 'string' ? topic : '';
  if (text) text.textContent = value;
  if (bar) bar.style.display = value !== '' ? 'flex' : 'none';
}

export function setChipValue(doc: Document, id: string, code: string, value: string): HTMLElement | null {
  const chip = roomEl(doc, id, code);
  const holder = chip ? chipValue(chip) : null;
  if (holder) holder.textContent = value;
  return chip;
}

function renderIcon(doc: Document, code: string, channel: Channel, serverUrl: string): void {
  const wrap = roomEl(doc, 'room-float-icon-wrap', code);
  if (!wrap) return;
  const url = absoluteUrl(serverUrl, channel.avatar);
  if (url) {
    wrap.replaceChildren(element(doc, 'img', { attrs: { src: url, alt: '' } }));
    return;
  }
  const sign = categoryBadgeOf(channel).letter === 'P' ? '🔒' : channel.voice_only === true ? '🔊' : '#';
  wrap.textContent = sign;
}

function applyAccent(doc: Document, code: string, color: unknown): void {
  const root = doc.getElementById(`room-float-modal-${code}`);
  const header = roomEl(doc, 'room-float-header', code);
  if (!root || !header) return;
  const accent = accentOf(color);
  if (!accent) {
    for (const name of ACCENT_VARS) root.style.removeProperty(name);
    root.removeAttribute('data-room-sub');
    for (const name of HEADER_VARS) header.style.removeProperty(name);
    for (const name of ['background', 'box-shadow', 'border-bottom-color']) header.style.removeProperty(name);
    header.classList.remove('has-sub-color');
    header.removeAttribute('data-sub-color');
    return;
  }
  root.style.setProperty('--room-accent', accent.color);
  root.style.setProperty('--room-accent-rgb', accent.rgb);
  root.setAttribute('data-room-sub', '1');
  header.style.setProperty('background', ACCENT_BACKGROUND + accent.color);
  header.style.setProperty('box-shadow', 'inset 0 -1px 0 rgba(0,0,0,0.18)');
  header.style.setProperty('border-bottom-color', 'rgba(0,0,0,0.16)');
  for (const [name, value] of Object.entries(accent.vars)) header.style.setProperty(name, value);
  header.setAttribute('data-sub-color', accent.color);
  header.classList.add('has-sub-color');
}

export function renderFavorite(doc: Document, code: string, favorite: boolean): void {
  const button = roomEl(doc, 'room-float-favorite-btn', code);
  if (!button) return;
  button.classList.toggle('active', favorite);
  const label = favorite ? 'Remove from Favorites' : 'Add to Favorites';
  button.title = label;
  button.setAttribute('aria-label', label);
}

/** `refreshRoomHeader` without the size mode and owner chip, which their owners draw. */
export function renderHeader(doc: Document, code: string, channel: Channel, serverUrl: string): void {
  const name = roomEl(doc, 'room-float-name', code);
  if (name) name.textContent = typeof channel.name === 'string' && channel.name !== '' ? channel.name : 'Room';
  const badge = roomEl(doc, 'room-float-catbadge', code);
  if (badge) {
    const { letter, title, className } = categoryBadgeOf(channel);
    badge.textContent = letter;
    badge.title = title;
    badge.className = `room-float-catbadge ${className}`;
  }
  renderIcon(doc, code, channel, serverUrl);
  renderTopicBar(doc, code, channel.topic);
  applyAccent(doc, code, channel.owner_sub_color);
  renderFavorite(doc, code, channel.isFavorite === true);
}
