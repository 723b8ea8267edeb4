// The object that the native shell injects into every one of the app's own pages as
// `window.__VELMORIN__`. Outside pages (the video site's watch window) get none, and a plain
// browser has none either: every use goes through the guarded handles of the bridge module.
//
// Every operation answers a promise. A refused operation (the window-access table does not grant
// it to the calling window) rejects with an error text, as does a failed one.

type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** A bus or shell event as delivered to a listener. */
export interface BridgeEvent<T = unknown> {
  /** The event's name. */
  event: string;
  /** The JSON payload, or null when the emitter sent none. */
  payload: T;
  /** The label of the window whose page emitted it; absent for events of the shell itself. */
  source?: string;
}

type Unlisten = () => void;

export interface PhysicalPosition { x: number; y: number }
export interface LogicalSize { width: number; height: number }

export interface Monitor {
  name: string | null;
  scaleFactor: number;
  position: PhysicalPosition;
  size: { width: number; height: number };
}

export type ResizeDirection =
  | 'North' | 'South' | 'West' | 'East' | 'NorthWest' | 'NorthEast' | 'SouthWest' | 'SouthEast';

/** Options for creating a web-view window. Sizes are logical pixels. */
export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  decorations?: boolean;
  transparent?: boolean;
  shadow?: boolean;
  resizable?: boolean;
  maximizable?: boolean;
  theme?: 'light' | 'dark';
  center?: boolean;
  focus?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  visible?: boolean;
  /** Background throttling; off ("disabled") unless the caller asks for it. */
  backgroundThrottling?: 'disabled' | 'throttle' | 'suspend';
}

export interface BridgeWindow {
  readonly label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  minimize(): Promise<void>;
  unminimize(): Promise<void>;
  isMinimized(): Promise<boolean>;
  isVisible(): Promise<boolean>;
  toggleMaximize(): Promise<void>;
  unmaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  setFullscreen(on: boolean): Promise<void>;
  isFullscreen(): Promise<boolean>;
  setFocus(): Promise<void>;
  setAlwaysOnTop(on: boolean): Promise<void>;
  /** 1 = critical, 2 = informational. */
  requestUserAttention(kind: number | null): Promise<void>;
  setTitle(title: string): Promise<void>;
  setTheme(theme: 'light' | 'dark' | null): Promise<void>;
  /** RGBA 0-255 each, or null to reset. */
  setBackgroundColor(color: [number, number, number, number] | null): Promise<void>;
  setSize(size: LogicalSize): Promise<void>;
  setMinSize(size: LogicalSize | null): Promise<void>;
  setPosition(position: PhysicalPosition): Promise<void>;
  center(): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  startDragging(): Promise<void>;
  startResizeDragging(direction: ResizeDirection): Promise<void>;
  /** Close requested by the user or the system; the handler may call `preventDefault()`. */
  onCloseRequested(handler: (event: { preventDefault(): void }) => void): Promise<Unlisten>;
  /** The payload is the new focus state. */
  onFocusChanged(handler: (event: BridgeEvent<boolean>) => void): Promise<Unlisten>;
  onResized(handler: (event: BridgeEvent<LogicalSize>) => void): Promise<Unlisten>;
  /** Window events by name ("focus", "created-error", "destroyed"), once. */
  once(event: string, handler: (event: BridgeEvent) => void): Promise<Unlisten>;
}

export interface VelmorinBridge {
  /** Calls a native command by name with one JSON object of named arguments. */
  invoke<T = JsonValue>(command: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T>;
  app: {
    getVersion(): Promise<string>;
    getName(): Promise<string>;
    getIdentifier(): Promise<string>;
  };
  event: {
    /** To every window of the app. */
    emit(event: string, payload?: unknown): Promise<void>;
    /** To the window with this label only. */
    emitTo(target: string, event: string, payload?: unknown): Promise<void>;
    listen<T = unknown>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten>;
    once<T = unknown>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Unlisten>;
  };
  window: {
    getCurrent(): BridgeWindow;
    currentMonitor(): Promise<Monitor | null>;
  };
  webview: {
    create(label: string, options: WindowOptions): BridgeWindow;
    getByLabel(label: string): Promise<BridgeWindow | null>;
    getAll(): Promise<BridgeWindow[]>;
    getCurrent(): BridgeWindow;
  };
  opener: {
    /** mailto:, tel:, http: and https: only. */
    openUrl(url: string): Promise<void>;
  };
  UserAttentionType: { Critical: 1; Informational: 2 };
}

declare global {
  interface Window {
    __VELMORIN__?: VelmorinBridge;
  }
}
