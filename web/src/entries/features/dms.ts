// Direct messages: the list's windows, pop-outs and their chrome.
import { setUpDms } from '../../dms/dms';
import { shell } from '../../shell/bridge';
import { displayNameOf } from '../../app/nicknames';
import type { Composers } from '../../composer/composers';
import { dmComposers } from './composer';
import type { FeatureContext } from './context';
import type { EmojiView } from './emoji';

export function wireDms(ctx: FeatureContext, composers: Composers, emoji: () => EmojiView): void {
  const { doc, clock, state, chrome } = ctx;
  const dms = setUpDms({
    doc,
    clock,
    state,
    local: ctx.local,
    bridge: shell,
    rest: ctx.rest,
    popouts: ctx.popouts,
    socket: ctx.socket,
    notice: ctx.notice,
    dialog: ctx.dialog,
    e2e: ctx.e2e,
    spendableCoins: () => ctx.balance.totalCoins,
    chrome: {
      requestAttention: () => chrome.requestAttention(),
      bringForward: () => chrome.bringForward(),
      shakeWindow: () => chrome.shakeWindow(),
      canShake: () => shell.hasCurrentWindow(),
    },
    events: ctx.events,
    composers: dmComposers(composers),
    viewOptions: () => ({
      doc,
      serverUrl: state.serverUrl,
      currentUserId: state.account.currentUser?.id,
      currentUsername: state.account.currentUser?.username ?? null,
      displayNameOf: (userId, fallback) => displayNameOf(ctx.local, userId, fallback),
      chatFontStacks: composers.fonts.fontStacks,
      ...emoji(),
    }),
  });
  ctx.teardown.add(dms.dispose);
}
