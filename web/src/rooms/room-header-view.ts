// A room window's header kept up to date: redrawn with its channel, the owner chip as members
// arrive, the favourite mark and the sender's name under the input.
import { shownName, type Channel } from '../net/records';
import { serverTime } from '../net/server-clock';
import { currentTier } from '../tiers/catalog';
import { safeColor } from '../util/colors';
import { ownerName } from './header-rules';
import { renderFavorite, renderHeader, setChipValue } from './room-header';
import type { RoomSizes } from './room-size';
import type { RoomWindowContext } from './room-window-context';

const HEART_POP_MS = 400;

export class RoomHeaderView {
  constructor(private readonly ctx: RoomWindowContext, private readonly sizes: RoomSizes) {}

  /** `refreshRoomHeader`. */
  refresh(channel: Channel, code: string): void {
    const { ctx } = this;
    if (!ctx.root(code)) return;
    renderHeader(ctx.deps.doc, code, channel, ctx.deps.state.serverUrl);
    this.renderOwnerChip(code);
    this.sizes.show(code);
  }

  /** `setRoomAvatar`: the room's record, its window's header and the room lists. */
  setAvatar(code: string, url: string | null): void {
    const channel = this.ctx.channelOf(code);
    if (!channel) return;
    channel.avatar = url;
    this.refresh(channel, code);
    this.ctx.deps.events.emit('roomsChanged', this.ctx.deps.state.account.channels);
  }

  /** `renderOwnerChip`. */
  renderOwnerChip(code: string): void {
    const { ctx } = this;
    const channel = ctx.channelOf(code);
    if (!channel) return;
    const { links } = ctx.deps;
    setChipValue(ctx.deps.doc, 'room-float-owner', code, ownerName(channel, ctx.data.of(code).members, (id) => links.nickname(id)));
  }

  renderSenderName(code: string): void {
    const { ctx } = this;
    const el = ctx.el(code, 'room-float-sender-name');
    const user = ctx.deps.state.account.currentUser;
    if (!el || !user) return;
    el.textContent = shownName(user);
    // The own user subscription's colour, while it lasts; the record's colour until it has come.
    const own = ctx.deps.state.account.subscriptions.user;
    const color = currentTier(own, serverTime(ctx.deps.state.connection.serverTime, ctx.deps.clock)) ? safeColor(own?.color) : null;
    el.style.color = color ?? safeColor(user.subColor) ?? 'var(--text-muted, #888)';
  }

  /** `toggleFavoriteRoom`. */
  toggleFavorite(code: string, given: Channel | null = null): void {
    const channel = this.ctx.channelOf(code) ?? given;
    if (!channel) return;
    channel.isFavorite = channel.isFavorite !== true;
    this.ctx.deps.socket.emit(channel.isFavorite ? 'favorite-room' : 'unfavorite-room', { channelId: channel.id });
    this.showFavorite(code, channel.isFavorite === true, true);
  }

  /** The mark, with a short pop when the user has just set it. */
  showFavorite(code: string, favorite: boolean, animate: boolean): void {
    const { doc, clock } = this.ctx.deps;
    renderFavorite(doc, code, favorite);
    const button = this.ctx.el(code, 'room-float-favorite-btn');
    if (!button || !favorite || !animate) return;
    button.classList.remove('connections-heart-pop');
    void button.offsetWidth;
    button.classList.add('connections-heart-pop');
    clock.setTimeout(() => button.classList.remove('connections-heart-pop'), HEART_POP_MS);
  }
}
