// What one window knows of its realtime connection.
import type { RealtimeSocket } from './socket-types';

export type BannerState = 'lost' | 'reconnecting' | null;

export interface ConnectionState {
  liveSocket: RealtimeSocket | null;
  wasConnected: boolean;
  connectionLost: boolean;
  lastHealthCheckAt: number;
  maintenanceLogout: boolean;
  bannerState: BannerState;
  serverSettings: Record<string, unknown>;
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
  };
}
