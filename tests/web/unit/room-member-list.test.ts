// The member list over a room window's elements: coalesced redraws, the raised hands' sticky
// group, rows rebuilt only when they change, and the chips.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { MemberListView, MEMBER_LIST_DELAY_MS, type MemberSource } from '../../../web/src/rooms/member-list.ts';
import { emptyVoice, type RoomMember, type VoiceView } from '../../../web/src/rooms/member-order.ts';
import { FakeClock } from './support/fake-clock.ts';

const CODE = 'lobby';

function setUp() {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = `
    <span id="room-float-usercount-${CODE}"><span class="room-float-chip-value">0</span></span>
    <span id="room-float-hand-count-${CODE}" style="display:none"><span class="room-float-chip-value">0</span></span>
    <div id="room-float-sidebar-users-${CODE}"></div>`;
  const clock = new FakeClock();
  const world = { members: [] as RoomMember[], voice: emptyVoice() as VoiceView, renders: 0, crownMark: '👑', ownerIcon: '', ranks: new Map<number, number>() };
  const source: MemberSource = {
    members: () => world.members,
    staff: () => ({ createdBy: 1, enforcers: [], seniorEnforcers: [] }),
    restriction: () => undefined,
    voice: () => world.voice,
    nickname: () => null,
    crownSortKey: (tier) => (tier === 'gold' ? 1 : null),
    crownName: (tier) => (tier === 'gold' ? 'Gold' : null),
    crownBadge: (tier) => (tier === 'gold' ? Object.assign(doc.createElement('span'), { className: 'crown-badge-img', textContent: world.crownMark }) : null),
    shownBadge: (m) => (Array.isArray(m.badgeTiers) && m.badgeTiers.includes('star') ? { mark: doc.createElement('b'), title: 'Star' } : null),
    iconBadge: (id) => (id === 'kapitan' && world.ownerIcon ? Object.assign(doc.createElement('span'), { textContent: world.ownerIcon }) : null),
    patronRank: (id) => world.ranks.get(Number(id)) ?? null,
    membersChanged: () => { world.renders++; },
  };
  const view = new MemberListView(doc, clock, source, () => 'http://127.0.0.1');
  const list = doc.getElementById(`room-float-sidebar-users-${CODE}`)!;
  const names = (root: Element = list) => [...root.querySelectorAll('.user-item-name')].map((el) => el.textContent);
  const chip = (id: string) => doc.querySelector(`#${id}-${CODE} .room-float-chip-value`)!.textContent;
  return { doc, clock, world, view, list, names, chip };
}

const member = (id: number, name: string, extra: Partial<RoomMember> = {}): RoomMember => ({ id, username: name, joinOrder: id, ...extra });

test('redraws within 33 ms coalesce into one', async () => {
  const { clock, world, view, names } = setUp();
  world.members = [member(1, 'ann')];
  view.schedule(CODE);
  await clock.advance(20);
  world.members = [member(1, 'ann'), member(2, 'bo')];
  view.schedule(CODE);
  await clock.advance(MEMBER_LIST_DELAY_MS - 1);
  assert.equal(world.renders, 0);
  await clock.advance(1);
  assert.equal(world.renders, 1);
  assert.deepEqual(names(), ['ann', 'bo']);
});

test('raised hands sit in the sticky group in queue order, and leave it when lowered', () => {
  const { world, view, list, names, chip, doc } = setUp();
  world.members = [member(1, 'ann'), member(2, 'bo'), member(3, 'cy'), member(4, 'di')];
  world.voice = { ...emptyVoice(), queue: [{ userId: 4 }, { userId: 2 }] };
  view.render(CODE);
  const sticky = list.querySelector('.room-queue-sticky')!;
  assert.equal(list.firstElementChild, sticky);
  assert.deepEqual(names(sticky), ['di', 'bo']);
  assert.deepEqual(names(), ['di', 'bo', 'ann', 'cy']);
  assert.equal(list.querySelector('[data-user-id="2"] .raise-hand-indicator')!.getAttribute('title'), 'Raise Hand Queue #2');
  assert.equal(chip('room-float-hand-count'), '2');
  assert.equal(doc.getElementById(`room-float-hand-count-${CODE}`)!.style.display, '');
  world.voice = emptyVoice();
  view.render(CODE);
  assert.equal(list.querySelector('.room-queue-sticky'), null);
  assert.deepEqual(names(), ['ann', 'bo', 'cy', 'di']);
  assert.equal(list.querySelector('[data-user-id="2"]')!.classList.contains('has-raised-hand'), false);
  assert.equal(doc.getElementById(`room-float-hand-count-${CODE}`)!.style.display, 'none');
});

