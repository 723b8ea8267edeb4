// The platform named to the version check: from the navigator's platform, or its user agent
// when the platform is empty.

export type ClientPlatform = 'macos' | 'windows' | 'other';

export function clientPlatformOf(platform: string | null | undefined, userAgent: string | null | undefined): ClientPlatform {
  const text = (platform || userAgent || '').toLowerCase();
  if (text.includes('mac')) return 'macos';
  if (text.includes('win')) return 'windows';
  return 'other';
}
