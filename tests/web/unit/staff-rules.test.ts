import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  actionIcon, auditDetails, auditSearchParams, auditStats, dayLabel, freshAuditQuery, movedPage, relativeTime, severityClass,
} from '../../../web/src/admin/audit-rules.ts';
import {
  classToken, expiryOf, groupSubscriptions, isActive, matchesSearch, richBalance, richBars, tierChip, userIdOf, type FindTier,
} from '../../../web/src/admin/subscription-rules.ts';
import { mayReviewPayments } from '../../../web/src/admin/staff-windows.ts';

const NOW = new Date(2026, 5, 15, 12, 0, 0).getTime();
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const tiers: FindTier = (kind, id) => (kind === 'user' && id === 'gold' ? { name: 'Gold Member', color: '#ffd700' } : kind === 'room' && id === 'bad' ? { name: 'Bad', color: 'red;x:y' } : null);

test('records are grouped by kind; a missing kind is a member subscription, an unknown one is dropped', () => {
  const groups = groupSubscriptions([
    { username: 'a' }, { username: 'b', sub_type: 'room' }, { username: 'c', sub_type: 'crown' }, { username: 'd', sub_type: 'badge' }, null, 'x',
  ]);
  assert.deepEqual(Object.fromEntries(Object.entries(groups).map(([k, v]) => [k, v.map((r) => r.username)])), { user: ['a'], room: ['b'], crown: ['c'] });
  assert.deepEqual(groupSubscriptions('nope'), { user: [], room: [], crown: [] });
});

test('expiry: state, text and meter', () => {
  const cases: Array<[unknown, string, RegExp, number]> = [
    [null, 'lifetime', /^∞ No expiry$/, 100],
    [new Date(NOW + 2 * HOUR).toISOString(), 'soon', /^1 day left · /, 3],
    [new Date(NOW - HOUR).toISOString(), 'expired', /^Expired /, 0],
    [NOW + 7 * DAY, 'soon', /^7 days left · /, 23],
    [NOW + 15 * DAY, 'ok', /^15 days left · /, 50],
    [NOW + 45 * DAY, 'ok', /^45 days left · /, 100],
  ];
  for (const [at, state, textPattern, meter] of cases) {
    const expiry = expiryOf(at, NOW, 'en-US');
    assert.equal(expiry.state, state, String(at));
    assert.match(expiry.text, textPattern);
    assert.equal(expiry.meter, meter, String(at));
  }
  assert.equal(expiryOf(new Date(NOW - HOUR).toISOString(), NOW, 'en-US').text, `Expired ${new Date(NOW).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' })}`);
  assert.equal(isActive({ expires_at: new Date(NOW - HOUR).toISOString() }, NOW), false);
  assert.equal(isActive({ expires_at: null }, NOW), true);
  assert.equal(isActive({ expires_at: NOW + HOUR }, NOW), true);
});

test('tier chips and the search by username or tier name', () => {
  assert.deepEqual(tierChip('user', 'gold', tiers), { name: 'Gold Member', color: '#ffd700' });
  assert.deepEqual(tierChip('user', 'silver', tiers), { name: 'Silver', color: '#9aa4b2' });
  assert.deepEqual(tierChip('room', 'bad', tiers), { name: 'Bad', color: '#9aa4b2' }, 'a colour that is no colour never reaches a style');
  const record = { username: 'Nina', tier: 'gold' };
  for (const [search, hit] of [['', true], ['  NIN ', true], ['member', true], ['gold m', true], ['zed', false]] as const) {
    assert.equal(matchesSearch(record, 'user', search, tiers), hit, search);
  }
  assert.equal(matchesSearch({ username: 'x', tier: 'silver' }, 'user', 'silv', tiers), true, 'without a catalogue entry the id is the name');
});

