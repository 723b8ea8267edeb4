import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runWhileBusy } from '../../../web/src/util/busy-button.ts';
import { settle } from './support/fake-clock.ts';

/** A button as the helper sees it: its disabled flag and its attributes. */
function fakeButton(): HTMLButtonElement & { attrs: Map<string, string> } {
  const attrs = new Map<string, string>();
  return {
    disabled: false,
    attrs,
    setAttribute: (name: string, value: string) => void attrs.set(name, value),
    removeAttribute: (name: string) => void attrs.delete(name),
  } as unknown as HTMLButtonElement & { attrs: Map<string, string> };
}

const cases: Array<[string, boolean]> = [['the answer comes', true], ['the request fails', false]];
for (const [name, succeeds] of cases) {
  test(`a busy button: presses while it waits do nothing; once ${name} it can be pressed again`, async () => {
    const button = fakeButton();
    let calls = 0;
    let finish: () => void = () => {};
    const work = (): Promise<void> => {
      calls += 1;
      return new Promise<void>((resolve, reject) => { finish = succeeds ? resolve : () => reject(new Error('refused')); });
    };
    runWhileBusy(button, work);
    runWhileBusy(button, work);
    runWhileBusy(button, work);
    assert.equal(calls, 1, 'three presses, one request');
    assert.equal(button.disabled, true);
    assert.equal(button.attrs.get('aria-busy'), 'true');
    finish();
    await settle();
    assert.equal(button.disabled, false);
    assert.equal(button.attrs.has('aria-busy'), false);
    runWhileBusy(button, work);
    assert.equal(calls, 2);
  });
}

test('a busy button answered at once still takes a double click as one press', async () => {
  const button = fakeButton();
  let calls = 0;
  const work = async (): Promise<void> => {
    calls += 1;
  };
  const click = (detail: number) => ({ detail }) as unknown as MouseEvent;
  runWhileBusy(button, work, click(1));
  await settle();
  assert.equal(button.disabled, false, 'the answer came before the second click');
  runWhileBusy(button, work, click(2));
  assert.equal(calls, 1);
  // A later press of its own asks again.
  runWhileBusy(button, work, click(1));
  assert.equal(calls, 2);
});
