// What an image upload answers: the stored image's address, or the server's error.
export type Upload = { url: string } | { error: string };
