// Tiers: the catalogue as it arrives, tier lookup, entitlement checks with current and expired
// subscriptions, crown order, badges, highlights, patron levels, coin amounts and rankings.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import {
  badgeHeight, catalogFrom, currentTier, findTier, highlightColor, iconBadge, roomNameLimit, roomRenameAllowance, roomTierAllowsGames, roomTierCanRename, shownBadgeId, tierBadge,
  userTierAllows,
} from '../../../web/src/tiers/catalog.ts';
import { activeCrowns, crownSortKey } from '../../../web/src/tiers/crowns.ts';
import { patronPositions, patronsFrom, renderLeaderboard } from '../../../web/src/tiers/leaderboard.ts';
import { restyleHighlights } from '../../../web/src/tiers/tiers.ts';
import { formatCoins, patronBand, patronLevel, starColor } from '../../../web/src/tiers/patron.ts';
import { patronMiniBadge } from '../../../web/src/tiers/patron-chip.ts';

const catalog = catalogFrom({
  user: [{ id: 'gold', featureKaraoke: true, featureScreenshare: 'yes' }, null],
  room: [{ id: 'big', featureGame: true, canRename: true, roomNameCharLimit: 80 }, { id: 'small', roomNameCharLimit: 0 }],
  crown: [{ id: 'low' }, { id: 'off', active: false }, { id: 'high' }],
  highlight: [{ id: 'h0', color: '#111111', active: false }, { id: 'h1', color: '#222222' }],
  badge: 'not a list',
});

test('the catalogue keeps each kind\'s objects; lookups by kind and id, "room_crown" among the crowns', () => {
  assert.deepEqual(catalog.badge, []);
  assert.equal(catalog.user.length, 1);
  assert.equal(findTier(catalog, 'room_crown', 'high')?.id, 'high');
  assert.equal(findTier(catalog, 'user', null), null);
  assert.equal(findTier(catalog, 'user', 'gone'), null);
});

test('entitlements: only a feature switched on, by the tier of a current subscription', () => {
  const now = Date.parse('2026-06-01T00:00:00Z');
  const cases: Array<[string, unknown, string, boolean]> = [
    ['karaoke on', 'gold', 'karaoke', true],
    ['a switch that is not true', 'gold', 'screen', false],
    ['an unknown feature', 'gold', 'teleport', false],
    ['no tier', null, 'karaoke', false],
    ['a tier not in the catalogue', 'platinum', 'karaoke', false],
  ];
  for (const [name, tier, feature, expected] of cases) assert.equal(userTierAllows(catalog, tier, feature), expected, name);
  assert.equal(currentTier({ tier: 'gold' }, now), 'gold');
  assert.equal(currentTier({ tier: 'gold', expires_at: '2026-07-01T00:00:00Z' }, now), 'gold');
  assert.equal(currentTier({ tier: 'gold', expires_at: '2026-05-01T00:00:00Z' }, now), null, 'an expired subscription allows nothing');
  assert.equal(currentTier({ tier: 'gold', expires_at: 'never' }, now), null);
  assert.equal(currentTier(null, now), null);
  assert.equal(userTierAllows(catalog, currentTier({ tier: 'gold', expires_at: now - 1 }, now), 'karaoke'), false);
  assert.deepEqual([roomTierAllowsGames(catalog, 'big'), roomTierAllowsGames(catalog, 'small'), roomTierCanRename(catalog, 'big')], [true, false, true]);
  assert.deepEqual([roomNameLimit(catalog, 'big'), roomNameLimit(catalog, 'small'), roomNameLimit(catalog, null)], [80, 50, 50]);
});

test('renaming a room: a current room subscription whose tier allows it, with the tier\'s name, limit and colour', () => {
  const now = Date.parse('2026-03-01T00:00:00Z');
  const named = catalogFrom({ room: [{ id: 'big', name: 'Grand', canRename: true, roomNameCharLimit: 80 }, { id: 'bare', canRename: true }, { id: 'small' }] });
  const cases: Array<[string, unknown, unknown]> = [
    ['named tier with colour', { tier: 'big', color: '#ff00aa' }, { tierName: 'Grand', limit: 80, color: '#ff00aa' }],
    ['tier without name or limit', { tier: 'bare', color: '' }, { tierName: 'bare', limit: 50, color: null }],
    ['tier that cannot rename', { tier: 'small' }, null],
    ['unknown tier', { tier: 'gone' }, null],
    ['expired subscription', { tier: 'big', expires_at: now - 1 }, null],
    ['no subscription', null, null],
  ];
  for (const [name, subscription, expected] of cases) {
    assert.deepEqual(roomRenameAllowance(named, subscription as never, now), expected, name);
  }
});

