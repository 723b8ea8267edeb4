// Music playlists, a script of its own. The window global is what the music panel mounts.
import { mountPlaylists, toTrack, videoIdOf } from '../music/music';

window.QNMusicPlaylists = { mount: mountPlaylists, videoIdOf, toTrack };
