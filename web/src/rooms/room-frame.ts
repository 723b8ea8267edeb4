// The room window's frame: one clone of the page's template per room code, every id inside it
// suffixed with "-" + code, so each room finds its own elements by id.
import { STACKED_WINDOW_ATTR } from '../ui/z-order';

const TEMPLATE_ID = 'room-float-modal';
const ID_PREFIX = 'room-float-';

export const rootId = (code: string): string => `${TEMPLATE_ID}-${code}`;

/** A room window's element by its template id and the room code, or null. */
export { roomElement as roomEl } from './chat/input-row';

interface BuildOptions {
  standalone: boolean;
  servicesEnabled: boolean;
  isMac: boolean;
}

/** The template's root element: a `<template>`'s first element, or the element itself. */
function templateRoot(doc: Document): Element | null {
  const template = doc.getElementById(TEMPLATE_ID);
  if (!template) return null;
  // By tag rather than by class: the document may belong to another realm than this script.
  if (template.tagName === 'TEMPLATE') return (template as HTMLTemplateElement).content.firstElementChild;
  return template;
}

/** Clones the template for the code, or returns the existing clone; null without a template. */
export function buildRoomWindow(doc: Document, code: string, options: BuildOptions): HTMLElement | null {
  const existing = doc.getElementById(rootId(code));
  if (existing) return existing;
  const source = templateRoot(doc);
  if (!source) return null;
  const root = source.cloneNode(true) as HTMLElement;
  root.id = rootId(code);
  root.style.display = 'none';
  root.classList.add('room-float-modal');
  root.setAttribute(STACKED_WINDOW_ATTR, '');
  if (options.standalone) root.classList.add('standalone');
  for (const el of root.querySelectorAll<HTMLElement>(`[id^="${ID_PREFIX}"]`)) el.id = `${el.id}-${code}`;
  // The sidebar and its voice tab sit beside the chat, inside the content.
  const content = root.querySelector('.room-float-content');
  for (const part of root.querySelectorAll('.room-float-voice-tab, .room-float-sidebar')) content?.append(part);
  for (const item of root.querySelectorAll<HTMLElement>('.room-menu-services-item')) item.style.display = options.servicesEnabled ? '' : 'none';
  for (const button of root.querySelectorAll<HTMLElement>('.room-float-btn-messenger')) button.style.display = options.isMac ? '' : 'none';
  doc.body.append(root);
  return root;
}
