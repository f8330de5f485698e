// While a screen holds unsaved changes, leaving its route asks first, and a reload raises
// the web view's own leave-page prompt.
import { useRef } from "react";
import { useBlocker } from "@tanstack/react-router";
import i18next from "i18next";
import { confirmDialog } from "../lib/dialog";

/**
 * `dirty` says whether the screen has unsaved changes. The returned function lets the
 * screen leave without the question once it has saved (call it just before navigating).
 */
export function useUnsavedChangesGuard(dirty: boolean): () => void {
  const released = useRef(false);
  useBlocker({
    shouldBlockFn: async () => {
      if (!dirty || released.current) return false;
      const leave = await confirmDialog(i18next.t("shared.misc.unsavedChanges"), i18next.t("shared.misc.unsavedTitle"));
      return !leave;
    },
    enableBeforeUnload: () => dirty && !released.current,
  });
  return () => {
    released.current = true;
  };
}
