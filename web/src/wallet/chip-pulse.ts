// A wallet chip pulses when the balance it shows changes.

/** Restarts the pulse: the class off, a layout so the browser sees it gone, the class on. */
export function pulseWalletChip(chip: HTMLElement): void {
  chip.classList.remove('wallet-chip-pulse');
  void chip.offsetWidth;
  chip.classList.add('wallet-chip-pulse');
}
