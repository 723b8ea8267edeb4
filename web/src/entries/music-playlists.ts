// Music playlists. The window global is what the application script looks for.
window.QNMusicPlaylists = {};
