// Opening a page in the system browser where the caller must know whether it worked: the shell's
// URL opener first, then a new browser window; false when neither opened it.

export interface BrowserOpeners {
  /** The shell's URL opener, or null without the shell. */
  opener: { openUrl(url: string): Promise<unknown> } | null;
  /** A new browser window or tab; false when the page may not open one. */
  openTab(url: string): boolean;
}

/**
 * An error's text with every URL fragment cut off: the opener's refusal quotes the URL, and a
 * server page's fragment carries the session token, which must never reach a log.
 */
export function openerErrorText(err: unknown): string {
  const text = err instanceof Error ? err.message : typeof err === 'string' ? err : String((err as { message?: unknown } | null)?.message ?? err);
  return text.replace(/#[^\s`'"]*/g, '#…');
}

export async function openInBrowser(url: string, openers: BrowserOpeners, tag: string): Promise<boolean> {
  if (openers.opener) {
    try {
      await openers.opener.openUrl(url);
      return true;
    } catch (err) {
      console.warn(`${tag}: opener failed: ${openerErrorText(err)}`);
    }
  }
  try {
    return openers.openTab(url);
  } catch {
    // The caller tells the user.
    return false;
  }
}
