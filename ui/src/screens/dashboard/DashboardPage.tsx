// The overview of the active company for a chosen month: warning banners, key figures
// from the ledger and the ageing report, the six-month trend, the latest notifications
// and invoices. A figure whose command the back end does not have yet says so.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { MONTH_NAMES, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { companiesQuery, readShownAgain } from "../../lib/queryClient";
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
import { dashboardReads, monthIn, prefetchDashboard, regimeLacksRate } from "./queries";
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
  const companies = useQuery(companiesQuery);
  const company = companies.data?.find((c) => c.id === companyId) ?? companies.data?.[0];
  const period = vatPeriodOf(company);
  // The reads of a month are sent slowest first, as at start-up, before its parts ask for
  // them (each part asks for its own reads, so an answer redraws only the part showing it).
  const [selected, setSelected] = useState(() => {
    const today = new Date();
    void prefetchDashboard(qc, companyId, today);
    return today;
  });
  const select = (d: Date) => {
    void prefetchDashboard(qc, companyId, d);
    setSelected(d);
  };
  const reads = dashboardReads(companyId, selected, period);

  const refresh = async () => {
    await readShownAgain(qc);
    toast.success(t("dashboard.refreshed"));
  };

  const headLine = [longDate(selected, i18n.language), company?.legalName].filter(Boolean).join(" · ");

  return (
    <div className="page dashboard" data-testid="dashboard">
      <Banners reads={reads} />
      <PageHead
        title={t("dashboard.title")}
        line={headLine}
        actions={
          <>
            <MonthButton selected={selected} onSelect={select} />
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
        <CashFigure reads={reads} />
        <AgingFigure reads={reads} direction="receivables" />
        <AgingFigure reads={reads} direction="payables" />
        <VatFigure reads={reads} />
        <ResultFigure reads={reads} />
        <TurnoverFigure reads={reads} />
      </div>
      <TrendPart reads={reads} />
      <div className="dash-lower">
        <NoticesPart reads={reads} />
        <InvoicesPart reads={reads} />
      </div>
    </div>
  );
}

type Reads = ReturnType<typeof dashboardReads>;

function Banners({ reads }: { reads: Reads }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const rate = useQuery(reads.rate);
  const invoices = useQuery(reads.invoices);
  const intrastat = useQuery(reads.intrastat);
  const lastRejected = useQuery(reads.lastRejected);
  const vatCeiling = useQuery(reads.vatCeiling);
  const regime = useQuery(reads.regime);
  const qc = useQueryClient();
  // The rate's read keeps the rate it reads: ceilings read beside it without one are read once
  // more, with it.
  const askedAgain = useRef(false);
  useEffect(() => {
    if (askedAgain.current || !regimeLacksRate(rate.data, regime.data)) return;
    askedAgain.current = true;
    void qc.invalidateQueries({ queryKey: reads.regime.queryKey });
  }, [qc, rate.data, regime.data, reads.regime.queryKey]);
  const rejected = lastRejected.data?.items[0];
  return (
    <>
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
        year={reads.year}
        eurRate={regime.data?.eurRate ?? null}
      />
    </>
  );
}

/** The six months' results, which the cash runway and the trend both read. */
function useTrend(reads: Reads) {
  const series = useQuery(reads.series);
  return { series, trend: reads.six.map((m) => monthIn(series.data, m)) };
}

function CashFigure({ reads }: { reads: Reads }) {
  const { t } = useTranslation();
  const balance = useQuery(reads.balance);
  const cashSeries = useQuery(reads.cashSeries);
  const { trend } = useTrend(reads);
  const expenses = trend.map((p) => toNumber(p?.totalExpense));
  const cashNow = balance.data ? toNumber(availableCash(balance.data.rows)) : null;
  const r = runway(cashNow, expenses);
  return (
    <Figure id="cash" label={t("dashboard.cash.label")} query={balance} value={cashNow}>
      <CashBars
        values={reads.six.map((m) => {
          const b = monthIn(cashSeries.data, m);
          return b ? toNumber(availableCash(b.rows)) : 0;
        })}
      />
      <span className="muted">
        {r === null
          ? t("dashboard.cash.noRunway")
          : t("dashboard.cash.runway", { months: r.toFixed(1).replace(".", ",") })}
      </span>
    </Figure>
  );
}

