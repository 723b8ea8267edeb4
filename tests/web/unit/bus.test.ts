import assert from 'node:assert/strict';
import { test } from 'node:test';
import { acceptsBusEvent, BUS, windowBus, type BusEvent, type BusWindow } from '../../../web/src/shell/bus.ts';
import { readWindowKind } from '../../../web/src/boot/window-kind.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import type { VelmorinBridge } from '../../../web/src/shell/bridge-types.ts';

/** The bus view of a window, as the page reads it from its query. */
function win(query: string): BusWindow {
  const flags = readWindowKind(query);
  return { kind: flags.isPopout ? flags.windowKind : null, code: flags.windowCode, isToolWindow: flags.isToolWindow };
}

const W = {
  main: win(''),
  dmA: win('popout=dm&code=A'),
  roomR: win('popout=room&code=R'),
  roomS: win('popout=room&code=S'),
  camR: win('popout=cam&code=R&targetUserId=7'),
  screenR: win('popout=screen&code=R&targetUserId=7'),
  viewersR: win('popout=viewers&code=R'),
  viewersS: win('popout=viewers&code=S'),
  musicR: win('popout=music&code=R'),
  musicS: win('popout=music&code=S'),
  karaokeR: win('popout=karaoke&code=R'),
  nttR: win('popout=ntt&code=R'),
  triviaR: win('popout=trivia&code=R'),
  services: win('popout=services&code=self'),
  gift: win('popout=gift&code=self'),
  settings: win('popout=settings&code=self'),
  dmcallA: win('popout=dmcall&code=A'),
  dmcallB: win('popout=dmcall&code=B'),
};
type Name = keyof typeof W;
const ALL = Object.keys(W) as Name[];

// [event, payload, the windows that act on it]
const cases: Array<[BusEvent, unknown, Name[]]> = [
  [BUS.themeChanged, { theme: 'nord', nordAccent: null, cloudyAccent: null }, ALL],
  [BUS.fontsizeChanged, { fontsize: 'large' }, ALL],
  [BUS.sessionSync, null, ALL],
  [BUS.sessionRequest, {}, ['main']],
  [BUS.servicesRetarget, { code: 'R' }, ['services']],
  [BUS.servicesChanged, {}, ['main']],
  [BUS.giftRetarget, { kind: 'color', uid: '7', name: '', tier: '', code: '', bal: 0 }, ['gift']],
  [BUS.friendRequestDropped, { userId: 7 }, ALL],
  [BUS.dmcallState, { code: 'A', snap: null },
    ['main', 'dmA', 'roomR', 'roomS', 'camR', 'screenR', 'viewersR', 'viewersS', 'musicR', 'musicS', 'karaokeR', 'nttR', 'triviaR']],
  [BUS.dmcallNote, { code: 'A', text: 'missed call' },
    ['main', 'dmA', 'roomR', 'roomS', 'camR', 'screenR', 'viewersR', 'viewersS', 'musicR', 'musicS', 'karaokeR', 'nttR', 'triviaR']],
  [BUS.dmcallStateReq, {}, ['dmcallA', 'dmcallB']],
  [BUS.dmcallCmd, { code: 'A', cmd: { type: 'hangup' } }, ['dmcallA']],
  [BUS.dmcallCmd, {}, []],
  [BUS.streamPopoutClosed, { code: 'R', kind: 'cam', targetUserId: 7 }, ['main', 'roomR']],
  [BUS.streamPopoutChangeSource, { code: 'S', targetUserId: 7 }, ['main', 'roomS']],
  [BUS.roomViewersRequest, { code: 'R' }, ['main', 'roomR']],
  [BUS.roomViewersData, { code: 'R', cam: [], screen: [], sharingCam: false, sharingScreen: true }, ['camR', 'screenR', 'viewersR']],
  [BUS.musicPanelAction, { code: 'S', action: 'skip' }, ['main', 'roomS']],
  [BUS.musicPanelState, { code: 'R', active: null, playing: false, queue: [], volume: 50 }, ['musicR']],
  [BUS.musicPanelResults, { code: 'S', results: [], query: 'x', offset: 0 }, ['musicS']],
  [BUS.gamePanelAction, { code: 'R', kind: 'ntt', action: 'hello' }, ['main', 'roomR']],
  [BUS.gamePanelEvent, { code: 'R', kind: 'trivia', event: 'trivia-question' }, ['triviaR']],
  [BUS.gamePanelEvent, { code: 'R', kind: 'ntt', event: 'ntt-round' }, ['nttR']],
  [BUS.gamePanelEvent, { code: 'S', kind: 'ntt', event: 'ntt-round' }, []],
  [BUS.appQuitCleanup, null, ['roomR', 'roomS']],
  [BUS.remoteControlPrompt, { requestId: 'rq1', label: 'room-R', card: true }, ['main', 'roomR', 'roomS']],
  [BUS.remoteControlStopKeys, { gesture: 'chord' }, ['main', 'roomR', 'roomS']],
];

test('each event is taken only by the windows it is for, and only with their own code', () => {
  for (const [event, payload, expected] of cases) {
    const takers = ALL.filter((name) => acceptsBusEvent(event, W[name], payload));
    assert.deepEqual(takers, expected, `${event} ${JSON.stringify(payload)}`);
  }
  const tested = new Set(cases.map(([event]) => event));
  assert.deepEqual(Object.values(BUS).filter((event) => !tested.has(event)), []);
});

test('a window bus filters before the handler and hands a missing payload on as empty', async () => {
  const handlers = new Map<string, (message: unknown) => void>();
  const emitted: unknown[] = [];
  const shell = {
    event: {
      emit: async (event: string, payload: unknown) => void emitted.push([event, payload]),
      listen: async (event: string, handler: (message: unknown) => void) => {
        handlers.set(event, handler);
        return () => handlers.delete(event);
      },
    },
  } as unknown as VelmorinBridge;
  const bus = windowBus(createBridge(shell), W.musicR);
  const states: unknown[] = [];
  const syncs: unknown[] = [];
  const stop = bus.listen(BUS.musicPanelState, (payload) => states.push(payload.code));
  bus.listen(BUS.sessionSync, (payload) => syncs.push(payload));
  await Promise.resolve();
  const deliver = (event: string, payload: unknown) => handlers.get(event)?.({ event, payload });
  deliver(BUS.musicPanelState, { code: 'S' });
  deliver(BUS.musicPanelState, { code: 'R' });
  deliver(BUS.musicPanelState, undefined);
  deliver(BUS.sessionSync, undefined);
  assert.deepEqual(states, ['R']);
  assert.deepEqual(syncs, [null]);
  stop();
  assert.equal(handlers.has(BUS.musicPanelState), false);
  bus.emit(BUS.servicesRetarget, { code: 'R' });
  await Promise.resolve();
  assert.deepEqual(emitted, [[BUS.servicesRetarget, { code: 'R' }]]);
});
