// What the encryption tells the user: the lines a DM shows and the prompts' words.

export const WAITING_TEXT = '[Encrypted — waiting for key…]';
export const NOT_READY_TEXT = 'Encryption is not ready yet.';
export const NO_PARTNER_TEXT = 'No DM partner for this channel.';
export const NO_KEY_TEXT = 'Could not fetch encryption key for this DM.';
export const KEY_CHANGED_TEXT = 'Their encryption key changed — compare the verification code with them and accept the new key to send.';

export const REPLACE_KEYS_TITLE = 'Replace Encryption Keys?';
export const REPLACE_KEYS_TEXT = 'The key backup on the server was replaced, but its key is not the one the server publishes for you. '
  + 'Replacing this device\'s keys with it can make your earlier messages unreadable. Replace them only if you set encryption up again yourself.';
/** What the set-up says of the chat server: it receives the password the key backup is wrapped with. */
export const SERVER_CAN_READ = 'Encryption keeps your messages from others who read the chat server\'s storage, but not from the chat server\'s operator, who receives the password your key backup is locked with.';
export const BACKUP_UNREACHABLE_TEXT = 'Could not read your encryption key backup — try again in a moment';
