// DM call engine. The window global is what the application script looks for.
window.DmCall = {};
