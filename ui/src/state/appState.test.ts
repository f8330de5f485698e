import { describe, expect, it, vi } from "vitest";

// The store reads local storage when its module loads.
const data = vi.hoisted(() => {
  const map = new Map<string, string>();
  (globalThis as any).localStorage = {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
  };
  return map;
});
import { APP_STATE_KEY, migrateAppState } from "./appState";

describe("persisted state migration", () => {
  it.each([
    [
      "version 0 always ends on system",
      { theme: "dark", density: "compact" },
      0,
      { theme: "system", density: "compact" },
    ],
    ["version 0 without state", undefined, 0, { theme: "system" }],
    ["version 1 light becomes system", { theme: "light" }, 1, { theme: "system" }],
    ["version 1 keeps dark", { theme: "dark", activeCompanyId: "c1" }, 1, { theme: "dark", activeCompanyId: "c1" }],
    ["version 1 without theme", { sidebarCollapsed: true }, 1, { theme: "system", sidebarCollapsed: true }],
  ])("%s", (_name, stored, version, expected) => {
    expect(migrateAppState(stored, version)).toEqual(expected);
  });

  it("rewrites an old entry as version 2 and ignores corrupt JSON", async () => {
    data.set(APP_STATE_KEY, JSON.stringify({ state: { theme: "light", commandOpen: true }, version: 1 }));
    const { useAppState } = await import("./appState");
    await useAppState.persist.rehydrate();
    expect(useAppState.getState().theme).toBe("system");
    expect(useAppState.getState().commandOpen).toBe(false);
    useAppState.getState().setSidebarCollapsed(true);
    const written = JSON.parse(data.get(APP_STATE_KEY)!);
    expect(written).toEqual({
      state: { theme: "system", density: "comfortable", sidebarCollapsed: true, activeCompanyId: null },
      version: 2,
    });

    data.set(APP_STATE_KEY, "{not json");
    useAppState.setState({ theme: "system", sidebarCollapsed: false });
    await useAppState.persist.rehydrate();
    expect(useAppState.getState().theme).toBe("system");
    expect(useAppState.getState().sidebarCollapsed).toBe(false);
  });
});
