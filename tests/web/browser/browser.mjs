// Headless Debian Chromium for the browser tests, and where the built client is.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The built client: $VELMORIN_DIST, else <repo>/dist. */
export const distDir = path.resolve(process.env.VELMORIN_DIST || path.join(repoDir, 'dist'));

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/** Each launch gets a fresh temporary profile (user-data-dir) that playwright removes on close. */
export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}
