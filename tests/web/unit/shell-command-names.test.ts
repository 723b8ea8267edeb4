// The shell's commands as the page types them and as the native command table registers them are
// the same list, by name: a command typed but not registered fails at run time, a command
// registered but not typed cannot be called.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { exportedTypeKeys, WEB_DIR } from './support/type-keys.ts';

const TABLE_FILE = path.join(WEB_DIR, '../native/commands/command_table.cpp');

/** The names of the entries `{"name", AtOnce|Task, handler}` of the table in `commands()`. */
function registeredCommands(source: string): string[] {
  const table = /std::array<Command,\s*(\d+)>\s*table\{\{([\s\S]*?)\}\};/.exec(source);
  if (!table) throw new Error('no command table in the source');
  const names = [...(table[2] ?? '').matchAll(/\{\s*"([^"]+)"\s*,\s*(?:AtOnce|Task)\s*,/g)].map((m) => m[1] ?? '');
  assert.equal(names.length, Number(table[1]), 'every entry of the table is read');
  return names;
}

test('the typed commands and the registered commands are the same list', () => {
  const typed = exportedTypeKeys('src/shell/commands.ts', ['ShellCommands']).get('ShellCommands') ?? [];
  const registered = registeredCommands(readFileSync(TABLE_FILE, 'utf8'));
  assert.deepEqual(registered.filter((n) => !typed.includes(n)), [], 'registered in the native table, not typed in the page');
  assert.deepEqual(typed.filter((n) => !registered.includes(n)), [], 'typed in the page, not registered in the native table');
  assert.equal(new Set(registered).size, registered.length, 'no command is registered twice');
  assert.ok(registered.length > 0);
});

test('the table reader reads every entry, with its comments and wrapped handlers', () => {
  const source = `static const std::array<Command, 3> table{{
        {"quit_app", AtOnce, quit_app},
        // The keychain may wait.
        {"get_saved_password", Task, with_system_keychain<get_saved_password_command>},
        { "confirm_quit" , AtOnce, confirm_quit },
    }};`;
  assert.deepEqual(registeredCommands(source), ['quit_app', 'get_saved_password', 'confirm_quit']);
  assert.throws(() => registeredCommands(source.replace('Command, 3', 'Command, 4')), /every entry/);
});
