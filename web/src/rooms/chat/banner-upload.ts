// An announcement's banner image goes to the server's image upload; its answer is the banner's URL.
import { apiRequest, type RestContext } from '../../net/rest';

export const BANNER_TYPES: ReadonlySet<string> = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/gif']);

/** The uploaded image's URL, or null on any failure. */
export async function uploadBanner(rest: RestContext, file: File): Promise<string | null> {
  const form = new FormData();
  form.append('image', file, file.name);
  const result = await apiRequest<{ url?: unknown; error?: unknown }>(rest, 'POST', '/api/upload', { form });
  const url = result.ok ? result.data?.url : null;
  return typeof url === 'string' && url !== '' ? url : null;
}
