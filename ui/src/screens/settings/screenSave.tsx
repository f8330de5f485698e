// The head's "save everything" button: each card that has something to save registers its
// own save while it is on screen, and the button runs them in a fixed order. Each save
// reports its own failure and answers whether it succeeded.
import { createContext, useContext, useEffect, useRef } from "react";

export type CardSave = () => Promise<boolean>;

/** The order the head button saves in; a part not registered is not on screen. */
export const SAVE_ORDER = ["template", "oauth", "smartbill"] as const;
export type SavePart = (typeof SAVE_ORDER)[number];

export type SaveRegistry = Map<SavePart, CardSave>;

export const ScreenSaveContext = createContext<SaveRegistry | null>(null);

/** Runs the registered saves in order, every one even after a failure; true when all succeeded. */
export async function saveAll(registry: SaveRegistry): Promise<boolean> {
  let ok = true;
  for (const part of SAVE_ORDER) {
    const save = registry.get(part);
    if (save && !(await save())) ok = false;
  }
  return ok;
}

/** Registers `save` (its latest version) for `part` while `enabled` and the card is mounted. */
export function useScreenSave(part: SavePart, save: CardSave, enabled = true) {
  const registry = useContext(ScreenSaveContext);
  const latest = useRef(save);
  latest.current = save;
  useEffect(() => {
    if (!registry || !enabled) return;
    const entry: CardSave = () => latest.current();
    registry.set(part, entry);
    return () => {
      if (registry.get(part) === entry) registry.delete(part);
    };
  }, [registry, part, enabled]);
}
