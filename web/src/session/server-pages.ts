// The chat server's own pages (reports, service items), opened in the system browser with the
// session token in the URL fragment, where the page reads it. A fragment is not sent in requests,
// but it stays in the browser's history: see the README.
import { openInBrowser, type BrowserOpeners } from '../shell/open-browser';
import type { NoticeKind } from '../ui/notices';

export function serverPageUrl(serverUrl: string, path: string, token: string | null): string {
  return `${serverUrl}${path}#token=${encodeURIComponent(token ?? '')}`;
}

/** The page's address without its token, for a notice. */
export function withoutFragment(url: string): string {
  const hash = url.indexOf('#');
  return hash < 0 ? url : url.slice(0, hash);
}

export interface ServerPageDeps {
  serverUrl(): string;
  token(): string | null;
  openers: BrowserOpeners;
  notice(message: string, kind: NoticeKind): void;
}

export async function openServerPage(deps: ServerPageDeps, path: string): Promise<void> {
  const url = serverPageUrl(deps.serverUrl(), path, deps.token());
  if (!(await openInBrowser(url, deps.openers, '[admin] open server page'))) {
    deps.notice(`Could not open the browser. Link: ${withoutFragment(url)}`, 'error');
  }
}