test('crowns: the last active crown first, inactive and missing crowns with no crown', () => {
  const active = activeCrowns(catalog.crown);
  assert.deepEqual(['high', 'low', 'off', null, 'gone'].map((id) => crownSortKey(active, id)), [1, 2, 3, 3, 3]);
});

test('badges: the displayed one the user holds, images scaled within bounds, text as text', () => {
  assert.equal(shownBadgeId({ badgeTiers: ['a', 'b'], badgeDisplay: ['x', 'b'] }, true), 'b');
  assert.equal(shownBadgeId({ badgeTiers: ['a', 'b'] }, true), 'a');
  assert.equal(shownBadgeId({ badgeTiers: ['a'], badgeDisplay: ['x'] }, true), null);
  assert.equal(shownBadgeId({ badgeTiers: ['a'] }, false), null);
  assert.deepEqual([badgeHeight(10), badgeHeight(0), badgeHeight('2'), badgeHeight(0.2), badgeHeight(1.5)], [3, 1, 1, 0.5, 1.5]);
  const { document } = new Window();
  const doc = document as unknown as Document;
  const img = tierBadge(doc, 'https://srv', '/b/star.png', 10)!;
  assert.equal(img.getAttribute('src'), 'https://srv/b/star.png');
  assert.equal(img.style.height, '3em');
  const text = tierBadge(doc, 'https://srv', '<img src=x onerror=alert(1)>', 1)!;
  assert.equal(text.textContent, '<img src=x onerror=alert(1)>');
  assert.equal(text.children.length, 0);
  assert.equal(tierBadge(doc, 'https://srv', '', 1), null);
});

test('named icons: the catalogue\'s image at its scale, else its text, else the fallback, else nothing', () => {
  const { document } = new Window();
  const doc = document as unknown as Document;
  const icons = catalogFrom({ icon: [{ id: 'kapitan', badge: '/i/k.png', badgeScale: 0 }, { id: 'tanod', badge: '🛡' }] });
  const img = iconBadge(doc, icons, 'https://srv', 'kapitan', '👑')!;
  assert.deepEqual([img.tagName, img.getAttribute('src'), img.style.height], ['IMG', 'https://srv/i/k.png', '1em']);
  const cases: Array<[id: string, fallback: string, text: string | null]> = [['tanod', '!', '🛡'], ['kagawad', '🛡️', '🛡️'], ['kagawad', '', null]];
  for (const [id, fallback, text] of cases) assert.equal(iconBadge(doc, icons, 'https://srv', id, fallback)?.textContent ?? null, text, `${id} ${fallback}`);
});

test('the patron chip of member lists: none without an id, hidden without totals, the level and the place', () => {
  const { document } = new Window();
  const doc = document as unknown as Document;
  assert.equal(patronMiniBadge(doc, { patronSpent: 100 }, null), null);
  assert.equal(patronMiniBadge(doc, { id: 1, patronSpent: 0 }, 3)!.style.visibility, 'hidden');
  const cases: Array<[totals: object, place: number | null, title: string, text: string, pulse: boolean, bg: string]> = [
    [{ patronSpent: 49_999 }, null, 'Premium Lv.1', '★1', false, '#10b981'],
    [{ patronSpent: 4_000_000, patronReceived: 1_000_000 }, 2, 'VIP Lv.1', '★1·#2 Patron', false, '#f59e0b'],
    [{ patronSpent: 1_000_000, patronRankDeduction: 500_000 }, 1, 'Premium Lv.11', '★11·#1 Patron', true, '#10b981'],
  ];
  for (const [totals, place, title, text, pulse, bg] of cases) {
    const chip = patronMiniBadge(doc, { id: 7, ...totals }, place)!;
    assert.deepEqual([chip.title, chip.textContent, chip.classList.contains('lt-mini--pulse'), chip.style.getPropertyValue('--lt-bg')], [title, text, pulse, bg], title);
  }
});

