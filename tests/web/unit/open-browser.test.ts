import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openInBrowser, openerErrorText } from '../../../web/src/shell/open-browser.ts';

const URL_WITH_TOKEN = 'https://chat.example/reports#token=s3cr3t-session';

test('an opener failure is logged without the URL fragment that carries the session token', async () => {
  const cases: Array<[string, unknown]> = [
    ['an Error quoting the URL', new Error(`no program could open \`${URL_WITH_TOKEN}\``)],
    ['a text', `the URL opener does not open ${URL_WITH_TOKEN}`],
    ['a record with a message', { message: `refused: "${URL_WITH_TOKEN}"` }],
  ];
  for (const [name, failure] of cases) {
    const logged: string[] = [];
    const warn = console.warn;
    console.warn = (...args: unknown[]) => void logged.push(args.map(String).join(' '));
    try {
      const opened = await openInBrowser(URL_WITH_TOKEN, { opener: { openUrl: () => Promise.reject(failure) }, openTab: () => true }, 'test');
      assert.equal(opened, true, `${name}: the new tab opened it`);
    } finally {
      console.warn = warn;
    }
    assert.equal(logged.length, 1, name);
    assert.doesNotMatch(logged[0]!, /s3cr3t/, name);
    assert.match(logged[0]!, /^test: opener failed: .*https:\/\/chat\.example\/reports#…/, name);
  }
  assert.equal(openerErrorText(new Error('plain failure')), 'plain failure');
});
