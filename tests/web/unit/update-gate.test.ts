import assert from 'node:assert/strict';
import { test } from 'node:test';
import { gateDecision, periodicOffer, readVersionInfo, versionCheckUrl, type VersionInfo } from '../../../web/src/update/version-info.ts';
import { CARD_READY_MAX_MS, periodicVersionCheck, runUpdateGate, startPeriodicVersionCheck, type GateDeps, type GateView } from '../../../web/src/update/update-gate.ts';
import { progressDisplay, updateFailureStatus } from '../../../web/src/update/update-texts.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

test('the version answer is read field by field; a download URL must be a web URL', async (t) => {
  const cases: Array<[string, unknown, VersionInfo | null]> = [
    ['not an object', 'x', null],
    ['null', null, null],
    ['a list', [], null],
    ['empty fields count as missing', { minVersion: '', latestVersion: '', downloadUrl: '', releaseNotes: '' }, {}],
    ['all fields', { minVersion: '4.3.0', latestVersion: '4.4.0', downloadUrl: 'https://d.example/V.dmg', releaseNotes: 'n' },
      { minVersion: '4.3.0', latestVersion: '4.4.0', downloadUrl: 'https://d.example/V.dmg', releaseNotes: 'n' }],
    ['a file URL is dropped', { minVersion: '4.3.0', downloadUrl: 'file:///Applications' }, { minVersion: '4.3.0' }],
    ['numbers are not versions', { minVersion: 5 }, {}],
  ];
  for (const [name, body, expected] of cases) await t.test(name, () => assert.deepEqual(readVersionInfo(body), expected));
  assert.equal(versionCheckUrl('http://127.0.0.1:1', 'mac os'), 'http://127.0.0.1:1/api/native/version?platform=mac%20os');
});

test('the gate blocks below the minimum and offers only a newer version', async (t) => {
  const cases: Array<[string, VersionInfo | null, string, ReturnType<typeof gateDecision>]> = [
    ['no answer', null, '4.3.4', { kind: 'pass', offer: null }],
    ['no minimum, newer latest: nothing offered at start', { latestVersion: '4.4.0' }, '4.3.4', { kind: 'pass', offer: null }],
    ['at the minimum', { minVersion: '4.3.4' }, '4.3.4', { kind: 'pass', offer: null }],
    ['numerically below', { minVersion: '4.3.10' }, '4.3.4', { kind: 'blocked' }],
    ['newer latest', { minVersion: '4.3.0', latestVersion: '4.4.0' }, '4.3.4', { kind: 'pass', offer: '4.4.0' }],
    ['older latest', { minVersion: '4.3.0', latestVersion: '4.3.1' }, '4.3.4', { kind: 'pass', offer: null }],
  ];
  for (const [name, info, installed, expected] of cases) await t.test(name, () => assert.deepEqual(gateDecision(info, installed), expected));
});

test('the periodic check offers each newer version once', async (t) => {
  const cases: Array<[string, VersionInfo | null, string | null, string | null]> = [
    ['newer, not offered', { latestVersion: '4.4.0' }, null, '4.4.0'],
    ['"Later" on the same version', { latestVersion: '4.4.0' }, '4.4.0', null],
    ['a newer one after "Later"', { latestVersion: '4.4.1' }, '4.4.0', '4.4.1'],
    ['not newer', { latestVersion: '4.3.4' }, null, null],
    ['the minimum is never looked at', { minVersion: '9.0.0' }, null, null],
  ];
  for (const [name, info, offered, expected] of cases) await t.test(name, () => assert.equal(periodicOffer(info, '4.3.4', offered), expected));
});

test('progress text: whole percent, or megabytes rounded when the size is unknown', async (t) => {
  const cases: Array<[unknown, ReturnType<typeof progressDisplay>]> = [
    [{ downloaded: 512, total: 1024, percent: 50 }, { indeterminate: false, width: '50%', status: 'Downloading the update… 50%' }],
    [{ downloaded: 0, total: 10, percent: 0 }, { indeterminate: false, width: '0%', status: 'Downloading the update… 0%' }],
    [{ downloaded: 3_670_016, total: 0, percent: -1 }, { indeterminate: true, width: null, status: 'Downloading the update… (4 MB)' }],
    [null, { indeterminate: true, width: null, status: 'Downloading the update… (0 MB)' }],
  ];
  for (const [payload, expected] of cases) await t.test(JSON.stringify(payload), () => assert.deepEqual(progressDisplay(payload), expected));
});

