// End-to-end encryption of direct messages. The window global is what the application script looks for.
window.ZarnChatE2E = {};
