// The persisted interface state: preferences and the active company.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export type Theme = "light" | "dark" | "system";
export type Density = "compact" | "comfortable" | "relaxed";

export interface PersistedFields {
  theme: Theme;
  density: Density;
  sidebarCollapsed: boolean;
  activeCompanyId: string | null;
}

export interface AppState extends PersistedFields {
  commandOpen: boolean;
  setTheme(theme: Theme): void;
  setDensity(density: Density): void;
  toggleSidebar(): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setCommandOpen(open: boolean): void;
  setActiveCompany(id: string | null): void;
}

export const APP_STATE_KEY = "tavirodex-app-state";
export const APP_STATE_VERSION = 2;

export const DEFAULTS: PersistedFields = {
  theme: "system",
  density: "comfortable",
  sidebarCollapsed: false,
  activeCompanyId: null,
};

/** Brings a stored state of an older version to version 2. */
export function migrateAppState(stored: unknown, version: number): Partial<PersistedFields> {
  const state: Record<string, unknown> =
    stored && typeof stored === "object" ? { ...(stored as Record<string, unknown>) } : {};
  if (version < 1) state.theme = "light";
  if (version < 2 && (state.theme === "light" || state.theme === undefined)) state.theme = "system";
  return state as Partial<PersistedFields>;
}

function pickPersisted(stored: unknown): Partial<PersistedFields> {
  if (!stored || typeof stored !== "object") return {};
  const s = stored as Record<string, unknown>;
  const out: Partial<PersistedFields> = {};
  for (const k of Object.keys(DEFAULTS) as (keyof PersistedFields)[]) if (k in s) (out as any)[k] = s[k];
  return out;
}

export function applyDensity(density: string): void {
  if (typeof document === "undefined") return;
  const cl = document.documentElement.classList;
  cl.remove("density-compact", "density-comfy", "density-relaxed");
  if (density === "compact") cl.add("density-compact");
  else if (density === "comfortable") cl.add("density-comfy");
}

export const useAppState = create<AppState>()(
  persist(
    (set) => ({
      ...DEFAULTS,
      commandOpen: false,
      setTheme: (theme) => set({ theme }),
      setDensity: (density) => {
        applyDensity(density);
        set({ density });
      },
      toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      setCommandOpen: (commandOpen) => set({ commandOpen }),
      setActiveCompany: (activeCompanyId) => set({ activeCompanyId }),
    }),
    {
      name: APP_STATE_KEY,
      version: APP_STATE_VERSION,
      storage: createJSONStorage(() => localStorage),
      migrate: (stored, version) => migrateAppState(stored, version) as AppState,
      // Only the four persisted fields are taken from storage; the palette never reopens.
      merge: (stored, current) => ({ ...current, ...pickPersisted(stored) }),
      partialize: (s) => ({
        theme: s.theme,
        density: s.density,
        sidebarCollapsed: s.sidebarCollapsed,
        activeCompanyId: s.activeCompanyId,
      }),
    },
  ),
);
