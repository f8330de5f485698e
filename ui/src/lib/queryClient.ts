import { QueryClient } from "@tanstack/react-query";

export function makeQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { staleTime: 30_000, gcTime: 5 * 60_000, retry: 1, refetchOnWindowFocus: false },
      mutations: { retry: false },
    },
  });
}

export const keys = {
  auth: ["auth", "status"] as const,
  companies: ["companies"] as const,
  company: (id: string) => ["companies", id] as const,
  unread: ["notifications", "unread"] as const,
  notifications: ["notifications", "list"] as const,
  anafAuth: (companyId: string) => ["anaf", "auth", companyId] as const,
  setting: (key: string) => ["settings", key] as const,
  users: ["users"] as const,
  /** The full list of a company; with a search text, that search (invalidated with the list). */
  products: (companyId: string, query = "") => (query ? ["products", companyId, query] : ["products", companyId]),
  productGroups: (companyId: string) => ["productGroups", companyId] as const,
};