test('failure text: one final period, and no retry hint where the text has its own advice', async (t) => {
  const cases: Array<[unknown, string]> = [
    ['Download failed (404 Not Found)', 'Update failed: Download failed (404 Not Found). Please try again.'],
    ["Couldn't open the update image: corrupt. ", "Update failed: Couldn't open the update image: corrupt. Please try again."],
    ['Ends in two..', 'Update failed: Ends in two.. Please try again.'],
    [new Error('socket hang up'), 'Update failed: socket hang up. Please try again.'],
    [undefined, 'Update failed: could not reach the download server. Please try again.'],
    ["This server hasn't published a macOS update yet — download it from the website.",
      "Update failed: This server hasn't published a macOS update yet — download it from the website."],
    ['Move Velmorin to your Applications folder and open it from there.', 'Update failed: Move Velmorin to your Applications folder and open it from there.'],
    ['then Try Again', 'Update failed: then Try Again.'],
  ];
  for (const [err, expected] of cases) await t.test(String(err), () => assert.equal(updateFailureStatus(err), expected));
});

function recordingView(busy = false) {
  const calls: string[] = [];
  const view: GateView & { calls: string[]; isBusy: boolean } = {
    calls,
    isBusy: busy,
    showChecking: () => calls.push('checking'),
    leave: () => calls.push('leave'),
    showRequired: (info, installed) => calls.push(`required ${installed} < ${info.minVersion}`),
    showAvailable: (info) => calls.push(`available ${info.latestVersion}`),
    busy: () => view.isBusy,
  };
  return view;
}

function gateDeps(clock: FakeClock, fetchVersion: GateDeps['fetchVersion'], extra: Partial<GateDeps> = {}) {
  const view = recordingView();
  const state = { installedVersion: '4.3.4', offeredVersion: null as string | null };
  const deps: GateDeps = {
    clock, state, view, fetchVersion,
    appVersion: async () => '4.3.4',
    makeAbort: () => new AbortController(),
    fallbackVersion: '4.3.4',
    ...extra,
  };
  return { deps, view, state };
}

test('the gate passes, blocks or offers as the answer says, and reveals the window once', async (t) => {
  const cases: Array<[string, () => Promise<VersionInfo | null>, string, string[], string | null]> = [
    ['no minimum', async () => ({}), 'passed', ['checking', 'leave'], null],
    ['blocked', async () => ({ minVersion: '4.3.10' }), 'blocked', ['checking', 'required 4.3.4 < 4.3.10'], null],
    ['newer', async () => ({ minVersion: '4.3.0', latestVersion: '4.4.0' }), 'passed', ['checking', 'leave', 'available 4.4.0'], '4.4.0'],
    ['bad answer', async () => { throw new SyntaxError('bad JSON'); }, 'passed', ['checking', 'leave'], null],
  ];
  for (const [name, fetchVersion, outcome, calls, offered] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const { deps, view, state } = gateDeps(clock, fetchVersion);
      assert.equal(await runUpdateGate(deps), outcome);
      assert.deepEqual(view.calls, calls);
      assert.equal(state.offeredVersion, offered);
      assert.equal(clock.pending, 0, 'the time-limit timer is cleared');
    });
  }
});

test('the server is asked while the shell looks up the installed version, which still decides', async () => {
  const clock = new FakeClock();
  let installed: (version: string) => void = () => {};
  let asked = 0;
  const { deps, view } = gateDeps(clock, async () => { asked += 1; return { minVersion: '4.3.10' }; }, {
    appVersion: () => new Promise((resolve) => { installed = resolve; }),
  });
  const outcome = runUpdateGate(deps);
  await settle();
  assert.equal(asked, 1);
  assert.deepEqual(view.calls, ['checking']);
  installed('4.3.12');
  assert.equal(await outcome, 'passed');
});

