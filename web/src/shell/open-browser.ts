// Opening a page in the system browser where the caller must know whether it worked: the shell's
// URL opener first, then a new browser window; false when neither opened it.

export interface BrowserOpeners {
  /** The shell's URL opener, or null without the shell. */
  opener: { openUrl(url: string): Promise<unknown> } | null;
  /** A new browser window or tab; false when the page may not open one. */
  openTab(url: string): boolean;
}

export async function openInBrowser(url: string, openers: BrowserOpeners, tag: string): Promise<boolean> {
  if (openers.opener) {
    try {
      await openers.opener.openUrl(url);
      return true;
    } catch (err) {
      console.warn(`${tag}: opener failed`, err);
    }
  }
  try {
    return openers.openTab(url);
  } catch {
    return false;
  }
}
