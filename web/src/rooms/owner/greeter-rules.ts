// The greeter's message as styled runs: read from the editor's nodes, read from and written to the
// stored configuration, counted against the limit. Colours are kept only as "#" and six hex digits.
import type { ServerEvents } from '../../net/socket-events';

export interface GreeterRun {
  text: string;
  color: string | null;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

export interface GreeterConfig {
  segments: GreeterRun[];
  image_url: string | null;
}

export const GREETER_LIMIT = 500;
export const GREETER_SWATCHES = ['#e74c3c', '#e67e22', '#f1c40f', '#2ecc71', '#1abc9c', '#3498db', '#9b59b6', '#ecf0f1'] as const;
export const NAME_TOKEN = '{{username}}';

const HEX = /^#([0-9a-f]{6})$/i;
const SHORT_HEX = /^#([0-9a-f]{3})$/i;
const RGB = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*[\d.]+\s*)?\)$/i;

/** A colour as "#" and six lower-case hex digits; null for anything else. */
export function normalizeColor(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const raw = value.trim();
  if (HEX.test(raw)) return raw.toLowerCase();
  const short = SHORT_HEX.exec(raw);
  if (short) return `#${[...short[1]!].map((digit) => digit + digit).join('')}`.toLowerCase();
  const rgb = RGB.exec(raw);
  if (!rgb) return null;
  const parts = rgb.slice(1, 4).map(Number);
  if (parts.some((part) => part > 255)) return null;
  return `#${parts.map((part) => part.toString(16).padStart(2, '0')).join('')}`;
}

const plain = (text: string): GreeterRun => ({ text, color: null, bold: false, italic: false, underline: false });
const sameStyle = (a: GreeterRun, b: GreeterRun): boolean =>
  a.color === b.color && a.bold === b.bold && a.italic === b.italic && a.underline === b.underline;

/** Drops empty runs and merges a run into the previous one of the same style. */
export function mergeRuns(runs: readonly GreeterRun[]): GreeterRun[] {
  const out: GreeterRun[] = [];
  for (const run of runs) {
    if (run.text === '') continue;
    const last = out[out.length - 1];
    if (last && sameStyle(last, run)) last.text += run.text;
    else out.push({ ...run });
  }
  return out;
}

/** One stored segment, checked field by field; null when it carries no text. */
function runOf(value: unknown): GreeterRun | null {
  if (!value || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (typeof record.text !== 'string') return null;
  return { text: record.text, color: normalizeColor(record.color), bold: record.bold === true, italic: record.italic === true, underline: record.underline === true };
}

/** The stored configuration (JSON text or object); an unreadable one counts as none. */
export function readGreeterConfig(stored: unknown): GreeterConfig {
  let value = stored;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      // Unreadable: no greeter.
      value = null;
    }
  }
  const record = (value && typeof value === 'object' && !Array.isArray(value) ? value : {}) as Record<string, unknown>;
  const list = Array.isArray(record.segments) ? record.segments : [];
  const segments = mergeRuns(list.map(runOf).filter((run): run is GreeterRun => run !== null));
  const image = typeof record.image_url === 'string' && record.image_url !== '' ? record.image_url : null;
  return { segments, image_url: image };
}

export const greeterLength = (runs: readonly GreeterRun[]): number => runs.reduce((sum, run) => sum + run.text.length, 0);

/** The counter's text and whether it is over the limit. */
export const counterOf = (runs: readonly GreeterRun[]): { text: string; over: boolean } => {
  const count = greeterLength(runs);
  return { text: `${count}/${GREETER_LIMIT}`, over: count > GREETER_LIMIT };
};

/** Over the limit the editor warns but still saves: the counter marks it, and this says so. */
export function overLimitWarning(runs: readonly GreeterRun[]): string | null {
  const count = greeterLength(runs);
  return count > GREETER_LIMIT ? `The greeter is ${count} characters long, over the ${GREETER_LIMIT} a greeter should keep to.` : null;
}

/**
 * Whether a "channel-greeter-settings-updated" is the server taking the greeter as it was saved:
 * the same room, switch, text runs and image. The server sends nothing else for a save.
 */
