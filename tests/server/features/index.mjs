// The test server's features. Each module exports a function of the server context
// ({ state, record, userOf, publicUser, reply, bearer, parseJson, scripted }) that answers
// { routes?: { 'METHOD /path': handler }, match?(method, pathname): handler or null, connection?(socket, io), api?: { helpers for tests },
// pages?: { '/path': () => ({ type, body }) } (pages the server itself serves) }.
// { routes?: { 'METHOD /path': handler }, match?(method, pathname): handler or null, connection?(socket, io), api?: { helpers for tests } }.
import accountSettings from './account-settings.mjs';
import adminBans from './admin-bans.mjs';
import adminContent from './admin-content.mjs';
import adminUpdates from './admin-updates.mjs';
import dmCall from './dm-call.mjs';
import composer from './composer.mjs';
import dms from './dms.mjs';
import e2e from './e2e.mjs';
import emoji from './emoji.mjs';
import emojiCategories from './emoji-categories.mjs';
import friends from './friends.mjs';
import gifts from './gifts.mjs';
import home from './home.mjs';
import karaoke from './karaoke.mjs';
import members from './members.mjs';
import music from './music.mjs';
import musicPlaylists from './music-playlists.mjs';
import nameThatTune from './name-that-tune.mjs';
import notifications from './notifications.mjs';
import playerApis from './player-apis.mjs';
import moderation from './moderation.mjs';
import profiles from './profiles.mjs';
import remoteControl from './remote-control.mjs';
import roles from './roles.mjs';
import roomChat from './room-chat.mjs';
import roomTools from './room-tools.mjs';
import rooms from './rooms.mjs';
import settings from './settings.mjs';
import shop from './shop.mjs';
import staff from './staff.mjs';
import streams from './streams.mjs';
import trivia from './trivia.mjs';
import voice from './voice.mjs';
import wallet from './wallet.mjs';

export const features = [home, roomChat, rooms, roomTools, dms, dmCall, e2e, voice, streams, music, musicPlaylists, wallet, settings, staff, trivia, friends, profiles, roles, members, adminUpdates, composer, emoji, emojiCategories, notifications, remoteControl, moderation, shop, gifts, accountSettings, adminContent, adminBans, karaoke, nameThatTune, playerApis];
