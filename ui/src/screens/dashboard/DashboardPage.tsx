// The overview of the active company for a chosen month: warning banners, key figures
// from the ledger and the ageing report, the six-month trend, the latest notifications
// and invoices. A figure whose command the back end does not have yet says so.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { MONTH_NAMES, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { companiesQuery } from "../../lib/queryClient";
import { vatPeriodOf } from "../../lib/vatPeriod";
import {
  isMissingCommand,
  longDate,
  previousMonth,
  runway,
  turnoverChange,
  vatPosition,
  availableCash,
} from "./dashboard";
import { CashBars, Buckets, Figure, lei } from "./Figures";
import { CeilingBanners } from "./CeilingBanners";
import { MonthButton } from "./MonthButton";
import { Notices } from "./Notices";
import { dashboardReads, eurRonOf, monthIn, namedPartners } from "./queries";
import { RecentInvoices } from "./RecentInvoices";
import { Trend } from "./Trend";
import "./dashboard.css";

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
  // In the start-up's order: a month not read yet is asked for the same way.
  const companies = useQuery(companiesQuery);
  const company = companies.data?.find((c) => c.id === companyId) ?? companies.data?.[0];
  const reads = dashboardReads(companyId, selected, vatPeriodOf(company));
  const { month, year, six } = reads;
  const rate = useQuery(reads.rate);
  const invoices = useQuery(reads.invoices);
  const receivable = useQuery(reads.receivable);
  const intrastat = useQuery(reads.intrastat);
  const pnl = useQuery(reads.pnl);
  const pnlPrevious = useQuery(reads.pnlPrevious);
  const series = useQuery(reads.series);
  const trend = six.map((m) => monthIn(series.data, m));
  const vatReturn = useQuery(reads.vatReturn);
  const payable = useQuery(reads.payable);
  const lastRejected = useQuery(reads.lastRejected);
  const vatCeiling = useQuery(reads.vatCeiling);
  const eurRon = eurRonOf(rate.data);
  const regime = useQuery({ ...reads.regime(eurRon), enabled: !rate.isPending });
  const balance = useQuery(reads.balance);
  const cashSeries = useQuery(reads.cashSeries);
  const notices = useQuery(reads.notices);
  const named = namedPartners(invoices.data?.items);
  const contacts = useQuery({ ...reads.contacts(named), enabled: named.length > 0 });

  const refresh = async () => {
    await qc.refetchQueries({ type: "active" });
    toast.success(t("dashboard.refreshed"));
  };

  const headLine = [longDate(selected, i18n.language), company?.legalName].filter(Boolean).join(" · ");
  const rejected = lastRejected.data?.items[0];
  const expenses = trend.map((p) => toNumber(p?.totalExpense));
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
        eurRate={regime.data?.eurRate ?? null}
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
          <CashBars
            values={six.map((m) => {
              const b = monthIn(cashSeries.data, m);
              return b ? toNumber(availableCash(b.rows)) : 0;
            })}
          />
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
      <Trend months={six} selected={month} series={trend} missing={isMissingCommand(series.error)} current={pnl.data} />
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
