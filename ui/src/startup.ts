// What the first screen needs, asked for as soon as the page's code runs rather than screen by
// screen as each is drawn: the session, then the companies and, for the overview a start opens
// on, its reads and the layout's, sent before drawing the layout holds up the browser's calls.
import type { QueryClient } from "@tanstack/react-query";
import { companiesQuery, sessionQuery } from "./lib/queryClient";
import { startsOnOverview } from "./router";
import { prefetchDashboard, QUICK_READS } from "./screens/dashboard/queries";
import { companyToActivate } from "./screens/layout/nav";
import { prefetchLayout } from "./screens/layout/queries";
import { useAppState } from "./state/appState";

/** Settles once the session is known and, for a start on the overview, its reads are in. */
export async function openSession(qc: QueryClient): Promise<void> {
  const status = await qc.fetchQuery(sessionQuery);
  if (!status.authenticated || !startsOnOverview()) return;
  const companies = await qc.fetchQuery(companiesQuery);
  const ids = companies.map((c) => c.id);
  // The company the layout makes active at sign-in, by the same rule.
  const active = useAppState.getState().activeCompanyId;
  const chosen = companyToActivate(ids, active, status.lastCompanyId, true) ?? active;
  if (!chosen || !ids.includes(chosen)) return;
  // Chosen before the layout's first drawing, which then shows the overview at once rather
  // than a screen without a company redrawn when the layout makes the same choice.
  if (chosen !== active) useAppState.getState().setActiveCompany(chosen);
  const overview = prefetchDashboard(qc, chosen);
  prefetchLayout(qc, chosen, QUICK_READS);
  await overview;
}
