// The layout's own reads, one definition for its parts and for the start, which sends them
// with the overview's instead of after the layout is drawn.
import type { QueryClient } from "@tanstack/react-query";
import { api, asPoll, together } from "../../api";
import { keys } from "../../lib/queryClient";

export const unreadQuery = {
  queryKey: keys.unread,
  queryFn: () => asPoll(() => api.notifications.unreadCount()) as Promise<number>,
};

export const anafAuthQuery = (companyId: string | null) => ({
  queryKey: keys.anafAuth(companyId ?? ""),
  queryFn: () => api.anaf.isAuthenticated(companyId) as Promise<boolean>,
});

export const anafTestEnvQuery = {
  queryKey: keys.setting("use_anaf_test_env"),
  queryFn: () => api.settings.get("use_anaf_test_env") as Promise<string | null>,
};

export const formVersionsQuery = {
  queryKey: ["system", "formVersions"],
  queryFn: async (): Promise<string[]> => {
    try {
      // {status, forms}: only a catalogue that was read ("ok") names stale forms.
      const answer: any = await asPoll(() => api.system.checkFormVersions());
      const forms = Array.isArray(answer?.forms) ? answer.forms : [];
      return forms.map((f: any) => String(f?.form ?? f));
    } catch {
      return [];
    }
  },
  staleTime: 60 * 60_000,
};

/**
 * Sends the layout's reads for the company it opens on: the quick ones together, in `group`,
 * the request of other quick reads sent with them; the forms catalogue in a request of its
 * own, as it is asked of the release server over the network and a request of several calls
 * waits for its slowest.
 */
export function prefetchLayout(qc: QueryClient, companyId: string, group?: string): void {
  const send = (q: object) => void qc.prefetchQuery(q as Parameters<QueryClient["prefetchQuery"]>[0]);
  together(() => {
    for (const q of [unreadQuery, anafAuthQuery(companyId), anafTestEnvQuery]) send(q);
  }, group);
  together(() => send(formVersionsQuery));
}
