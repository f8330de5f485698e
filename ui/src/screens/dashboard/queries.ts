// The overview's reads, shared by the screen and by the start-up, which sends them while the
// screen's code is still loading. The slow ones are sent first, each on its own, and the quick
// ones together: the browser sends only a few requests at a time, and each request and each
// answer drawn on its own costs the page's start time on a busy machine.
import { type QueryClient, queryOptions } from "@tanstack/react-query";
import { api, together } from "../../api";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { type VatPeriod, vatPeriodOf, vatRange } from "../../lib/vatPeriod";
import { rateFromAnswer, type TaxRegimeStatus, type VatRegistrationStatus } from "../companies/ceilings";
import type { Aging, Intrastat, InvoiceItem, Notice, Pnl } from "./answers";
import { type BalanceRow, lastSixMonths, monthOf, previousMonth } from "./dashboard";

/** The group of the quick reads the start sends together, the layout's among them. */
export const QUICK_READS = "quick";

/** The group of the three heavy reads, answered together once the slowest is in. */
const HEAVY_READS = "heavy";

/** How many of the latest invoices the dashboard lists. */
export const RECENT_INVOICES = 10;

const FIVE_MINUTES = 5 * 60_000;
const ledger = { staleTime: FIVE_MINUTES, retry: false } as const;

const rangeOf = (month: string) => {
  const [y, m] = month.split("-").map(Number);
  return monthOf(new Date(y, m - 1, 1));
};

/** The latest invoices, with the names of the partners they name. */
export interface RecentPage {
  items: InvoiceItem[];
  partners: { id: string; legalName: string }[] | null;
}

export interface MonthBalances {
  months: ({ month: string } & { rows: BalanceRow[] })[];
}
export interface MonthPnls {
  months: ({ month: string } & Pnl)[];
}

/** A month (YYYY-MM) of an answer of several months, none when it was not read. */
export function monthIn<T extends { month: string }>(
  answer: { months: T[] } | undefined,
  month: string,
): T | undefined {
  return answer?.months.find((m) => m.month === month);
}

/**
 * Whether the ceilings are to be read again once the bank's EUR rate is in: they were read
 * beside it, and without a rate kept, which the rate's read has just kept.
 */
export function regimeLacksRate(rate: number | null | undefined, regime: TaxRegimeStatus | undefined): boolean {
  return typeof rate === "number" && regime !== undefined && !regime.eurRate;
}

/**
 * The reads of the overview of a company for the month of `selected`; its VAT position is
 * that of the company's VAT period holding the month.
 */
