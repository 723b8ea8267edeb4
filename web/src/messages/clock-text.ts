// A message's time of day. Formatting through a new formatter for each line cost about half a
// millisecond a message, so one formatter serves every room and DM line of the page.

let clockFormat: Intl.DateTimeFormat | null = null;

/** The local time as two-digit hour and minute; '' for no time. */
export function clockText(time: number): string {
  if (!Number.isFinite(time)) return '';
  clockFormat ??= new Intl.DateTimeFormat([], { hour: '2-digit', minute: '2-digit' });
  return clockFormat.format(time);
}
