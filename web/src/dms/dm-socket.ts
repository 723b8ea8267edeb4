// This window's socket handlers for DMs. Message events go through the shared routing; only the
// DM targets it returns are acted on here (the room chat has its own handlers for the same events).
import type { WindowState } from '../app/window-state';
import {
  routeMessageHistory, routeNewMessage, routeReadReceipt, shownTargetOf, type BuzzReplay, type RoutingWorld, type ShownMessageEvent,
} from '../messages/routing';
import type { Channel, Message } from '../net/records';
import { isEncrypted } from '../e2e/codec';
import type { ServerEvent, ServerHandler } from '../net/socket-events';
import { DisposableStore, type Disposer } from '../util/disposable';
import type { DmConversation } from './dm-conversation';
import type { DmDeps } from './dm-deps';
import { shownText } from './dm-bubble';
import type { DmEditor } from './dm-edit';
import type { DmWindows } from './dm-windows';
import type { DmStarter } from './open-dm';

/** The routing's view of this window: the channel list, plus the DM channels it shows. */
function routingWorld(state: WindowState): RoutingWorld {
  const { account } = state;
  const shown = [...account.dms.values()].map((dm) => dm.channel).filter((c): c is Channel => !!c && !account.channels.some((k) => k.code === c.code));
  return {
    channels: shown.length ? [...account.channels, ...shown] : account.channels,
    knownDmCodes: account.knownDmCodes,
    currentUserId: account.currentUser?.id,
    room: (code) => account.rooms.get(code),
    dm: (code) => account.dms.get(code),
  };
}

interface DmSocketParts {
  deps: DmDeps;
  windows: DmWindows;
  conversation: DmConversation;
  editor: DmEditor;
  starter: DmStarter;
  /** A DM pop-out's first render, once its channel is known. */
  showPopout(channel: Channel): void;
  /** The buzz a pop-out was opened with, replayed with its first history. */
  buzzReplay: BuzzReplay | null;
}

