// Who is logged in: memory only, always following the back end's auth_status.
import { create } from "zustand";

export interface SessionUser {
  id: string;
  username: string;
  role: string;
}

interface SessionState {
  currentUser: SessionUser | null;
  role: string | null;
  setUser(user: SessionUser): void;
  clearUser(): void;
}

export const useSession = create<SessionState>()((set) => ({
  currentUser: null,
  role: null,
  setUser: (user) => set({ currentUser: user, role: user.role }),
  clearUser: () => set({ currentUser: null, role: null }),
}));

export interface AuthStatus {
  needsSetup: boolean;
  authenticated: boolean;
  currentUser: SessionUser | null;
  /** The company the user worked in last. */
  lastCompanyId?: string | null;
}