export function dashboardReads(companyId: string, selected: Date, vatPeriod: VatPeriod = "monthly") {
  const { month, to } = monthOf(selected);
  const vat = vatRange(vatPeriod, selected.getFullYear(), selected.getMonth() + 1);
  const year = new Date().getFullYear();
  const six = lastSixMonths(monthOf(new Date()).month);
  // The totals alone: the figures name no partner.
  const aging = (direction: "RECEIVABLE" | "PAYABLE") =>
    queryOptions({
      queryKey: ["aging", companyId, direction, to, "totals"],
      queryFn: () => api.reports.agingTotals(companyId, direction, to) as Promise<Aging>,
      ...ledger,
    });
  // The accounts of the months from `first` to `last` in one read: the trend's six months, and
  // the month's result and the one before taken from it when they are among them.
  const pnlsOf = (first: string, last: string) => {
    const r = { from: rangeOf(first).from, to: rangeOf(last).to };
    return queryOptions({
      queryKey: ["gl", "pnl", companyId, r.from, r.to, "byMonth"],
      queryFn: () => api.gl.profitAndLossByMonth(companyId, r.from, r.to) as Promise<MonthPnls>,
      ...ledger,
    });
  };
  const trend = pnlsOf(six[0], six[5]);
  const pnlOf = (m: string) =>
    queryOptions({ ...(six.includes(m) ? trend : pnlsOf(m, m)), select: (a: MonthPnls) => monthIn(a, m) });
  // The balances of the months from `first` to `last` in one read; the cash figure and its
  // bars take their months from the read of the six months, a month outside them has its own.
  const balancesOf = (first: string, last: string) => {
    const r = { from: rangeOf(first).from, to: rangeOf(last).to };
    return queryOptions({
      queryKey: ["gl", "balance", companyId, r.from, r.to, "byMonth"],
      queryFn: () => api.gl.trialBalanceByMonth(companyId, r.from, r.to) as Promise<MonthBalances>,
      ...ledger,
    });
  };
  const cashMonths = balancesOf(six[0], six[5]);
  const monthRead = six.includes(month) ? cashMonths : balancesOf(month, month);
  return {
    month,
    year,
    six,
    receivable: aging("RECEIVABLE"),
    intrastat: queryOptions({
      queryKey: ["dashboard", "intrastat", companyId],
      queryFn: () =>
        api.declarations.intrastatStatus(companyId, new Date().toISOString().slice(0, 10)) as Promise<Intrastat>,
      retry: false,
    }),
    rate: queryOptions({
      queryKey: keys.eurRate(year - 1),
      queryFn: () => api.bnr.fetchRate("EUR", `${year - 1}-12-31`).then(rateFromAnswer, () => null),
      staleTime: 60 * 60_000,
    }),
    // Only what is shown: the latest invoices and the latest rejected one, not the year's
    // invoices, which on a large year held up every screen opened while they arrived.
    // Their partners' names come with them, rather than in a read sent once they are in.
    invoices: queryOptions({
      queryKey: ["invoices", companyId, "dashboard"],
      queryFn: () =>
        api.invoices.list({
          companyId,
          page: { offset: 0, limit: RECENT_INVOICES, count: false, names: true },
        }) as Promise<RecentPage>,
    }),
    pnl: pnlOf(month),
    pnlPrevious: pnlOf(previousMonth(month)),
    series: trend,
    vatReturn: queryOptions({
      queryKey: ["declarations", "d300", companyId, vat.from, vat.to],
      queryFn: () =>
        api.declarations.compute(companyId, vat.from, vat.to) as Promise<{
          rows?: { name: string; value: number }[] | null;
        }>,
      ...ledger,
    }),
    payable: aging("PAYABLE"),
    lastRejected: queryOptions({
      queryKey: ["invoices", companyId, "dashboard", "rejected"],
      queryFn: () =>
        api.invoices.list({ companyId, statuses: ["REJECTED"], page: { offset: 0, limit: 1 } }) as Promise<{
          items: InvoiceItem[];
        }>,
    }),
    vatCeiling: queryOptions({
      queryKey: keys.vatCeiling(companyId, year),
      queryFn: () => api.companies.vatRegistrationStatus(companyId, year) as Promise<VatRegistrationStatus>,
    }),
    // The ceilings take the rate the program keeps, as on the companies' screen; the read
    // above keeps the bank's, and they are read again if they were read without one.
    regime: queryOptions({
      queryKey: keys.ceilings(companyId, year),
      queryFn: () => api.companies.taxRegimeStatus(companyId, year) as Promise<TaxRegimeStatus>,
    }),
    balance: queryOptions({ ...monthRead, select: (a: MonthBalances) => monthIn(a, month) }),
    cashSeries: cashMonths,
    notices: queryOptions({
      queryKey: keys.notifications,
      queryFn: () => api.notifications.list() as Promise<Notice[]>,
    }),
  };
}

/**
 * Sends the overview's reads of the month of `selected` (this month by default): the three
 * heavy ones (the two ageings and the VAT position) first, in one request with the ceilings
 * (the screen is whole only once the slowest is in, and each answer drawn on its own costs
 * the page's time); the EUR rate on its own, as it may have to come from the BNR over the
 * network and a request of several calls waits for its slowest; then the quick ones
 * together, answered in one go. No read waits for another's answer. Reads already answered
 * or on their way are not sent again. Settles once every read is in, answered or refused.
 */
export function prefetchDashboard(qc: QueryClient, companyId: string, selected = new Date()): Promise<void> {
  const company = qc.getQueryData<Company[]>(keys.companies)?.find((c) => c.id === companyId);
  const r = dashboardReads(companyId, selected, vatPeriodOf(company));
  const sent: Promise<void>[] = [];
  const send = (o: { queryKey: readonly unknown[] }) => void sent.push(qc.prefetchQuery(o));
  together(() => {
    send(r.receivable);
    send(r.vatReturn);
    send(r.payable);
    send(r.regime);
  }, HEAVY_READS);
  // In a group of its own, so it leaves after the heavy ones, alone.
  together(() => send(r.rate));
  together(() => {
    send(r.invoices);
    send(r.intrastat);
    for (const q of [r.pnl, r.pnlPrevious, r.series, r.lastRejected, r.vatCeiling]) send(q);
    send(r.cashSeries);
    send(r.notices);
  }, QUICK_READS);
  return Promise.all(sent).then(() => undefined);
}
