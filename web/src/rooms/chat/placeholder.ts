// The message field's usual placeholder, shared by the input row and the room's control rules.
export const MESSAGE_PLACEHOLDER = 'Message…';
