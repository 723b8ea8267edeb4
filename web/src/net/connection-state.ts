// What one window knows of its realtime connection.
import type { RealtimeSocket } from './socket-types';
import { freshServerTime, type ServerTime } from './server-clock-rules';

export type BannerState = 'lost' | 'reconnecting' | null;

export interface ConnectionState {
  liveSocket: RealtimeSocket | null;
  wasConnected: boolean;
  connectionLost: boolean;
  lastHealthCheckAt: number;
  maintenanceLogout: boolean;
  bannerState: BannerState;
  /** Written only by the settings record (`session/server-settings.ts`); read by every feature. */
  serverSettings: Readonly<Record<string, unknown>>;
  /** What the server's stamps tell of its clock. */
  serverTime: ServerTime;
}

export function freshConnectionState(): ConnectionState {
  return {
    liveSocket: null,
    wasConnected: false,
    connectionLost: false,
    lastHealthCheckAt: Number.NEGATIVE_INFINITY,
    maintenanceLogout: false,
    bannerState: null,
    serverSettings: {},
    serverTime: freshServerTime(),
  };
}
