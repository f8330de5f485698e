// The overview of the active company for a chosen month: warning banners, key figures
// from the ledger and the ageing report, the six-month trend, the latest notifications
// and invoices. A figure whose command the back end does not have yet says so.
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { MONTH_NAMES, toNumber } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import {
  fallbackEurRate,
  rateFromAnswer,
  type TaxRegimeStatus,
  type VatRegistrationStatus,
} from "../companies/ceilings";
import {
  type BalanceRow,
  isMissingCommand,
  lastSixMonths,
  monthOf,
  previousMonth,
  runway,
  turnoverChange,
  vatPosition,
  availableCash,
} from "./dashboard";
import { CashBars, Buckets, Figure, type Aging, lei } from "./Figures";
import { CeilingBanners, type Intrastat } from "./CeilingBanners";
import { MonthButton } from "./MonthButton";
import { type Notice, Notices } from "./Notices";
import { type InvoiceItem, RECENT_INVOICES, RecentInvoices } from "./RecentInvoices";
import { type Pnl, Trend } from "./Trend";
import "./dashboard.css";

const FIVE_MINUTES = 5 * 60_000;

const rangeOf = (month: string) => {
  const [y, m] = month.split("-").map(Number);
  return monthOf(new Date(y, m - 1, 1));
};

export function DashboardPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="dashboard">
        <PageHead title={t("dashboard.title")} />
        <p>
          <b>{t("dashboard.noCompany")}</b>
        </p>
        <p className="muted">{t("dashboard.noCompanyHint")}</p>
      </div>
    );
  }
  return <Dashboard companyId={companyId} />;
}

