// The journal's search box asks the back end once typing pauses, not on every key.

/** How long the typed text must stand unchanged before it is searched for. */
export const SEARCH_PAUSE_MS = 300;

export interface Debounced<T> {
  /** A new value: the wait starts again, and the values before it are never settled. */
  push(value: T): void;
  /** Drops the value waiting, if any. */
  cancel(): void;
}

/** Hands `settle` the last value pushed once `ms` pass without another. */
export function debounce<T>(ms: number, settle: (value: T) => void): Debounced<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  return {
    push(value) {
      cancel();
      timer = setTimeout(() => {
        timer = undefined;
        settle(value);
      }, ms);
    },
    cancel,
  };
}
