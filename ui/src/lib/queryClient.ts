import { notifyManager, QueryClient, queryOptions } from "@tanstack/react-query";
import { api } from "../api";
import type { AuthStatus } from "../state/session";
import type { Company } from "./types";

/**
 * Runs the callbacks scheduled in one run of the page's code together in one later task, in
 * the order they came. The answers of one request settle their queries one after the other;
 * each told its screens in a task of its own, and each drew the screen again on its own.
 */
export function coalesced(): (callback: () => void) => void {
  let waiting: (() => void)[] = [];
  return (callback) => {
    if (waiting.push(callback) > 1) return;
    setTimeout(() => {
      const run = waiting;
      waiting = [];
      for (const f of run) {
        try {
          f();
        } catch (e) {
          // One screen's failure leaves the others told, and is reported as before.
          setTimeout(() => {
            throw e;
          }, 0);
        }
      }
    }, 0);
  };
}

notifyManager.setScheduler(coalesced());

/**
 * A client whose invalidation after a change also reaches a first read still on its way. Left
 * to itself, an invalidation waits on that read, which may have been answered before the
 * change: its screen would keep the state before it. Such a query is read once more, after
 * that read, and the invalidation's promise waits for it too.
 */
export class ChangeAwareQueryClient extends QueryClient {
  override invalidateQueries(...args: Parameters<QueryClient["invalidateQueries"]>): Promise<void> {
    const [filters, options] = args;
    const first =
      filters?.refetchType === "none"
        ? []
        : this.getQueryCache()
            .findAll(filters)
            .filter((q) => q.state.data === undefined && q.state.fetchStatus === "fetching");
    const done = super.invalidateQueries(filters, options);
    if (first.length === 0) return done;
    const again = first.map((q) =>
      // Without a read of its own, fetch hands back the one on its way.
      q
        .fetch()
        .catch(() => undefined)
        .then(() => super.invalidateQueries({ ...filters, queryKey: q.queryKey, exact: true }, options)),
    );
    return Promise.all([done, ...again]).then(() => undefined);
  }
}

export function makeQueryClient(): QueryClient {
  return new ChangeAwareQueryClient({
    defaultOptions: {
      queries: { staleTime: 30_000, gcTime: 5 * 60_000, retry: 1, refetchOnWindowFocus: false },
      mutations: { retry: false },
    },
  });
}

/**
 * Reads the answers under `queryKey` again after a change the screen made, dropping a first
 * read still on its way: that read may have been answered before the change, and the screen
 * then never shows the state before it, even for a moment.
 */
export async function readAfterChange(qc: QueryClient, queryKey: readonly unknown[]): Promise<void> {
  await qc.cancelQueries({ queryKey });
  await qc.invalidateQueries({ queryKey });
}

/**
 * Reads every answer the screen shows again, now. A read still on its way is dropped rather
 * than waited on: it was sent before, and may have been answered before a change made since.
 */
export async function readShownAgain(qc: QueryClient): Promise<void> {
  await qc.cancelQueries({ type: "active" });
  await qc.refetchQueries({ type: "active" });
}

/**
 * At sign-out or a session's end: every answer read for the user goes, so whoever signs in
 * next on this page never sees it while their own is read. The session status stays, to be
 * read again.
 */
export function forgetSignedInAnswers(qc: QueryClient): void {
  qc.removeQueries({ predicate: (q) => q.queryKey[0] !== "auth" || q.queryKey[1] !== "status" });
}

export const keys = {
  auth: ["auth", "status"] as const,
  companies: ["companies"] as const,
  company: (id: string) => ["companies", id] as const,
  ceilings: (companyId: string, year: number) => ["ceilings", "regime", companyId, year] as const,
  vatCeiling: (companyId: string, year: number) => ["ceilings", "vat", companyId, year] as const,
  eurRate: (year: number) => ["bnr", "EUR", year] as const,
  unread: ["notifications", "unread"] as const,
  notifications: ["notifications", "list"] as const,
  anafAuth: (companyId: string) => ["anaf", "auth", companyId] as const,
  setting: (key: string) => ["settings", key] as const,
  users: ["users"] as const,
  contacts: ["contacts"] as const,
  contactList: (companyId: string, query: string) => ["contacts", companyId, query] as const,
  accounts: ["accounts"] as const,
  accountList: (companyId: string) => ["accounts", companyId] as const,
  vatRates: ["vat-rates"] as const,
  vatRateList: (activeOnly: boolean) => ["vat-rates", activeOnly ? "active" : "all"] as const,
  /** The full list of a company; with a search text, that search (invalidated with the list). */
  products: (companyId: string, query = "") => (query ? ["products", companyId, query] : ["products", companyId]),
  productGroups: (companyId: string) => ["productGroups", companyId] as const,
};

/** The session check, read once at start and again after a sign-in. */
export const sessionQuery = queryOptions({
  queryKey: keys.auth,
  queryFn: () => api.auth.status() as Promise<AuthStatus>,
  staleTime: 5 * 60_000,
  retry: false,
});

export const companiesQuery = queryOptions({
  queryKey: keys.companies,
  queryFn: () => api.companies.list() as Promise<Company[]>,
});
