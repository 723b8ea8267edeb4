// The second click of a double click. A button that turned into its opposite under the pointer,
// or a row that moved up under it, must not take that click as a press of its own.
export function isRepeatClick(event: Event): boolean {
  return (event as MouseEvent).detail > 1;
}
