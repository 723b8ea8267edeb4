// The DM list renderer and the markup, injected into a real DM pop-out by the render benchmark.
import { renderContent } from '../../web/src/markup/render-content';
import { appendDmMessage, renderDmHistory } from '../../web/src/dms/dm-list';
import { scrollToEnd } from '../../web/src/messages/scroll-end';

Object.assign(window, { velmorinBench: { renderContent, renderDmHistory, appendDmMessage, scrollToEnd } });
