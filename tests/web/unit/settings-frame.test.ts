import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { buildSettingsFrame } from '../../../web/src/settings/settings-frame.ts';
import { FakeClock } from './support/fake-clock.ts';

/** A frame with two groups; one entry is hidden, as rights hide admin entries. */
function frame() {
  const window = new Window();
  const doc = window.document as unknown as Document;
  const closed: string[] = [];
  const built = buildSettingsFrame({ doc, clock: new FakeClock(), serverUrl: 'https://chat.example', close: () => closed.push('close'), minimize: () => closed.push('min') });
  const section = (id: string, text: string) => {
    const el = doc.createElement('section');
    el.id = id;
    el.textContent = text;
    built.body.append(el);
  };
  section('section-a', 'Protect your account with an authenticator app');
  section('section-b', 'Layout density');
  section('section-c', 'Hidden admin tools');
  const user = built.addGroup('User');
  built.addEntry(user, 'Two-Factor', 'section-a');
  built.addEntry(user, 'Layout', 'section-b');
  const admin = built.addGroup('Admin');
  built.addEntry(admin, 'Tools', 'section-c').style.display = 'none';
  const search = doc.getElementById('settings-nav-search') as HTMLInputElement;
  const type = (text: string) => {
    search.value = text;
    search.dispatchEvent(new window.Event('input') as unknown as Event);
  };
  const visible = () => [...doc.querySelectorAll<HTMLElement>('.settings-nav-item')]
    .filter((e) => !e.classList.contains('nav-filtered-out') && e.style.display !== 'none').map((e) => e.textContent);
  return { doc, built, closed, type, visible, search, window };
}

test('the frame names the server and closes from its button and its backdrop', () => {
  const { doc, built, closed } = frame();
  assert.equal(doc.getElementById('settings-server-url')?.textContent, 'Server: https://chat.example');
  (doc.getElementById('close-native-settings-btn') as HTMLElement).click();
  (doc.getElementById('settings-modal-min') as HTMLElement).click();
  built.root.click();
  assert.deepEqual(closed, ['close', 'min', 'close']);
});

test('the search matches an entry by its own text or its section\'s; groups and the empty note follow', () => {
  const { doc, type, visible } = frame();
  const empty = () => (doc.getElementById('settings-nav-empty') as HTMLElement).style.display;
  const groups = () => [...doc.querySelectorAll('.settings-nav-group')].map((g) => g.classList.contains('nav-filtered-out'));
  type('authenticator');
  assert.deepEqual(visible(), ['Two-Factor']);
  assert.deepEqual(groups(), [false, true], 'a group whose only match is hidden counts as unmatched');
  assert.equal(empty(), 'none');
  type('admin tools');
  assert.deepEqual(visible(), []);
  assert.equal(empty(), '');
  type('');
  assert.deepEqual(visible(), ['Two-Factor', 'Layout']);
  assert.equal(empty(), 'none');
});
