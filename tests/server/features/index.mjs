// The test server's features. Each module exports a function of the server context
// ({ state, record, userOf, publicUser, reply, bearer, parseJson, scripted }) that answers
// { routes?: { 'METHOD /path': handler }, connection?(socket, io), api?: { helpers for tests } }.
import composer from './composer.mjs';
import dms from './dms.mjs';
import emoji from './emoji.mjs';
import home from './home.mjs';
import roomChat from './room-chat.mjs';
import rooms from './rooms.mjs';
import settings from './settings.mjs';
import voice from './voice.mjs';
import wallet from './wallet.mjs';

export const features = [home, roomChat, rooms, dms, voice, wallet, settings, composer, emoji];
