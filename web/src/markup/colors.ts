// Colours that users write into messages. Only values of a known harmless shape reach a style.

const HEX = /^#[0-9a-f]{3,8}$/i;
const RGB = /^rgba?\(\s*\d{1,3}\s*,\s*\d{1,3}\s*,\s*\d{1,3}\s*(?:,\s*(?:0|1|0?\.\d+)\s*)?\)$/i;
const NUMBER = '\\d+(?:\\.\\d+)?';
const HSL = new RegExp(`^hsl\\(\\s*${NUMBER}\\s*,\\s*${NUMBER}%\\s*,\\s*${NUMBER}%\\s*\\)$`, 'i');
const VAR = /^var\(--[A-Za-z0-9-]+\)$/;

export const CHAT_COLOR_NAMES: ReadonlySet<string> = new Set([
  'red', 'orange', 'yellow', 'green', 'blue', 'purple', 'pink', 'cyan', 'magenta', 'lime', 'teal', 'indigo',
  'violet', 'gold', 'silver', 'black', 'white', 'gray', 'grey', 'brown', 'navy', 'maroon', 'olive', 'coral',
  'salmon', 'crimson', 'tomato', 'orchid', 'plum', 'turquoise', 'khaki', 'lavender', 'beige', 'ivory',
  'chocolate', 'tan', 'skyblue', 'royalblue', 'hotpink', 'deeppink', 'springgreen', 'forestgreen', 'seagreen',
  'steelblue', 'slateblue', 'dodgerblue', 'cornflowerblue', 'mediumpurple', 'darkred', 'darkblue', 'darkgreen',
  'darkorange', 'lightblue', 'lightgreen', 'lightpink', 'lightyellow', 'lightgray', 'lightgrey',
]);

/** The trimmed colour when it has an accepted form, a known colour name in lower case, else null. */
export function sanitizeChatColor(text: unknown): string | null {
  if (typeof text !== 'string') return null;
  const value = text.trim();
  if (HEX.test(value) || RGB.test(value) || HSL.test(value) || VAR.test(value)) return value;
  const name = value.toLowerCase();
  return CHAT_COLOR_NAMES.has(name) ? name : null;
}

/** Relative luminance above which coloured text would vanish on the light bubble. */
const TOO_LIGHT = 0.85;

const readable = new Map<string, string>();
let painter: CanvasRenderingContext2D | null | undefined;

function paintContext(): CanvasRenderingContext2D | null {
  if (painter !== undefined) return painter;
  painter = null;
  if (typeof document !== 'undefined') {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    painter = canvas.getContext('2d', { willReadFrequently: true });
  }
  return painter;
}

/**
 * "#000000" for a colour too light to read, else the colour. The colour is painted on a 1×1
 * canvas and read back, so every form the canvas knows counts; one it refuses reads as black.
 * Answers are kept for the life of the page.
 */
export function readableTextColor(color: string): string {
  const known = readable.get(color);
  if (known !== undefined) return known;
  const ctx = paintContext();
  let answer = color;
  if (ctx) {
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = '#000000';
    ctx.fillStyle = color;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
    if ((0.299 * r! + 0.587 * g! + 0.114 * b!) / 255 > TOO_LIGHT) answer = '#000000';
  }
  readable.set(color, answer);
  return answer;
}