function AgingFigure({ reads, direction }: { reads: Reads; direction: "receivables" | "payables" }) {
  const { t } = useTranslation();
  const aging = useQuery(direction === "receivables" ? reads.receivable : reads.payable);
  const x = aging.data?.totals;
  const note = () => {
    if (!x) return null;
    if (direction === "receivables") {
      const late = toNumber(x.d3160) + toNumber(x.d6190) + toNumber(x.over90);
      return late > 0 ? t("dashboard.receivables.late", { amount: lei(late) }) : t("dashboard.receivables.onTime");
    }
    const soon = toNumber(x.current) + toNumber(x.d130);
    return soon > 0 ? t("dashboard.payables.soon", { amount: lei(soon) }) : t("dashboard.payables.none");
  };
  return (
    <Figure
      id={direction}
      label={t(`dashboard.${direction}.label`)}
      query={aging}
      value={x ? toNumber(x.totalOutstanding) : null}
    >
      {x ? (
        <>
          <Buckets totals={x} />
          <span className="muted">{note()}</span>
        </>
      ) : null}
    </Figure>
  );
}

function VatFigure({ reads }: { reads: Reads }) {
  const { t } = useTranslation();
  const vatReturn = useQuery(reads.vatReturn);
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
}

function ResultFigure({ reads }: { reads: Reads }) {
  const { t } = useTranslation();
  const pnl = useQuery(reads.pnl);
  return (
    <Figure
      id="result"
      label={t("dashboard.result.label")}
      query={pnl}
      // A loss keeps its minus beside the word that names it.
      value={pnl.data ? toNumber(pnl.data.netResult) : null}
    >
      {pnl.data ? (
        <>
          <span>
            {toNumber(pnl.data.netResult) < 0 ? t("dashboard.result.loss") : t("dashboard.result.profit")}
            {toNumber(pnl.data.totalRevenue) > 0
              ? ` · ${Math.round((toNumber(pnl.data.netResult) / toNumber(pnl.data.totalRevenue)) * 100)}% ${t("dashboard.result.margin")}`
              : ""}
          </span>
          <span className="muted">{t("dashboard.result.gross", { amount: lei(toNumber(pnl.data.grossResult)) })}</span>
        </>
      ) : null}
    </Figure>
  );
}

function TurnoverFigure({ reads }: { reads: Reads }) {
  const { t, i18n } = useTranslation();
  const pnl = useQuery(reads.pnl);
  const pnlPrevious = useQuery(reads.pnlPrevious);
  const months = i18n.language === "en" ? null : MONTH_NAMES;
  return (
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
            const prev = Number(previousMonth(reads.month).slice(5, 7)) - 1;
            const name = months
              ? months[prev].toLowerCase()
              : new Intl.DateTimeFormat("en-GB", { month: "long" }).format(new Date(2000, prev, 1));
            return `${c >= 0 ? "↑" : "↓"} ${Math.abs(c)}% ${t("dashboard.turnover.versus", { month: name })}`;
          })()}
        </span>
      ) : null}
    </Figure>
  );
}

function TrendPart({ reads }: { reads: Reads }) {
  const pnl = useQuery(reads.pnl);
  const { series, trend } = useTrend(reads);
  return (
    <Trend
      months={reads.six}
      selected={reads.month}
      series={trend}
      missing={isMissingCommand(series.error)}
      current={pnl.data}
    />
  );
}

function NoticesPart({ reads }: { reads: Reads }) {
  const notices = useQuery(reads.notices);
  return <Notices items={notices.data ?? []} />;
}

function InvoicesPart({ reads }: { reads: Reads }) {
  const invoices = useQuery(reads.invoices);
  return (
    <RecentInvoices
      items={invoices.data?.items ?? []}
      names={new Map((invoices.data?.partners ?? []).map((c) => [c.id, c.legalName]))}
    />
  );
}
