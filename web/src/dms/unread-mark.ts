// The manual unread mark of each DM: one JSON object in local storage mapping a code to the message
// id the user marked unread from. Any storage or parse failure counts as no mark.

export const DM_UNREAD_KEY = 'jorvo_dm_unread';

type MarkStorage = Pick<Storage, 'getItem' | 'setItem'> | null;

function readAll(storage: MarkStorage): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(DM_UNREAD_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
  } catch {
    // Unreadable or blocked: no marks.
    return {};
  }
}

function writeAll(storage: MarkStorage, marks: Record<string, string>): void {
  try {
    storage?.setItem(DM_UNREAD_KEY, JSON.stringify(marks));
  } catch {
    // A full or refused storage keeps no mark.
  }
}

export function readUnreadMark(storage: MarkStorage, code: string): string | null {
  const mark = readAll(storage)[code];
  return mark === undefined || mark === null ? null : String(mark);
}

export function storeUnreadMark(storage: MarkStorage, code: string, messageId: unknown): void {
  writeAll(storage, { ...readAll(storage), [code]: String(messageId) });
}

export function dropUnreadMark(storage: MarkStorage, code: string): void {
  const marks = readAll(storage);
  if (!(code in marks)) return;
  delete marks[code];
  writeAll(storage, marks);
}