export function confirmsGreeter(update: ServerEvents['channel-greeter-settings-updated'], channelId: unknown, enabled: boolean, config: GreeterConfig): boolean {
  if (String(update.channelId) !== String(channelId)) return false;
  if ((update.greeter_enabled === true) !== enabled) return false;
  const stored = readGreeterConfig(update.greeter_config ?? null);
  const sent = readGreeterConfig(config);
  const texts = (c: GreeterConfig): string => JSON.stringify(c.segments.map((run) => [run.text, run.color, run.bold, run.italic, run.underline]));
  return stored.image_url === sent.image_url && texts(stored) === texts(sent);
}

/** What the save sends: the runs whose text is not blank, and the image. */
export function savedConfig(runs: readonly GreeterRun[], image: string | null): GreeterConfig {
  return { segments: runs.filter((run) => run.text.trim() !== '').map((run) => ({ ...run })), image_url: image };
}

interface Style {
  color: string | null;
  bold: boolean;
  italic: boolean;
  underline: boolean;
}

const BOLD_WEIGHTS = new Set(['bold', 'bolder']);

function styleOf(el: HTMLElement, inherited: Style): Style {
  const tag = el.tagName;
  const style = el.style;
  const weight = style.fontWeight;
  const explicit = style.color && style.color !== 'inherit' ? style.color : el.getAttribute('color');
  return {
    // The nearest explicit colour wins; one in an unknown form counts as no colour.
    color: explicit ? normalizeColor(explicit) : inherited.color,
    bold: inherited.bold || tag === 'B' || tag === 'STRONG' || BOLD_WEIGHTS.has(weight) || Number(weight) >= 600,
    italic: inherited.italic || tag === 'I' || tag === 'EM' || style.fontStyle === 'italic',
    underline: inherited.underline || tag === 'U' || (style.textDecoration || style.textDecorationLine || '').includes('underline'),
  };
}

/** The editor's content as runs, in document order. */
export function runsFromEditor(editor: HTMLElement): GreeterRun[] {
  const runs: GreeterRun[] = [];
  const walk = (node: Node, style: Style): void => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        runs.push({ text: child.textContent ?? '', ...style });
      } else if (child.nodeType === 1) {
        const el = child as HTMLElement;
        if (el.tagName === 'BR') {
          runs.push(plain('\n'));
          continue;
        }
        if ((el.tagName === 'DIV' || el.tagName === 'P') && el.previousSibling && runs.length > 0) runs.push(plain('\n'));
        walk(el, styleOf(el, style));
      }
    }
  };
  walk(editor, { color: null, bold: false, italic: false, underline: false });
  return mergeRuns(runs);
}

/** The editor's content built from runs: text nodes in styled spans, newlines as line breaks. */
export function runsToNodes(doc: Document, runs: readonly GreeterRun[]): Node[] {
  const nodes: Node[] = [];
  for (const run of runs) {
    const lines = run.text.split('\n');
    lines.forEach((line, index) => {
      if (index > 0) nodes.push(doc.createElement('br'));
      if (line === '') return;
      const styled = run.color !== null || run.bold || run.italic || run.underline;
      if (!styled) {
        nodes.push(doc.createTextNode(line));
        return;
      }
      const span = doc.createElement('span');
      const color = normalizeColor(run.color);
      if (color) span.style.color = color;
      if (run.bold) span.style.fontWeight = 'bold';
      if (run.italic) span.style.fontStyle = 'italic';
      if (run.underline) span.style.textDecoration = 'underline';
      span.append(doc.createTextNode(line));
      nodes.push(span);
    });
  }
  return nodes;
}

/** A run's text split around the name token, for the preview. */
export function splitOnName(text: string): Array<{ text: string; name: boolean }> {
  const parts: Array<{ text: string; name: boolean }> = [];
  text.split(NAME_TOKEN).forEach((piece, index) => {
    if (index > 0) parts.push({ text: NAME_TOKEN, name: true });
    if (piece !== '') parts.push({ text: piece, name: false });
  });
  return parts;
}