test('ids, class names, the rich list and who reviews payments', () => {
  assert.deepEqual([7, '12', '1.5', 'x', null].map(userIdOf), [7, 12, null, null, null]);
  assert.deepEqual(['Approved', 'we ird"><b>', '', 5].map(classToken), ['approved', 'weirdb', '', '5']);
  assert.deepEqual(richBars([{ balance: 0 }, { balance: 0 }]), [2, 2]);
  assert.deepEqual(richBars([{ balance: 1000 }, { balance: 250 }, { balance: 1 }, { balance: 5000 }]), [100, 25, 2, 100]);
  assert.equal(richBalance(123456), '1,234.56 QN');
  const cases: Array<[object | null, boolean]> = [[{ id: 1, isAdmin: true }, true], [{ id: 2, effectiveLevel: 99 }, true], [{ id: 3, effectiveLevel: 98, isDev: true }, false], [null, false]];
  for (const [user, may] of cases) assert.equal(mayReviewPayments(user as never), may, JSON.stringify(user));
});

test('the audit query sends whole days in UTC and only the filters that are set', () => {
  const query = { ...freshAuditQuery(), page: 2, category: 'roles', search: 'ban', from: '2026-06-01', to: '2026-06-02' };
  assert.equal(auditSearchParams(query).toString(), 'page=2&limit=50&category=roles&q=ban&from=2026-06-01T00%3A00%3A00Z&to=2026-06-02T23%3A59%3A59Z');
  assert.equal(auditSearchParams(freshAuditQuery()).toString(), 'page=1&limit=50');
  assert.equal(movedPage({ ...freshAuditQuery(), page: 1, pages: 3 }, -1), 1);
  assert.equal(movedPage({ ...freshAuditQuery(), page: 3, pages: 3 }, 1), 3);
  assert.equal(movedPage({ ...freshAuditQuery(), page: 2, pages: 3 }, 1), 3);
});

test('audit rows: icons, details, severity classes and times', () => {
  assert.equal(actionIcon('gcash_approve'), '💰');
  assert.equal(actionIcon('toString'), '📋', 'only the table\'s own actions');
  assert.equal(severityClass('critical" onclick="x'), 'criticalonclickx');
  assert.deepEqual(auditDetails({ reason: 'spam', durationMinutes: 30, roleName: 'Mod', roleLevel: 5, contentPreview: 'x'.repeat(80) }),
    ['reason spam', 'duration 30m', 'role Mod · lv.5', `msg ${'x'.repeat(60)}`]);
  assert.deepEqual(auditDetails({ roleName: 'Helper' }), ['role Helper']);
  assert.deepEqual(auditDetails(null), []);
  const relative: Array<[number, string]> = [[30_000, 'just now'], [5 * 60_000, '5m ago'], [3 * HOUR, '3h ago'], [2 * DAY, '2d ago']];
  for (const [ago, expected] of relative) assert.equal(relativeTime(NOW - ago, NOW), expected);
  assert.equal(relativeTime(NOW - 40 * DAY, NOW, 'en-US'), new Date(NOW - 40 * DAY).toLocaleDateString('en-US'));
  assert.equal(dayLabel(NOW - HOUR, NOW), 'Today');
  assert.equal(dayLabel(NOW - DAY, NOW), 'Yesterday');
  assert.match(dayLabel(NOW - 3 * DAY, NOW, 'en-US'), /^Fri, Jun 12, 2026$/);
});

test('the figures bar', () => {
  assert.deepEqual(auditStats({
    bySeverity: [{ severity: 'critical', cnt: 2 }, { severity: 'info', cnt: '5' }, { severity: 'other', cnt: 9 }],
    last24h: 4, topActors: [{ actor_name: 'admin', cnt: 6 }],
  }), { last24h: 4, total: 7, critical: 2, topActor: 'admin', topCount: 6 });
  assert.deepEqual(auditStats(null), { last24h: 0, total: 0, critical: 0, topActor: '—', topCount: 0 });
});
