const REFERENCES: Record<string, string> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

/**
 * The value's text with the five HTML-significant characters replaced by character references,
 * so that it is safe both as element content and inside a quoted attribute value.
 * null and undefined give an empty text.
 */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (ch) => REFERENCES[ch]!);
}
