// GET /api/native/version and the rules the update gate and the periodic check apply to it.
import { compareVersions } from '../util/compare-versions';
import { httpUrlOrNull } from '../util/urls';

export interface VersionInfo {
  minVersion?: string;
  latestVersion?: string;
  /** Only an absolute http or https URL is kept. */
  downloadUrl?: string;
  releaseNotes?: string;
}

function textField(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** The answer as the client reads it; null for anything that is not an object. */
export function readVersionInfo(body: unknown): VersionInfo | null {
  if (!body || typeof body !== 'object' || Array.isArray(body)) return null;
  const raw = body as Record<string, unknown>;
  const info: VersionInfo = {};
  const minVersion = textField(raw.minVersion);
  const latestVersion = textField(raw.latestVersion);
  const downloadUrl = httpUrlOrNull(raw.downloadUrl);
  const releaseNotes = textField(raw.releaseNotes);
  if (minVersion) info.minVersion = minVersion;
  if (latestVersion) info.latestVersion = latestVersion;
  if (downloadUrl) info.downloadUrl = downloadUrl;
  if (releaseNotes) info.releaseNotes = releaseNotes;
  return info;
}

export function versionCheckUrl(serverUrl: string, platform: string): string {
  return `${serverUrl}/api/native/version?platform=${encodeURIComponent(platform)}`;
}

/** Asks the server; rejects on a network failure, an abort, a non-2xx status or bad JSON. */
export async function fetchVersionInfo(fetchImpl: typeof fetch, serverUrl: string, platform: string, signal?: AbortSignal): Promise<VersionInfo | null> {
  const response = await fetchImpl(versionCheckUrl(serverUrl, platform), { method: 'GET', cache: 'no-store', signal });
  if (!response.ok) throw new Error(`version check answered ${response.status}`);
  return readVersionInfo(await response.json());
}

type GateDecision = { kind: 'blocked' } | { kind: 'pass'; offer: string | null };

/** Blocks below the minimum; without a minimum the gate passes and offers nothing. */
export function gateDecision(info: VersionInfo | null, installed: string): GateDecision {
  if (!info?.minVersion) return { kind: 'pass', offer: null };
  if (compareVersions(installed, info.minVersion) < 0) return { kind: 'blocked' };
  const latest = info.latestVersion;
  return { kind: 'pass', offer: latest && compareVersions(latest, installed) > 0 ? latest : null };
}

/** The version the periodic check offers: newer than installed and not offered before. */
export function periodicOffer(info: VersionInfo | null, installed: string, offered: string | null): string | null {
  const latest = info?.latestVersion;
  if (!latest || compareVersions(latest, installed) <= 0 || latest === offered) return null;
  return latest;
}
