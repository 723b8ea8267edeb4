// Line blocks of a message: headings, rules, quotes, lists and plain paragraphs.
import type { Placeholders } from './placeholders';

const HEADING = /^(#{1,3}) (.+)$/;
const RULE = /^(?:-{3,}|_{3,})$/;
const QUOTE = /^> ?/;
const BULLET = /^- /;
const NUMBERED = /^\d+\. /;

type LineKind = 'heading' | 'rule' | 'quote' | 'bullet' | 'numbered' | 'text';

function kindOf(line: string): LineKind {
  if (HEADING.test(line)) return 'heading';
  if (RULE.test(line.trim())) return 'rule';
  if (QUOTE.test(line)) return 'quote';
  if (BULLET.test(line)) return 'bullet';
  if (NUMBERED.test(line)) return 'numbered';
  return 'text';
}

/**
 * Walks the worked text line by line. A quote marker is a typed ">", so a line in which the user
 * typed the entity text "&gt;" stays text. A paragraph is its lines joined by line breaks, with
 * no element of its own; blocks follow one another with nothing between them.
 */
export function renderMarkdownBlocks(work: string, slots: Placeholders): string {
  const lines = work.split('\n');
  const br = slots.put('<br>');
  let out = '';
  let i = 0;
  const run = (kind: LineKind): string[] => {
    const taken: string[] = [];
    while (i < lines.length && kindOf(lines[i]!) === kind) taken.push(lines[i++]!);
    return taken;
  };
  while (i < lines.length) {
    const line = lines[i]!;
    const kind = kindOf(line);
    switch (kind) {
      case 'heading': {
        const [, marks, text] = HEADING.exec(line)!;
        out += slots.wrap(`<div class="chat-heading chat-h${marks!.length}">`, text!, '</div>');
        i++;
        break;
      }
      case 'rule':
        out += slots.put('<hr class="chat-hr">');
        i++;
        break;
      case 'quote':
        out += slots.wrap('<blockquote class="chat-blockquote">', run(kind).map((l) => l.replace(QUOTE, '')).join(br), '</blockquote>');
        break;
      case 'bullet':
      case 'numbered': {
        const tag = kind === 'bullet' ? 'ul' : 'ol';
        const marker = kind === 'bullet' ? BULLET : NUMBERED;
        const items = run(kind).map((l) => slots.wrap('<li>', l.replace(marker, ''), '</li>')).join('');
        out += slots.wrap(`<${tag} class="chat-list">`, items, `</${tag}>`);
        break;
      }
      default: {
        const paragraph = [lines[i++]!];
        while (i < lines.length && kindOf(lines[i]!) === 'text') paragraph.push(lines[i++]!);
        out += paragraph.join(br);
      }
    }
  }
  return out;
}
