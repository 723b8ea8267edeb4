import assert from 'node:assert/strict';
import { test } from 'node:test';
import { initialServerUrl, resolveServerUrl, SERVER_URL_KEY } from '../../../web/src/boot/server-url.ts';

const BUILT_IN = 'https://chat.velmorin.app';

function storageWith(value: string | null) {
  const items = new Map<string, string>(value === null ? [] : [[SERVER_URL_KEY, value]]);
  return { getItem: (key: string) => items.get(key) ?? null, items };
}

test('serverUrl at load: the stored override, else the built-in URL, trailing slashes cut', async (t) => {
  const cases: Array<[string | null, string]> = [
    [null, BUILT_IN],
    ['', BUILT_IN],
    ['https://other.example', 'https://other.example'],
    ['https://other.example/', 'https://other.example'],
    ['https://other.example///', 'https://other.example'],
    ['https://other.example/base/', 'https://other.example/base'],
  ];
  for (const [stored, expected] of cases) {
    await t.test(String(stored), () => assert.equal(initialServerUrl(stored, BUILT_IN), expected));
  }
});

test('the shell default is used only without a stored override', async (t) => {
  const cases: Array<{ name: string; stored: string | null; answer: () => Promise<unknown>; expected: string }> = [
    { name: 'shell answer replaces the built-in URL', stored: null, answer: async () => 'https://shell.example/', expected: 'https://shell.example' },
    { name: 'stored override wins over the shell', stored: 'https://mine.example/', answer: async () => 'https://shell.example', expected: 'https://mine.example' },
    { name: 'empty answer keeps the built-in URL', stored: null, answer: async () => '', expected: BUILT_IN },
    { name: 'non-text answer keeps the built-in URL', stored: null, answer: async () => null, expected: BUILT_IN },
    { name: 'failed call keeps the built-in URL', stored: null, answer: async () => { throw new Error('Command default_server_url not found'); }, expected: BUILT_IN },
    { name: 'failed call keeps the stored URL', stored: 'https://mine.example', answer: () => Promise.reject('refused'), expected: 'https://mine.example' },
  ];
  for (const { name, stored, answer, expected } of cases) {
    await t.test(name, async () => {
      const url = await resolveServerUrl({ storage: storageWith(stored), builtInServerUrl: BUILT_IN, askDefault: answer });
      assert.equal(url, expected);
    });
  }
});

test('with an override stored the shell is still asked, but its answer is not waited for', async () => {
  let asked = 0;
  const url = await resolveServerUrl({
    storage: storageWith('https://mine.example/'),
    builtInServerUrl: BUILT_IN,
    askDefault: () => {
      asked += 1;
      return new Promise(() => {});
    },
  });
  assert.equal(url, 'https://mine.example');
  assert.equal(asked, 1);
});

test('without a shell nothing is asked', async () => {
  assert.equal(await resolveServerUrl({ storage: null, builtInServerUrl: `${BUILT_IN}/`, askDefault: null }), BUILT_IN);
});

test('an override stored before the answer arrives keeps the answer out', async () => {
  const storage = storageWith(null);
  const url = await resolveServerUrl({
    storage,
    builtInServerUrl: BUILT_IN,
    askDefault: async () => {
      storage.items.set(SERVER_URL_KEY, 'https://switched.example');
      return 'https://shell.example';
    },
  });
  assert.equal(url, BUILT_IN);
});

test('unusable storage counts as no override', async () => {
  const broken = { getItem: () => { throw new Error('SecurityError'); } };
  assert.equal(await resolveServerUrl({ storage: broken, builtInServerUrl: BUILT_IN, askDefault: async () => 'https://shell.example' }), 'https://shell.example');
});
