// The outside players' addresses: the video site's embed page (the karaoke window's fallback
// player) and the audio site's widget, which the player host loads. Every value is query-encoded.

export const VIDEO_EMBED_BASE = 'https://www.youtube.com/embed/';
export const AUDIO_WIDGET_BASE = 'https://w.soundcloud.com/player/';

/**
 * The video site's embed page for a video id, autoplaying, muted or not; the karaoke window's
 * player (`muted` null) is the user's own and plays with sound and slim branding.
 */
export function directEmbedUrl(videoId: string, pageOrigin: string, muted: boolean | null): string {
  const url = new URL(encodeURIComponent(videoId), VIDEO_EMBED_BASE);
  const query: Record<string, string> = { autoplay: '1', enablejsapi: '1', origin: pageOrigin, rel: '0' };
  if (muted === null) query.modestbranding = '1';
  else query.mute = muted ? '1' : '0';
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  return url.href;
}

/** The audio site's widget for a track URL; it starts by itself only in an audible room. */
export function audioWidgetUrl(trackUrl: string, autoPlay: boolean, base = AUDIO_WIDGET_BASE): string {
  const url = new URL(base);
  const query: Record<string, string> = {
    url: trackUrl, color: '#ff5500', auto_play: String(autoPlay), hide_related: 'true', show_comments: 'false',
    show_user: 'true', show_reposts: 'false', show_teaser: 'false', visual: 'false',
  };
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  return url.href;
}

function frame(doc: Document, src: string, height: number, allow: string): HTMLIFrameElement {
  const el = doc.createElement('iframe');
  el.src = src;
  el.allow = allow;
  el.style.width = '100%';
  el.style.height = `${height}px`;
  el.style.border = '0';
  return el;
}

/** `directEmbedHtml`: the karaoke window's fallback player, filling its holder. */
export function karaokeEmbedFrame(doc: Document, videoId: string, pageOrigin: string): HTMLIFrameElement {
  const el = frame(doc, directEmbedUrl(videoId, pageOrigin, null), 0, 'autoplay; fullscreen; accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture');
  el.style.height = '100%';
  el.allowFullscreen = true;
  el.loading = 'eager';
  return el;
}
