// DM video calls between two users' apps in headless Chromium with fake devices, through the test
// chat server: ringing, answering, media both ways, and every way a call ends.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { app, callWindow, freshDm, openDm, press, sentSignals, useCallServer, viewState, waitMediaIn, waitState } from './dm-call-support.mjs';

let server;
useCallServer((s) => {
  server = s;
});

/** demo calls nina from the DM window; both call windows show `state`. */
async function ringing(code) {
  const demo = await app('demo');
  const nina = await app('nina');
  const dm = await openDm(demo, code);
  await dm.click(`#dm-float-call-btn-${code}`);
  const caller = await callWindow(demo, code);
  const callee = await callWindow(nina, code);
  await waitState(callee, 'incoming');
  return { demo, nina, dm, caller, callee };
}

test('a call rings the partner, is answered, and carries sound and picture both ways', async () => {
  const code = freshDm();
  const { caller, callee } = await ringing(code);
  assert.equal(await viewState(caller), 'outgoing');
  await press(callee, '.dm-call-accept');
  await Promise.all([waitState(caller, 'active'), waitState(callee, 'active')]);
  await Promise.all([waitMediaIn(caller), waitMediaIn(callee)]);
  assert.equal(sentSignals(1, 'offer').length >= 1, true);
  assert.equal(sentSignals(10, 'offer').length, 0, 'only the caller offers');
});
