// The one check for URLs that users write into messages and that link previews carry.

/** The normalised URL when the text parses as an absolute http or https URL, else null. */
export function safeHttpUrl(text: unknown): string | null {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    // Not a URL: no link.
    return null;
  }
}