test('highlight colours: the tier\'s, else the first active entry\'s, else gold', () => {
  assert.equal(highlightColor(catalog, 'h1'), '#222222');
  assert.equal(highlightColor(catalog, 'gone'), '#F5B301');
  assert.equal(highlightColor(catalog), '#222222');
  assert.equal(highlightColor(catalogFrom({})), '#F5B301');
});

test('patron levels, bands and star colours; coin amounts', () => {
  const cases: Array<[number, number, string, number, number]> = [
    [0, 0, 'Premium', 1, 0],
    [49_999, 0, 'Premium', 1, 99],
    [50_000, 0, 'Premium', 2, 0],
    [5_000_000, 0, 'VIP', 1, 0],
    [5_000_000, 50_000, 'Premium', 100, 0],
    [45_000_000, 0, 'Apex', 1, 0],
    [50_000_000, 0, 'Apex', 1, 0],
    [100, 500, 'Premium', 1, 0],
  ];
  for (const [points, deduction, tier, level, progress] of cases) {
    const got = patronLevel(points, deduction);
    assert.deepEqual([got.tier.name, got.level, got.progress], [tier, level, progress], `${points} less ${deduction}`);
  }
  assert.equal(patronBand({ id: 1, patronSpent: 0, patronReceived: 0 }), null);
  assert.equal(patronBand({ patronSpent: 100 }), null);
  assert.deepEqual([5_000_000, 10_000_000, 20_000_000, 35_000_000].map((sum) => patronBand({ id: 1, patronSpent: sum })), [1, 2, 3, 4]);
  assert.deepEqual([1, 12, 13, 85, 100].map(starColor), ['#fde68a', '#fde68a', '#fca5a5', '#99f6e4', '#99f6e4']);
  assert.deepEqual([99_999, 100_000, 100_000_000, 'x'].map(formatCoins), ['999 QN', '1.0k QN', '1.00M QN', '0 QN']);
});

test('the leaderboard: positions from 1, medals for the top three, names as text, and an empty board', () => {
  const patrons = patronsFrom({ patrons: [{ user_id: 7, display_name: '<b>Top</b>', total_qn: 5_000_000 }, { user_id: 8, username: 'two' }, 'junk', { user_id: 9 }, { user_id: 10 }] });
  assert.deepEqual([...patronPositions(patrons)], [['7', 1], ['8', 2], ['9', 3], ['10', 4]]);
  const { document } = new Window();
  const doc = document as unknown as Document;
  const view = { doc, serverUrl: 'https://srv', inWindow: true, random: () => 0.5, close: () => {}, minimize: () => {} };
  const board = renderLeaderboard(view, patrons);
  const rows = [...board.querySelectorAll('.lb-row')];
  assert.deepEqual(rows.map((r) => r.querySelector('.lb-rank')!.textContent), ['🥇', '🥈', '🥉', '#4']);
  assert.equal(rows[0]!.querySelector('.lb-name')!.textContent, '<b>Top</b>');
  assert.equal(rows[0]!.querySelector('.lt-name')!.textContent, 'VIP');
  assert.equal(board.className, 'lb-overlay popout-modal-frame');
  assert.equal(board.querySelectorAll('.lb-twinkle').length, 70);
  renderLeaderboard(view, []);
  assert.equal(doc.querySelectorAll('#leaderboard-modal').length, 1);
  assert.equal(doc.querySelector('.lb-empty')!.textContent, 'No patrons yet — be the first! 🎁');
});

test('a highlight change restyles the user\'s drawn messages; no tier removes it; a tier that is no name is refused', () => {
  const { document } = new Window();
  document.body.innerHTML = '<div class="message" data-user-id="4"></div><div class="dm-float-msg-wrap" data-user-id="4"></div><div class="message" data-user-id="5"></div>';
  const doc = document as unknown as Document;
  restyleHighlights(doc, 4, 'gold');
  const [a, b, c] = [...document.querySelectorAll<HTMLElement>('[data-user-id]')] as unknown as HTMLElement[];
  for (const el of [a!, b!]) {
    assert.ok(el.classList.contains('premium-highlight'));
    assert.equal(el.dataset.hlTier, 'gold');
    assert.equal(el.style.getPropertyValue('--premium-highlight'), 'var(--hl--gold, #F5B301)');
  }
  assert.equal(c!.classList.contains('premium-highlight'), false);
  restyleHighlights(doc, '4', null);
  assert.equal(a!.classList.contains('premium-highlight'), false);
  assert.equal(a!.dataset.hlTier, undefined);
});
