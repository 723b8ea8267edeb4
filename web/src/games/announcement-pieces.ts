// A game announcement as pieces of text: spans between double asterisks are bold, and the
// names of the colour map are coloured. Every piece stays text, so a name is found in what the
// server wrote, never in markup made from it ("amp" or "span" colour like any other name).
import { safeColor } from '../util/colors';

export interface AnnouncementPiece {
  text: string;
  bold: boolean;
  color: string | null;
}

/** "a **b** c" -> a, b (bold), c; an unmatched pair of asterisks stays as typed. */
function boldPieces(text: string): AnnouncementPiece[] {
  const pieces: AnnouncementPiece[] = [];
  const pattern = /\*\*(.+?)\*\*/gs;
  let at = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > at) pieces.push({ text: text.slice(at, match.index), bold: false, color: null });
    pieces.push({ text: match[1] ?? '', bold: true, color: null });
    at = match.index + match[0].length;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), bold: false, color: null });
  return pieces;
}

/** Splits each uncoloured piece at every occurrence of the name; the found parts take its colour. */
function colourName(pieces: AnnouncementPiece[], name: string, color: string): AnnouncementPiece[] {
  return pieces.flatMap((piece) => {
    if (piece.color !== null || !piece.text.includes(name)) return [piece];
    return piece.text.split(name).flatMap((part, i) => {
      const found = i > 0 ? [{ text: name, bold: piece.bold, color }] : [];
      return part ? [...found, { ...piece, text: part }] : found;
    });
  });
}

/**
 * The pieces of an announcement. `colors` maps names to colours; only colours that pass the
 * colour check are used, and longer names are coloured first, so a name inside a longer one is
 * left to the longer.
 */
export function announcementPieces(text: string, colors: Readonly<Record<string, unknown>>): AnnouncementPiece[] {
  let pieces = boldPieces(text);
  const names = Object.keys(colors).filter((name) => name !== '').sort((a, b) => b.length - a.length);
  for (const name of names) {
    const color = safeColor(colors[name]);
    if (color) pieces = colourName(pieces, name, color);
  }
  return pieces;
}