export function registerDmHandlers(parts: DmSocketParts): Disposer {
  const { deps, windows, conversation, editor, starter } = parts;
  const { state } = deps;
  const store = new DisposableStore();
  const on = <E extends ServerEvent>(event: E, handler: ServerHandler<E>): void => {
    store.add(deps.socket.on(event, (payload) => {
      try {
        handler(payload);
      } catch (err) {
        console.error(`[dm] ${event}`, err);
      }
    }));
  };

  // Messages are shown in the order they came, also while one of them is being decrypted.
  let queued = 0;
  let tail: Promise<void> = Promise.resolve();
  const inOrder = (wait: boolean, run: () => Promise<void> | void): void => {
    if (!wait && queued === 0) {
      void run();
      return;
    }
    queued++;
    tail = tail.then(run).catch((err: unknown) => console.error('[dm] incoming', err)).finally(() => {
      queued--;
    });
  };
  /** Decrypts the envelopes among `messages` (in place), then runs `show`. */
  const decryptThen = (messages: Message[], channel: Channel | null, show: () => void): void => {
    // Only this window says what was encrypted: a flag the server put on a message is dropped.
    for (const message of messages) delete message._e2e;
    const crypto = deps.e2e;
    const sealed = !!crypto && messages.some((m) => isEncrypted(m.content));
    inOrder(sealed, async () => {
      if (sealed) await crypto!.decryptIncoming(messages, channel);
      show();
    });
  };
  const dmChannel = (code: string, channel: Channel | null, partner: Channel['dm_target'] | null): Channel =>
    channel ?? windows.channelOf(code) ?? { id: code, code, is_dm: true, dm_target: partner ?? undefined };

  on('new-message', (payload) => {
    const { target } = routeNewMessage(payload, routingWorld(state));
    switch (target.kind) {
      case 'dm-append':
        decryptThen([target.message], dmChannel(target.code, target.channel, target.partner), () => {
          if (state.account.dms.get(target.code)?.visible) conversation.append(target.message, target.code);
        });
        break;
      case 'dm-echo': {
        // The echo is matched as it was sent; a copy is decrypted in case it shows as a new message.
        const readable = { ...target.message };
        decryptThen([readable], dmChannel(target.code, target.channel, target.partner), () => conversation.outgoing.ownEcho(target.message, target.code, readable));
        break;
      }
      case 'dm-receive': {
        const channel = dmChannel(target.code, target.channel, target.partner);
        decryptThen([target.message], channel, () => conversation.receive(target.message, channel, target.code));
        break;
      }
      default:
        break;
    }
  });

  on('message-history', (payload) => {
    const code = payload.channelCode;
    const dm = state.account.dms.get(code);
    const messages = Array.isArray(payload.messages) ? payload.messages as Message[] : [];
    if (!dm) return history(payload);
    decryptThen(messages, dmChannel(code, dm.channel ?? null, windows.partnerOf(code) as Channel['dm_target'] | null), () => history(payload));
  });

  function history(payload: Parameters<ServerHandler<'message-history'>>[0]): void {
    const code = payload.channelCode;
    const dm = state.account.dms.get(code);
    // A page asked before the whole list was asked again is answered first.
    if (dm?.awaitingMessages && !dm.pendingLoadBefore) {
      // A reconnect asked again: the list is rebuilt from this answer.
      dm.awaitingMessages = false;
      if (dm.visible && dm.channel && !dm.pendingAutoShow) dm.pendingAutoShow = dm.channel;
    }
    const steps = routeMessageHistory(payload, routingWorld(state), parts.buzzReplay);
    for (const step of steps) {
      if (step.kind === 'dm-first-load') {
        conversation.renderHistory(step.messages, step.channel, step.code);
        if (step.buzz) {
          conversation.buzz.appendBuzzBubble(step.code, step.buzz.fromId, step.buzz.fromName);
          deps.chrome.requestAttention();
        }
      } else if (step.kind === 'dm-older') {
        conversation.prepend(step.messages, step.code);
      }
    }
    if (dm) windows.refreshSeenMark(code);
  }

  on('dm-message-read', (payload) => {
    if (routeReadReceipt(payload, routingWorld(state))) windows.refreshSeenMark(payload.channelCode);
  });

  const shown = (event: ShownMessageEvent, payload: unknown) => {
    const target = shownTargetOf(event, payload, routingWorld(state));
    return target?.view === 'dm' ? target : null;
  };
  on('message-edited', (payload) => {
    const target = shown('message-edited', payload);
    if (!target) return;
    editor.pending.confirm(target.code, target.messageId);
    const edited: Message = { id: String(target.messageId), user_id: 0, content: typeof payload.content === 'string' ? payload.content : undefined };
    decryptThen([edited], dmChannel(target.code, null, null), () => conversation.showEdit(target.code, target.messageId, shownText(edited.content)));
  });
  on('message-deleted', (payload) => {
    const target = shown('message-deleted', payload);
    if (!target) return;
    editor.pending.forget(target.code, target.messageId);
    conversation.remove(target.code, target.messageId);
  });
  on('reactions-updated', (payload) => {
    const target = shown('reactions-updated', payload);
    if (target) conversation.updateReactions(target.code, target.messageId, payload.reactions);
  });
  on('dm-buzz', (payload) => void conversation.buzz.onBuzz(payload));
  on('dm-opened', (payload) => starter.opened(payload));
  on('offline-dms', (payload) => starter.offline(payload));
  on('channel-deleted', (payload) => {
    const code = typeof payload === 'string' ? payload : payload?.code ?? payload?.channelCode;
    if (typeof code === 'string') windows.channelDeleted(code);
  });
  on('friends-list', () => {
    // The friends list is kept by its own handler; this one runs after it has stored the list.
    void Promise.resolve().then(() => windows.friendsChanged());
  });
  if (state.isPopout && state.windowKind === 'dm' && state.windowCode) {
    const own = state.windowCode;
    on('channels-list', (payload) => {
      if (state.popoutRendered) return;
      const channel = payload.find((c) => c.code === own);
      if (channel) parts.showPopout(channel);
    });
  }
  return () => store.dispose();
}
