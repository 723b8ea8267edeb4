// The player host's page: the build inlines this script into player-host.html, which the room
// windows load in a sandboxed frame. It reads only its own query: a local server's stand-ins of the
// players' interfaces, accepted on this machine only.
import { runPlayerHost } from '../music/player-host';
import { interfaceUrls, playerApiOrigin } from '../music/player-host-rules';

runPlayerHost(window, interfaceUrls(playerApiOrigin(new URLSearchParams(window.location.search).get('api'))));