test('a passed gate shows the card once its server line has its answer, or after a short wait; a failed or blocking check waits for nothing', async (t) => {
  const cases: Array<[string, () => Promise<VersionInfo | null>, number | null, number, string[]]> = [
    ['the line answers 100 ms later', async () => ({}), 100, 100, ['checking', 'leave']],
    ['the line never answers', async () => ({}), null, CARD_READY_MAX_MS, ['checking', 'leave']],
    ['the version check failed', async () => { throw new TypeError('offline'); }, null, 0, ['checking', 'leave']],
    ['blocked', async () => ({ minVersion: '4.3.10' }), null, 0, ['checking', 'required 4.3.4 < 4.3.10']],
  ];
  for (const [name, fetchVersion, answerMs, shownAtMs, calls] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const { deps, view } = gateDeps(clock, fetchVersion, {
        cardReady: () => new Promise((resolve) => {
          if (answerMs !== null) clock.setTimeout(() => resolve(true), answerMs);
        }),
      });
      const outcome = runUpdateGate(deps);
      await settle();
      if (shownAtMs > 0) {
        await clock.advance(shownAtMs - 1);
        assert.deepEqual(view.calls, ['checking'], 'the card was shown before its server line had its answer');
        await clock.advance(1);
      }
      await outcome;
      assert.deepEqual(view.calls, calls);
    });
  }
});

test('a version check slower than 8 s is aborted and the gate passes silently', async () => {
  const clock = new FakeClock();
  const { deps, view } = gateDeps(clock, (signal) => new Promise((_resolve, reject) => {
    signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
  }));
  const outcome = runUpdateGate(deps);
  await clock.advance(7999);
  assert.deepEqual(view.calls, ['checking']);
  await clock.advance(1);
  assert.equal(await outcome, 'passed');
  assert.deepEqual(view.calls, ['checking', 'leave']);
});

test('without an abort facility there is no time limit', async () => {
  const clock = new FakeClock();
  let answer: (info: VersionInfo) => void = () => {};
  const { deps, view } = gateDeps(clock, () => new Promise((resolve) => { answer = resolve; }), { makeAbort: () => null });
  const outcome = runUpdateGate(deps);
  await clock.advance(60_000);
  assert.deepEqual(view.calls, ['checking']);
  answer({ minVersion: '4.3.10' });
  assert.equal(await outcome, 'blocked');
});

test('the installed version comes from the shell, else the fallback', async (t) => {
  const cases: Array<[string, () => Promise<string>, string]> = [
    ['answered', async () => '4.5.0', '4.5.0'],
    ['empty', async () => '', '4.3.4'],
    ['failed', async () => { throw new Error('x'); }, '4.3.4'],
  ];
  for (const [name, appVersion, expected] of cases) {
    await t.test(name, async () => {
      const { deps, state } = gateDeps(new FakeClock(), async () => ({}), { appVersion });
      await runUpdateGate(deps);
      assert.equal(state.installedVersion, expected);
    });
  }
});

test('the periodic check runs every 15 minutes, holds back while busy, and never offers twice', async () => {
  const clock = new FakeClock();
  let latest = '4.4.0';
  let asked = 0;
  const view = recordingView();
  const state = { installedVersion: '4.3.4', offeredVersion: null as string | null };
  const stop = startPeriodicVersionCheck({ clock, state, view, fetchVersion: async () => { asked++; return { latestVersion: latest }; } });
  await clock.advance(899_999);
  assert.equal(asked, 0);
  await clock.advance(1);
  assert.deepEqual(view.calls, ['available 4.4.0']);
  view.isBusy = true; // the modal is open
  await clock.advance(900_000);
  assert.equal(asked, 1);
  view.isBusy = false; // "Later"
  await clock.advance(900_000);
  assert.deepEqual(view.calls, ['available 4.4.0']);
  latest = '4.4.1';
  await clock.advance(900_000);
  assert.deepEqual(view.calls, ['available 4.4.0', 'available 4.4.1']);
  stop();
  await clock.advance(10 * 900_000);
  assert.equal(asked, 3);
  // Failures are ignored.
  await periodicVersionCheck({ state, view, fetchVersion: async () => { throw new Error('offline'); } });
  await settle();
  assert.equal(view.calls.length, 2);
});