test('a row is rebuilt only when what it shows changes; rows of members who left go', () => {
  const { world, view, list } = setUp();
  world.members = [member(1, 'ann'), member(2, 'bo')];
  view.render(CODE);
  const ann = list.querySelector('[data-user-id="1"]');
  const bo = list.querySelector('[data-user-id="2"]');
  world.members = [member(1, 'ann'), member(2, 'bo', { status: 'dnd' })];
  view.render(CODE);
  assert.equal(list.querySelector('[data-user-id="1"]'), ann, 'unchanged row kept');
  assert.notEqual(list.querySelector('[data-user-id="2"]'), bo, 'changed row rebuilt');
  assert.ok(list.querySelector('[data-user-id="2"] .user-item-presence')!.classList.contains('dnd'));
  world.members = [member(2, 'bo', { status: 'dnd' })];
  view.render(CODE);
  assert.equal(list.querySelector('[data-user-id="1"]'), null);
  assert.equal(list.querySelectorAll('.user-item').length, 1);
});

test('with only the mic owner online the list says "No one here" and the count is 1', () => {
  const { world, view, list, chip } = setUp();
  world.members = [member(5, 'mic')];
  world.voice = { ...emptyVoice(), micOwnerId: 5 };
  view.render(CODE);
  assert.equal(list.textContent, 'No one here');
  assert.equal(chip('room-float-usercount'), '1');
});

test('a row: the creator\'s badge, the whisper button, offline members dimmed', () => {
  const { world, view, list } = setUp();
  world.members = [member(1, 'kap', { display_name: 'Kapitan Ann' }), member(2, 'bo', { online: false })];
  view.render(CODE);
  assert.equal(list.querySelector('[data-user-id="1"] .role-pin-badge')!.getAttribute('title'), 'Kapitan');
  const whisper = list.querySelector<HTMLElement>('[data-user-id="1"] .room-user-whisper-btn')!;
  assert.deepEqual([whisper.dataset.userId, whisper.dataset.username, whisper.title], ['1', 'Kapitan Ann', 'Whisper']);
  assert.ok(list.querySelector('[data-user-id="2"]')!.classList.contains('offline'));
  assert.ok(list.querySelector('[data-user-id="2"] .user-item-presence')!.classList.contains('away'));
});

test('a row draws the catalogue\'s crown, the shown badge and the patron chip, and is rebuilt when the catalogue changes', () => {
  const { world, view, list } = setUp();
  world.ranks.set(2, 1);
  world.members = [
    member(1, 'kap'),
    member(2, 'bo', { crownSubTier: 'gold', badgeTiers: ['star'], patronSpent: 50_000, patronReceived: 0 }),
    member(3, 'cy', { crownSubTier: 'retired' }),
  ];
  view.render(CODE);
  const row = (id: number) => list.querySelector(`[data-user-id="${id}"]`)!;
  assert.equal(row(2).querySelector('.user-item-crown')!.getAttribute('title'), 'Gold Crown');
  assert.equal(row(2).querySelector('.user-item-sub-badge')!.getAttribute('title'), 'Star');
  const chip = row(2).querySelector<HTMLElement>('.lt-mini-badge')!;
  assert.deepEqual([chip.title, chip.textContent, chip.classList.contains('lt-mini--pulse')], ['Premium Lv.2', '★2·#1 Patron', true]);
  assert.equal(row(3).querySelector('.user-item-crown'), null, 'a crown the catalogue does not know is not drawn');
  assert.equal(row(3).querySelector<HTMLElement>('.lt-mini-badge')!.style.visibility, 'hidden', 'no patron data: an invisible placeholder');
  assert.equal(row(1).querySelector('.role-pin-badge')!.textContent, '👑', 'without a catalogue icon the drawn crown');

  // A new catalogue: the unchanged rows are rebuilt only once they are invalidated.
  world.crownMark = '💎';
  world.ownerIcon = '⚓';
  view.render(CODE);
  assert.equal(row(2).querySelector('.user-item-crown')!.textContent, '👑');
  view.invalidate(CODE);
  view.render(CODE);
  assert.equal(row(2).querySelector('.user-item-crown')!.textContent, '💎');
  assert.equal(row(1).querySelector('.role-pin-badge')!.textContent, '⚓');
});
