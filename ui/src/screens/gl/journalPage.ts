// A page of the journal register as the ledger screen reads it, shared with the route that
// opens the screen: the first page is asked for at the click, while the screen's own code
// still loads, and the screen finds it under the same key.
import { api } from "../../api";
import type { JournalRegisterPage } from "./ledger";
import { JOURNAL_PAGE } from "./manualNotes";

/** The read of one page of the register, `search` empty for the whole period. */
export function journalPageQuery(companyId: string, from: string, to: string, search: string, page: number) {
  return {
    queryKey: ["gl", "journal", companyId, from, to, search, page] as const,
    queryFn: () =>
      api.gl.journalRegisterPage(
        companyId,
        from,
        to,
        (page - 1) * JOURNAL_PAGE,
        JOURNAL_PAGE,
        search || undefined,
      ) as Promise<JournalRegisterPage>,
  };
}
