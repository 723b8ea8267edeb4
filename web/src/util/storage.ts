// Local storage that never throws: disabled storage or a full quota only lose the preference.

export function localStore(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** This window's session storage, or null where it is unusable. */
export function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function storageGet(key: string): string | null {
  try {
    return localStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function storageSet(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // The value applies to this page only.
  }
}
