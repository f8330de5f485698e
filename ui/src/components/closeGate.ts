// A dialog's close asked while it saves: held until the save ends, then done unless the save
// failed (its error stays on show, and a later close is asked anew).
export interface CloseGate {
  /** Esc, a click beside the dialog or its close button. */
  request(busy: boolean): void;
  /** The save ended; `failed` when its error is on show. */
  settled(failed: boolean): void;
}

export function createCloseGate(close: () => void): CloseGate {
  let asked = false;
  return {
    request(busy) {
      if (busy) {
        asked = true;
        return;
      }
      asked = false;
      close();
    },
    settled(failed) {
      if (!asked) return;
      asked = false;
      if (!failed) close();
    },
  };
}
