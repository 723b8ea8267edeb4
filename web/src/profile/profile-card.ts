// The profile card of the "profile" window: a user's picture, status, names, level, bio, roles,
// joined date and patron totals.
import { element, initialOf } from '../ui/element';
import { formatCoins, patronBand, patronOf } from '../tiers/patron';
import { inkOn, safeColor } from '../util/colors';
import { absoluteUrl } from '../util/urls';

export interface ProfileRecord {
  id?: unknown;
  username?: unknown;
  displayName?: unknown;
  avatar?: unknown;
  avatarShape?: unknown;
  status?: unknown;
  online?: unknown;
  bio?: unknown;
  roles?: unknown;
  isPrivate?: unknown;
  createdAt?: unknown;
  subTier?: unknown;
  subColor?: unknown;
  patronSpent?: unknown;
  patronReceived?: unknown;
  patronRankDeduction?: unknown;
}

export interface CardOptions {
  loading?: boolean;
  own: boolean;
  nickname: string | null;
  serverUrl: string;
  /** The crown badge after the name, when the user wears one. */
  crown?: HTMLElement | null;
  /** The user's rank on the leaderboard, when ranked. */
  rank?: number | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const STATUS_TITLES: Record<string, string> = { online: 'Online', away: 'Away', dnd: 'Do Not Disturb' };

/** The dot of a card: the status while online, else offline. */
export function cardStatus(record: ProfileRecord): { className: string; title: string } {
  if (record.online !== true) return { className: 'offline', title: 'Offline' };
  const status = text(record.status) || 'online';
  return status === 'invisible' ? { className: 'offline', title: 'Offline' } : { className: STATUS_TITLES[status] ? status : 'online', title: STATUS_TITLES[status] ?? 'Online' };
}

function rolesOf(record: ProfileRecord): Array<{ name: string; color: string | null }> {
  return Array.isArray(record.roles)
    ? record.roles.flatMap((role) => (role && typeof role === 'object' && typeof (role as { name?: unknown }).name === 'string'
      ? [{ name: (role as { name: string }).name, color: safeColor((role as { color?: unknown }).color) }] : []))
    : [];
}

/** The card's accent: the subscription colour, else the first role's, else none. */
export function cardAccent(record: ProfileRecord): string | null {
  return safeColor(record.subColor) ?? rolesOf(record)[0]?.color ?? null;
}

function part(doc: Document, id: string): HTMLElement | null {
  return doc.getElementById(id);
}

function show(el: HTMLElement | null, shown: boolean): void {
  if (el) el.style.display = shown ? '' : 'none';
}

/** Builds the card's frame once. */
export function buildProfileCard(doc: Document): HTMLElement {
  const existing = part(doc, 'profile-view-modal');
  if (existing) return existing;
  const button = (id: string, label: string, className = 'profile-view-btn'): HTMLElement => element(doc, 'button', { className, text: label, attrs: { id, type: 'button' } });
  const root = element(doc, 'div', { className: 'profile-view-overlay', attrs: { id: 'profile-view-modal' } }, [
    element(doc, 'div', { className: 'profile-view-card' }, [
      element(doc, 'div', { className: 'profile-view-banner', attrs: { 'data-drag-region': '' } }, [
        button('profile-view-min', '–', 'window-control window-control-min'),
        button('profile-view-close', '×', 'window-control window-control-close'),
      ]),
      element(doc, 'div', { className: 'profile-view-avatar-wrap', attrs: { id: 'profile-view-avatar-wrap' } }),
      element(doc, 'span', { className: 'profile-view-status-dot', attrs: { id: 'profile-view-status-dot' } }),
      element(doc, 'div', { className: 'profile-view-nickname', attrs: { id: 'profile-view-nickname' } }),
      element(doc, 'div', { className: 'profile-view-name', attrs: { id: 'profile-view-name' } }),
      element(doc, 'div', { className: 'profile-view-username', attrs: { id: 'profile-view-username' } }),
      element(doc, 'div', { className: 'profile-view-level-row', attrs: { id: 'profile-view-level-row' } }),
      element(doc, 'div', { className: 'profile-view-bio', attrs: { id: 'profile-view-bio' } }),
      element(doc, 'div', { className: 'profile-view-private-note', text: 'This profile is private', attrs: { id: 'profile-view-private-note' } }),
      element(doc, 'div', { className: 'profile-view-roles-section', attrs: { id: 'profile-view-roles-section' } }, [
        element(doc, 'div', { className: 'profile-view-roles', attrs: { id: 'profile-view-roles' } }),
      ]),
      element(doc, 'div', { className: 'profile-view-patron', attrs: { id: 'profile-view-patron' } }),
      element(doc, 'div', { className: 'profile-view-joined', attrs: { id: 'profile-view-joined' } }, [
        element(doc, 'span', { attrs: { id: 'profile-view-joined-text' } }),
      ]),
      element(doc, 'div', { className: 'profile-view-gift-section', attrs: { id: 'profile-view-gift-section' } }),
      element(doc, 'div', { className: 'profile-view-actions', attrs: { id: 'profile-view-actions' } }, [
        button('profile-view-message-btn', 'Message'),
        button('profile-view-edit-btn', 'Edit Profile'),
        button('profile-view-nick-btn', 'Set Nickname'),
      ]),
    ]),
  ]);
  root.style.display = 'none';
  doc.body.append(root);
  return root;
}

function patronSection(doc: Document, record: ProfileRecord, rank: number | null | undefined): HTMLElement | null {
  const level = patronOf(record);
  if (!level) return null;
  const medal = rank === 1 ? '🥇' : rank === 2 ? '🥈' : rank === 3 ? '🥉' : rank ? `#${rank}` : null;
  const stars = Array.from({ length: 5 }, (_, i) => element(doc, 'span', { className: i < level.tier.stars ? 'pv-star lit' : 'pv-star', text: '★' }));
  return element(doc, 'div', { className: 'pv-patron' }, [
    element(doc, 'div', { className: 'pv-patron-head' }, [
      element(doc, 'span', { className: 'pv-patron-label', text: 'Patron' }),
      medal ? element(doc, 'span', { className: 'pv-rank-pill', text: medal }) : null,
    ]),
    element(doc, 'div', { className: 'pv-stars' }, stars),
    element(doc, 'div', { className: 'pv-tier-name', text: level.tier.name }),
    element(doc, 'div', { className: 'pv-progress' }, [element(doc, 'div', { className: 'pv-progress-fill', style: { width: `${level.progress}%` } })]),
    element(doc, 'div', { className: 'pv-level', text: `Level ${level.level} / 100` }),
    element(doc, 'div', { className: 'pv-totals', text: `${formatCoins(record.patronSpent)} spent · ${formatCoins(record.patronReceived)} received` }),
  ]);
}

/** `renderProfileCard`. */
export function renderProfileCard(doc: Document, record: ProfileRecord, options: CardOptions): void {
  const root = buildProfileCard(doc);
  root.style.display = 'flex';
  const card = root.querySelector<HTMLElement>('.profile-view-card')!;
  const accent = cardAccent(record);
  card.style.setProperty('--profile-accent', accent ?? 'var(--accent)');
  // The letter stand-in's ink, on the person's colour or on the theme's accent.
  const hex = safeColor(accent);
  card.style.setProperty('--profile-accent-ink', hex ? inkOn(hex) : 'var(--accent-ink)');
  card.className = 'profile-view-card';
  const band = patronBand(record);
  const level = patronOf(record);
  if (band && level) {
    card.classList.add(`pat-band-${band}`);
    card.style.setProperty('--pat-bg', level.tier.bg);
    card.style.setProperty('--pat-end', level.tier.end);
    card.style.setProperty('--pat-glow', level.tier.glow);
  }
  const banner = root.querySelector<HTMLElement>('.profile-view-banner')!;
  banner.querySelector('.pv-spark-layer')?.remove();
  if (band !== null && band >= 3) banner.append(element(doc, 'div', { className: 'pv-spark-layer' }));

  const name = text(record.displayName) || text(record.username) || 'User';
  const wrap = part(doc, 'profile-view-avatar-wrap')!;
  const src = absoluteUrl(options.serverUrl, record.avatar);
  const radius = record.avatarShape === 'square' ? '18%' : '50%';
  const letter = element(doc, 'div', { className: 'profile-view-avatar-letter', text: initialOf(text(record.displayName) || text(record.username), '?'), style: { 'border-radius': radius } });
  if (src) {
    const img = element(doc, 'img', { className: 'profile-view-avatar', attrs: { src, alt: '' }, style: { 'border-radius': radius } });
    img.addEventListener('error', () => img.replaceWith(letter), { once: true });
    wrap.replaceChildren(img);
  } else wrap.replaceChildren(letter);

  const status = cardStatus(record);
  const dot = part(doc, 'profile-view-status-dot')!;
  dot.className = `profile-view-status-dot ${status.className}`;
  dot.title = status.title;

  const nickname = part(doc, 'profile-view-nickname')!;
  nickname.replaceChildren(...(!options.own && options.nickname ? ['🏷️ ', options.nickname] : []));
  show(nickname, !options.own && !!options.nickname);
  const nameEl = part(doc, 'profile-view-name')!;
  // Without a colour of its own the name takes the accent's hue as links do: readable on the light theme too.
  nameEl.replaceChildren(element(doc, 'span', { text: name, style: { color: accent ?? 'var(--text-link)' } }), ...(options.crown ? [options.crown] : []));
  const username = part(doc, 'profile-view-username')!;
  username.textContent = text(record.username) && text(record.username) !== text(record.displayName) ? `@${text(record.username)}` : '';

  const levelRow = part(doc, 'profile-view-level-row')!;
  levelRow.replaceChildren(...(level && band ? [
    element(doc, 'span', { className: `pv-level-chip pv-tier-band-${band}`, attrs: { title: level.tier.name } }, [
      band === 4 ? '👑' : band === 3 ? '⭐' : '✨', ` Lv ${level.level}`,
    ]),
    ` · Level ${level.level}`,
  ] : []));
  show(levelRow, !!level);

  const actions = [part(doc, 'profile-view-message-btn'), part(doc, 'profile-view-nick-btn'), part(doc, 'profile-view-edit-btn')];
  show(actions[0]!, !options.loading && !options.own);
  show(actions[1]!, !options.loading && !options.own);
  show(actions[2]!, !options.loading && options.own);
  if (actions[1]) actions[1].textContent = options.nickname ? '✏️ Edit Nickname' : '🏷️ Set Nickname';

  const bio = part(doc, 'profile-view-bio')!;
  const privateNote = part(doc, 'profile-view-private-note');
  const rolesSection = part(doc, 'profile-view-roles-section');
  const joined = part(doc, 'profile-view-joined');
  const patron = part(doc, 'profile-view-patron')!;
  if (options.loading) {
    bio.textContent = 'Loading…';
    bio.className = 'profile-view-bio profile-view-bio-empty';
    show(bio, true);
    for (const el of [privateNote, rolesSection, joined, patron]) show(el, false);
    return;
  }
  const isPrivate = record.isPrivate === true;
  const created = typeof record.createdAt === 'string' || typeof record.createdAt === 'number' ? new Date(record.createdAt) : null;
  const joinedText = !isPrivate && created && !Number.isNaN(created.getTime())
    ? created.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }) : '';
  part(doc, 'profile-view-joined-text')!.textContent = joinedText ? `Joined ${joinedText}` : '';
  show(joined, !!joinedText);
  const section = patronSection(doc, record, options.rank);
  patron.replaceChildren(...(section ? [section] : []));
  show(patron, !!section);
  show(privateNote, isPrivate);
  bio.className = 'profile-view-bio';
  bio.textContent = isPrivate ? '' : text(record.bio);
  show(bio, !isPrivate && text(record.bio) !== '');
  const roles = isPrivate ? [] : rolesOf(record);
  const chips: HTMLElement[] = roles.map((role) => element(doc, 'span', { className: 'pv-role-chip', text: role.name, style: { color: role.color ?? '#888', 'border-color': role.color ?? '#888' } }));
  const tier = text(record.subTier);
  if (!isPrivate && tier) {
    chips.push(element(doc, 'span', { className: 'pv-role-chip sub-tier-badge', style: { 'border-color': accent ?? '#888' } }, [
      options.crown ? options.crown.cloneNode(true) : '⭐', ` ${tier.charAt(0).toUpperCase()}${tier.slice(1)}`,
    ]));
  }
  part(doc, 'profile-view-roles')!.replaceChildren(...chips);
  show(rolesSection, chips.length > 0);
}
