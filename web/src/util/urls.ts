// Server URLs: every REST path hangs off the chat server's base URL, and server-given URLs are
// checked for their scheme before anything opens, loads or fetches them.

/** `serverUrl` + path. */
export function apiUrl(serverUrl: string, path: string): string {
  return serverUrl + path;
}

/**
 * A server-given image or link made absolute: null for an empty value; http and https URLs (the
 * scheme written in lower case) as they are; anything else is taken as a path on the server.
 */
export function absoluteUrl(serverUrl: string, url: unknown): string | null {
  if (url === null || url === undefined || url === '') return null;
  const text = String(url);
  if (text.startsWith('http://') || text.startsWith('https://')) return text;
  return text.startsWith('/') ? serverUrl + text : `${serverUrl}/${text}`;
}

/** The URL when it parses as an absolute http or https URL, else null. */
export function httpUrlOrNull(url: unknown): string | null {
  if (typeof url !== 'string' || url === '') return null;
  try {
    const { protocol } = new URL(url);
    return protocol === 'http:' || protocol === 'https:' ? url : null;
  } catch {
    // Not a URL.
    return null;
  }
}
