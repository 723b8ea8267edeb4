// The message modules as one page script for the browser tests and the render benchmark: every
// renderer and DOM builder, exposed on `window.velmorinMessages`.
import { readableTextColor, sanitizeChatColor } from '../../../../web/src/markup/colors';
import { replaceEmojiCodes } from '../../../../web/src/markup/emoji';
import { contentPlainText, renderContent, renderFileAttachment } from '../../../../web/src/markup/render-content';
import { renderMessageAvatar, renderOnlineIndicator, renderRoleBadge, renderWhisperTag } from '../../../../web/src/messages/author';
import { wireChatImages } from '../../../../web/src/messages/chat-images';
import { dmListEntries } from '../../../../web/src/messages/grouping';
import { HtmlBatch } from '../../../../web/src/messages/html-batch';
import { createImageMenu } from '../../../../web/src/messages/image-menu';
import { createLightbox } from '../../../../web/src/messages/lightbox';
import { insertLinkPreview, renderLinkPreview } from '../../../../web/src/messages/link-preview';
import { renderReactions } from '../../../../web/src/messages/reactions';
import { renderReplyBanner } from '../../../../web/src/messages/reply-banner';
import { renderDmBubble } from '../../../../web/src/dms/dm-bubble';
import { appendDmMessage, renderDmHistory } from '../../../../web/src/dms/dm-list';
import { scrollToEnd } from '../../../../web/src/messages/scroll-end';
import { renderDmFileQueue } from '../../../../web/src/dms/file-queue';
import { createBridge } from '../../../../web/src/shell/bridge';
import { NoticeCentre, NoticeStack } from '../../../../web/src/ui/notices';
import { systemClock } from '../../../../web/src/util/clock';

/** The page's notices, listed in `notice-stack` as the app page does. */
const notices = new NoticeCentre();
new NoticeStack(document.getElementById('notice-stack'), systemClock, 10).bind(notices);

Object.assign(window, {
  velmorinMessages: {
    renderContent, contentPlainText, renderFileAttachment, replaceEmojiCodes, readableTextColor, sanitizeChatColor,
    renderReactions, renderReplyBanner, renderLinkPreview, insertLinkPreview,
    renderMessageAvatar, renderOnlineIndicator, renderRoleBadge, renderWhisperTag,
    dmListEntries, HtmlBatch, createLightbox, createImageMenu, wireChatImages,
    renderDmBubble, renderDmHistory, appendDmMessage, renderDmFileQueue, scrollToEnd,
    /** The bridge of whatever shell the test injected before this script. */
    shell: createBridge((window as unknown as { __VELMORIN__?: never }).__VELMORIN__),
    notices,
  },
});
