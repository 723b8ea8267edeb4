// The wallet's dialogs in the wallet window: one with no other beneath it fills the window (no dark
// scrim over an empty window); one over another keeps the scrim; elsewhere every one has it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { openOverlay } from '../../../web/src/wallet/wallet-dialog.ts';

test('a wallet dialog alone in the wallet window fills it; over another, or in another window, it sits on the scrim', () => {
  const framed = (inWalletWindow: boolean, open: string[]): boolean[] => {
    const doc = new Window({ url: 'http://127.0.0.1/' }).document as unknown as Document;
    const host = { doc, inWalletWindow, closeWindow: () => {}, minimizeWindow: () => {} };
    return open.map((id) => openOverlay(host, id).overlay.classList.contains('popout-modal-frame'));
  };
  assert.deepEqual(framed(true, ['wallet-cashin-modal']), [true]);
  assert.deepEqual(framed(true, ['wallet-pending-modal']), [true], 'the payment result after the top-up closed');
  assert.deepEqual(framed(true, ['wallet-cashin-modal', 'wallet-wisedirect-modal']), [true, false]);
  assert.deepEqual(framed(false, ['wallet-cashin-modal', 'wallet-pending-modal']), [false, false]);
});
