// The tier features every check asks about go through one table: each name any caller of the
// client uses is one the catalogue check knows, and a tier with that switch on allows it. A caller
// that asks by the catalogue's own key ("featureYtmusic") fails here, and the type check too.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { applyMemberHighlight, type RoomMember } from '../../../web/src/rooms/member-order.ts';
import { catalogFrom, TIER_FEATURES, toolbarSharesScreen, userTierAllows, type TierFeature } from '../../../web/src/tiers/catalog.ts';

const srcDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../web/src');

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    return statSync(file).isDirectory() ? sources(file) : file.endsWith('.ts') ? [file] : [];
  });
}

/** Every feature name a caller passes to a tier check, with where it is asked. */
function askedFeatures(): Array<{ name: string; at: string }> {
  const asked: Array<{ name: string; at: string }> = [];
  for (const file of sources(srcDir)) {
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(/\b(?:user|own)TierAllows\(\s*(?:[^,()]+,\s*[^,()]+,\s*)?(['"`])([^'"`]*)\1/g)) {
      asked.push({ name: match[2], at: `${path.relative(srcDir, file)}:${text.slice(0, match.index).split('\n').length}` });
    }
  }
  return asked;
}

const allOn = catalogFrom({ user: [{ id: 'all', ...Object.fromEntries(Object.values(TIER_FEATURES).map((key) => [key, true])) }] });
const allOff = catalogFrom({ user: [{ id: 'none' }] });

test('every feature name a caller asks about is allowed by a tier with its switch on, and by no other', () => {
  const asked = askedFeatures();
  assert.ok(asked.some((a) => a.name === 'ytmusic'), 'the music toolbar and the room controls are found');
  assert.ok(asked.length >= 4, `callers found: ${asked.map((a) => a.at).join(', ')}`);
  for (const { name, at } of asked) {
    assert.ok(Object.hasOwn(TIER_FEATURES, name), `${at} asks about "${name}", which the catalogue check does not know`);
    assert.equal(userTierAllows(allOn, 'all', name as TierFeature), true, `${at}: "${name}" with its switch on`);
    assert.equal(userTierAllows(allOff, 'none', name as TierFeature), false, `${at}: "${name}" with its switch off`);
  }
});

test('each feature name reads its own switch, and a catalogue key is not a feature name', () => {
  const cases: Array<[TierFeature, string]> = [['ytmusic', 'featureYtmusic'], ['karaoke', 'featureKaraoke'], ['screen', 'featureScreenshare'], ['image', 'featureImage']];
  assert.deepEqual(Object.entries(TIER_FEATURES), cases);
  for (const [name, key] of cases) {
    const only = catalogFrom({ user: [{ id: 't', [key]: true }] });
    for (const [other] of cases) assert.equal(userTierAllows(only, 't', other), other === name, `${key} on: ${other}`);
    assert.equal(userTierAllows(allOn, 'all', key as TierFeature), false, `"${key}" is the switch, not a name`);
  }
  assert.equal(userTierAllows(allOn, 'all', 'toString' as TierFeature), false, 'nothing inherited counts as a name');
});

test('the room toolbar starts a screen share for administrators, level 30 or more, and the named tiers', () => {
  const cases: Array<[string, Parameters<typeof toolbarSharesScreen>[0], string | null, boolean]> = [
    ['an administrator without a tier', { id: 1, isAdmin: true }, null, true],
    ['level 30', { id: 1, effectiveLevel: 30 }, null, true],
    ['level 29', { id: 1, effectiveLevel: 29 }, null, false],
    ['legend', { id: 1 }, 'legend', true],
    ['apex', { id: 1 }, 'apex', true],
    ['mythic', { id: 1 }, 'mythic', true],
    ['a tier not named', { id: 1 }, 'bronze', false],
    ['a name in other letter case', { id: 1 }, 'Legend', false],
    ['no tier', { id: 1 }, null, false],
    ['no user', null, 'legend', false],
  ];
  for (const [name, user, tier, expected] of cases) assert.equal(toolbarSharesScreen(user, tier), expected, name);
});

test('a highlight change reaches the member records of every room the user is in', () => {
  const members: RoomMember[] = [{ id: 7, username: 'a' }, { id: 8, username: 'b', highlightTier: 'sea' }];
  const before = members[0];
  assert.equal(applyMemberHighlight(members, '7', 'sun'), true, 'ids compare as the same whatever their type');
  assert.deepEqual(members.map((m) => m.highlightTier), ['sun', 'sea']);
  assert.notEqual(members[0], before, 'a new record, so a list that compares records redraws');
  assert.equal(applyMemberHighlight(members, 8, null), true);
  assert.equal(members[1].highlightTier, null);
  assert.equal(applyMemberHighlight(members, 9, 'sun'), false);
});