function Dashboard({ companyId }: { companyId: string }) {
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [selected, setSelected] = useState(() => new Date());
  const { month, from, to } = monthOf(selected);
  const year = new Date().getFullYear();
  const six = lastSixMonths(monthOf(new Date()).month);

  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const company = companies.data?.find((c) => c.id === companyId) ?? companies.data?.[0];
  // Only what is shown: the latest invoices and the latest rejected one, not the year's
  // invoices, which on a large year held up every screen opened while they arrived.
  const invoices = useQuery<{ items: InvoiceItem[] }>({
    queryKey: ["invoices", companyId, "dashboard"],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: RECENT_INVOICES } }),
  });
  const lastRejected = useQuery<{ items: InvoiceItem[] }>({
    queryKey: ["invoices", companyId, "dashboard", "rejected"],
    queryFn: () => api.invoices.list({ companyId, statuses: ["REJECTED"], page: { offset: 0, limit: 1 } }),
  });
  const notices = useQuery<Notice[]>({ queryKey: keys.notifications, queryFn: () => api.notifications.list() });
  // Only the partners the latest invoices name, not every contact of the company.
  const named = [...new Set((invoices.data?.items ?? []).flatMap((i) => (i.contactId ? [i.contactId] : [])))];
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "dashboard", named],
    queryFn: () => api.contacts.list({ companyId, ids: named }) as Promise<{ id: string; legalName: string }[]>,
    enabled: named.length > 0,
  });
  const rate = useQuery({
    queryKey: keys.eurRate(year - 1),
    queryFn: () => api.bnr.fetchRate("EUR", `${year - 1}-12-31`).then(rateFromAnswer, () => null),
    staleTime: 60 * 60_000,
  });
  const eurRon = rate.data ?? fallbackEurRate(year);
  const regime = useQuery<TaxRegimeStatus>({
    queryKey: keys.ceilings(companyId, year, eurRon),
    queryFn: () => api.companies.taxRegimeStatus(companyId, year, eurRon),
    enabled: !rate.isPending,
  });
  const vatCeiling = useQuery<VatRegistrationStatus>({
    queryKey: keys.vatCeiling(companyId, year),
    queryFn: () => api.companies.vatRegistrationStatus(companyId, year),
  });
  const intrastat = useQuery<Intrastat>({
    queryKey: ["dashboard", "intrastat", companyId],
    queryFn: () => api.declarations.intrastatStatus(companyId, new Date().toISOString().slice(0, 10)),
    retry: false,
  });
  const ledger = { staleTime: FIVE_MINUTES, retry: false } as const;
  // The totals alone: the figures name no partner.
  const aging = (direction: "RECEIVABLE" | "PAYABLE") => ({
    queryKey: ["aging", companyId, direction, to, "totals"],
    queryFn: () => api.reports.agingTotals(companyId, direction, to),
    ...ledger,
  });
  const receivable = useQuery<Aging>(aging("RECEIVABLE"));
  const payable = useQuery<Aging>(aging("PAYABLE"));
  const balance = useQuery<{ rows: BalanceRow[] }>({
    queryKey: ["gl", "balance", companyId, from, to],
    queryFn: () => api.gl.trialBalance(companyId, from, to),
    ...ledger,
  });
  const vatReturn = useQuery<{ rows?: { name: string; value: number }[] | null }>({
    queryKey: ["declarations", "d300", companyId, from, to],
    queryFn: () =>
      api.declarations.compute(companyId, from, to) as Promise<{ rows?: { name: string; value: number }[] | null }>,
    ...ledger,
  });
  const pnlOf = (m: string) => {
    const r = rangeOf(m);
    return {
      queryKey: ["gl", "pnl", companyId, r.from, r.to],
      queryFn: () => api.gl.profitAndLoss(companyId, r.from, r.to) as Promise<Pnl>,
      ...ledger,
    };
  };
  const pnl = useQuery<Pnl>(pnlOf(month));
  const pnlPrevious = useQuery<Pnl>(pnlOf(previousMonth(month)));
  const series = useQueries({ queries: six.map(pnlOf) });
  const cashSeries = useQueries({
    queries: six.map((m) => {
      const r = rangeOf(m);
      return {
        queryKey: ["gl", "balance", companyId, r.from, r.to],
        queryFn: () => api.gl.trialBalance(companyId, r.from, r.to) as Promise<{ rows: BalanceRow[] }>,
        ...ledger,
      };
    }),
  });

  const refresh = async () => {
    await qc.refetchQueries({ type: "active" });
    toast.success(t("dashboard.refreshed"));
  };

  const locale = i18n.language === "en" ? "en-GB" : "ro-RO";
  const longDate = new Intl.DateTimeFormat(locale, {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  }).format(selected);
  const headLine = [longDate.charAt(0).toUpperCase() + longDate.slice(1), company?.legalName]
    .filter(Boolean)
    .join(" · ");
  const rejected = lastRejected.data?.items[0];
  const expenses = series.map((q) => toNumber((q.data as Pnl | undefined)?.totalExpense));
  const cashNow = balance.data ? toNumber(availableCash(balance.data.rows)) : null;
  const months = i18n.language === "en" ? null : MONTH_NAMES;

  return (
    <div className="page dashboard" data-testid="dashboard">
      {invoices.error ? (
        <QueryErrorBanner
          error={invoices.error}
          label={t("dashboard.invoicesLabel")}
          onRetry={() => void invoices.refetch()}
        />
      ) : null}
      {rejected ? (
        <div className="banner danger" data-testid="banner-rejected">
          <b>{t("dashboard.rejected.title")}</b> {t("dashboard.rejected.invoice")} <b>{rejected.fullNumber}</b>{" "}
          {t("dashboard.rejected.by")}
          {rejected.rejectionReason ? (
            <>
              : <i>{rejected.rejectionReason}</i>
            </>
          ) : null}
          .{" "}
          <button
            className="btn small"
            onClick={() => void navigate({ to: "/invoices/$id", params: { id: rejected.id } })}
          >
            {t("dashboard.rejected.open")}
          </button>
        </div>
      ) : null}
      <CeilingBanners
        regime={regime.data}
        vat={vatCeiling.data}
        intrastat={intrastat.data}
        year={year}
        eurRon={eurRon}
      />
      <PageHead
        title={t("dashboard.title")}
        line={headLine}
        actions={
          <>
            <MonthButton selected={selected} onSelect={setSelected} />
            <button className="btn" onClick={() => void refresh()}>
              {t("dashboard.refresh")}
            </button>
            <button className="btn primary" onClick={() => void navigate({ to: "/invoices/new" })}>
              {t("dashboard.newInvoice")}
            </button>
          </>
        }
      />
      <div className="dash-figures">
        <Figure id="cash" label={t("dashboard.cash.label")} query={balance} value={cashNow}>
          <CashBars values={cashSeries.map((q) => (q.data ? toNumber(availableCash(q.data.rows)) : 0))} />
          <span className="muted">
            {(() => {
              const r = runway(cashNow, expenses);
              return r === null
                ? t("dashboard.cash.noRunway")
                : t("dashboard.cash.runway", { months: r.toFixed(1).replace(".", ",") });
            })()}
          </span>
        </Figure>
        <Figure
          id="receivables"
          label={t("dashboard.receivables.label")}
          query={receivable}
          value={receivable.data ? toNumber(receivable.data.totals.totalOutstanding) : null}
        >
          {receivable.data ? (
            <>
              <Buckets totals={receivable.data.totals} />
              <span className="muted">
                {(() => {
                  const x = receivable.data.totals;
                  const late = toNumber(x.d3160) + toNumber(x.d6190) + toNumber(x.over90);
                  return late > 0
                    ? t("dashboard.receivables.late", { amount: lei(late) })
                    : t("dashboard.receivables.onTime");
                })()}
              </span>
            </>
          ) : null}
        </Figure>
        <Figure
          id="payables"
          label={t("dashboard.payables.label")}
          query={payable}
          value={payable.data ? toNumber(payable.data.totals.totalOutstanding) : null}
        >
          {payable.data ? (
            <>
              <Buckets totals={payable.data.totals} />
              <span className="muted">
                {(() => {
                  const x = payable.data.totals;
                  const soon = toNumber(x.current) + toNumber(x.d130);
                  return soon > 0 ? t("dashboard.payables.soon", { amount: lei(soon) }) : t("dashboard.payables.none");
                })()}
              </span>
            </>
          ) : null}
        </Figure>
        {(() => {
          const p = vatReturn.data ? vatPosition(vatReturn.data.rows) : null;
          return (
            <Figure id="vat" label={t("dashboard.vat.label")} query={vatReturn} value={p ? Math.abs(p.net) : null}>
              {p ? (
                <>
                  <span data-vat-kind={p.kind}>{t(`dashboard.vat.${p.kind}`)}</span>
                  <span className="muted">
                    {t("dashboard.vat.detail", {
                      col: lei(p.collected),
                      ded: lei(p.deductible),
                    })}
                  </span>
                </>
              ) : null}
            </Figure>
          );
        })()}
        <Figure
          id="result"
          label={t("dashboard.result.label")}
          query={pnl}
          value={pnl.data ? Math.abs(toNumber(pnl.data.netResult)) : null}
        >
          {pnl.data ? (
            <>
              <span>
                {toNumber(pnl.data.netResult) < 0 ? t("dashboard.result.loss") : t("dashboard.result.profit")}
                {toNumber(pnl.data.totalRevenue) > 0
                  ? ` · ${Math.round((toNumber(pnl.data.netResult) / toNumber(pnl.data.totalRevenue)) * 100)}% ${t("dashboard.result.margin")}`
                  : ""}
              </span>
              <span className="muted">
                {t("dashboard.result.gross", { amount: lei(toNumber(pnl.data.grossResult)) })}
              </span>
            </>
          ) : null}
        </Figure>
        <Figure
          id="turnover"
          label={t("dashboard.turnover.label")}
          query={pnl}
          value={pnl.data ? toNumber(pnl.data.cifraAfaceri) : null}
        >
          {pnl.data ? (
            <span className="muted">
              {(() => {
                const c = turnoverChange(toNumber(pnl.data.cifraAfaceri), toNumber(pnlPrevious.data?.cifraAfaceri));
                if (c === null) return t("dashboard.turnover.noPrevious");
                const prev = Number(previousMonth(month).slice(5, 7)) - 1;
                const name = months
                  ? months[prev].toLowerCase()
                  : new Intl.DateTimeFormat("en-GB", { month: "long" }).format(new Date(2000, prev, 1));
                return `${c >= 0 ? "↑" : "↓"} ${Math.abs(c)}% ${t("dashboard.turnover.versus", { month: name })}`;
              })()}
            </span>
          ) : null}
        </Figure>
      </div>
      <Trend
        months={six}
        selected={month}
        series={series.map((q) => q.data as Pnl | undefined)}
        missing={series.some((q) => isMissingCommand(q.error))}
        current={pnl.data}
      />
      <div className="dash-lower">
        <Notices items={notices.data ?? []} />
        <RecentInvoices
          items={invoices.data?.items ?? []}
          names={new Map((contacts.data ?? []).map((c) => [c.id, c.legalName]))}
        />
      </div>
    </div>
  );
}
