// Copying text: the clipboard interface, else a hidden text area and the copy command.

export interface ClipboardLike {
  writeText(text: string): Promise<void>;
}

export async function copyText(doc: Document, text: string,
  clipboard: ClipboardLike | null = doc.defaultView?.navigator.clipboard ?? null): Promise<boolean> {
  try {
    if (!clipboard) throw new Error('no clipboard');
    await clipboard.writeText(text);
    return true;
  } catch {
    // Missing or refused (no focus or no permission): the copy command may still work.
    const area = doc.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    doc.body.append(area);
    area.select();
    try {
      return doc.execCommand?.('copy') === true;
    } catch {
      // Reported to the caller as false.
      return false;
    } finally {
      area.remove();
    }
  }
}
