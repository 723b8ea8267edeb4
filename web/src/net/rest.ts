// REST calls to the chat server: JSON both ways, the bearer token when there is a session, and
// one result shape for success, refusal and network failure.

export interface ApiResult<T = unknown> {
  ok: boolean;
  /** 0 when the server was not reached. */
  status: number;
  data: T | null;
  /** The server's `error` text on a refusal; null when it gave none (callers use their own). */
  error: string | null;
  field: string | null;
  code: string | null;
}

export interface RequestOptions {
  /** JSON body. */
  body?: unknown;
  /** Multipart upload; the web view sets the content type. */
  form?: FormData;
  /** Whether to send the bearer token (default true). */
  auth?: boolean;
  /** A token to send instead of the session's. */
  bearer?: string;
  cache?: RequestCache;
  signal?: AbortSignal;
}

export interface RestContext {
  serverUrl(): string;
  token(): string | null;
  fetch: typeof fetch;
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

export async function apiRequest<T = unknown>(ctx: RestContext, method: string, path: string, options: RequestOptions = {}): Promise<ApiResult<T>> {
  const headers: Record<string, string> = {};
  const token = options.bearer ?? (options.auth === false ? null : ctx.token());
  if (token) headers.Authorization = `Bearer ${token}`;
  let body: BodyInit | undefined;
  if (options.form) {
    body = options.form;
  } else if (options.body !== undefined && method !== 'GET') {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(options.body);
  }
  let response: Response;
  try {
    const init: RequestInit = { method, headers, body, signal: options.signal };
    if (options.cache) init.cache = options.cache;
    response = await ctx.fetch(ctx.serverUrl() + path, init);
  } catch {
    return { ok: false, status: 0, data: null, error: null, field: null, code: null };
  }
  let data: unknown = null;
  try {
    data = await response.json();
  } catch {
    // No JSON body: the status tells the caller.
    data = null;
  }
  const record = data && typeof data === 'object' ? (data as Record<string, unknown>) : {};
  if (!response.ok) {
    return { ok: false, status: response.status, data: data as T, error: text(record.error), field: text(record.field), code: text(record.code) };
  }
  return { ok: true, status: response.status, data: data as T, error: null, field: null, code: null };
}

/** The text to show for a failed call: the server's, else the caller's own. */
export function failureText(result: Pick<ApiResult, 'error'>, fallback: string): string {
  return result.error ?? fallback;
}
