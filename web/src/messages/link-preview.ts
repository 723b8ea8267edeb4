// The card the server attaches to a message that holds a link. Its link and its image are
// server-fetched data from other sites: each is used only when it is an http or https URL.
import { safeHttpUrl } from '../markup/safe-url';
import { hasPreviewCard, type Message } from '../net/records';
import { element } from '../ui/element';

export type LinkPreview = NonNullable<Message['link_preview']>;

/** The card, or null without a title or without a web link. */
export function renderLinkPreview(preview: LinkPreview | null | undefined, doc: Document): HTMLAnchorElement | null {
  if (!preview || !hasPreviewCard({ link_preview: preview })) return null;
  const href = safeHttpUrl(preview.url);
  if (!href) return null;
  const card = element(doc, 'a', {
    className: 'link-preview-card',
    attrs: { href, target: '_blank', rel: 'noopener noreferrer nofollow' },
  });
  const imageSrc = safeHttpUrl(preview.image);
  if (imageSrc) {
    const image = element(doc, 'img', { attrs: { src: imageSrc, alt: '', loading: 'lazy' } });
    image.addEventListener('error', () => card.classList.add('link-preview-no-image'), { once: true });
    card.append(element(doc, 'div', { className: 'link-preview-image' }, [image]));
  }
  card.append(element(doc, 'div', { className: 'link-preview-body' }, [
    element(doc, 'div', { className: 'link-preview-site', text: typeof preview.siteName === 'string' ? preview.siteName : '' }),
    element(doc, 'div', { className: 'link-preview-title', text: preview.title! }),
    typeof preview.description === 'string' && preview.description !== ''
      && element(doc, 'div', { className: 'link-preview-desc', text: preview.description }),
  ]));
  return card;
}

/**
 * "link-preview-ready": after each `message-content` of the message with that id, the card,
 * unless one already follows. Ids are compared as text, never put into a selector.
 */
export function insertLinkPreview(root: ParentNode, messageId: unknown, preview: LinkPreview | null | undefined, doc: Document): number {
  let inserted = 0;
  const id = String(messageId);
  for (const message of root.querySelectorAll<HTMLElement>('[data-msg-id]')) {
    if (message.dataset.msgId !== id) continue;
    for (const content of message.querySelectorAll('.message-content')) {
      if (content.nextElementSibling?.classList.contains('link-preview-card')) continue;
      const card = renderLinkPreview(preview, doc);
      if (!card) return inserted;
      content.after(card);
      inserted++;
    }
  }
  return inserted;
}
