// The overview of the active company for a chosen month: warning banners, key figures
// from the ledger and the ageing report, the six-month trend, the latest notifications
// and invoices. A figure whose command the back end does not have yet says so.
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { formatDec, formatMoneyText, fromNumber } from "../../lib/decimal";
import { formatInteger, formatUnixTime, MONTH_ABBR, MONTH_NAMES, toNumber } from "../../lib/format";
import { initials } from "../../lib/paging";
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
  bucketWidths,
  calendarCells,
  isMissingCommand,
  lastSixMonths,
  monthOf,
  noticeIcon,
  previousMonth,
  runway,
  turnoverChange,
  vatPosition,
  availableCash,
} from "./dashboard";
import "./dashboard.css";

/** An amount in lei with its bani, never rounded to whole lei. */
const lei = (value: number) => formatDec(fromNumber(value));

const FIVE_MINUTES = 5 * 60_000;

interface InvoiceItem {
  id: string;
  contactId: string | null;
  fullNumber: string;
  issueDate: string;
  dueDate: string | null;
  totalAmount: string;
  currency?: string;
  status: string;
  rejectionReason?: string | null;
}

interface Notice {
  id: string;
  title: string;
  body: string;
  notificationType: string;
  createdAt: number;
}

interface Aging {
  totals: { current: string; d130: string; d3160: string; d6190: string; over90: string; totalOutstanding: string };
}

interface IntrastatFlow {
  level: string;
  ytdRon: string;
  pct: number;
}

interface Intrastat {
  dispatches?: IntrastatFlow;
  arrivals?: IntrastatFlow;
  thresholdRon: string;
}

interface Pnl {
  totalRevenue: string;
  totalExpense: string;
  grossResult: string;
  netResult: string;
  cifraAfaceri: string;
}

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
  const invoices = useQuery<{ items: InvoiceItem[] }>({
    queryKey: ["invoices", companyId, "dashboard"],
    queryFn: () => api.invoices.list({ companyId, page: { offset: 0, limit: 10000 } }),
  });
  const notices = useQuery<Notice[]>({ queryKey: keys.notifications, queryFn: () => api.notifications.list() });
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "dashboard"],
    queryFn: async () => {
      const r = await api.contacts.list({ companyId });
      return Array.isArray(r) ? r : (r?.items ?? []);
    },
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
  const aging = (direction: "RECEIVABLE" | "PAYABLE") => ({
    queryKey: ["aging", companyId, direction, to],
    queryFn: () => api.reports.aging(companyId, direction, to),
    ...ledger,
  });
  const receivable = useQuery<Aging>(aging("RECEIVABLE"));
  const payable = useQuery<Aging>(aging("PAYABLE"));
  const balance = useQuery<{ rows: BalanceRow[] }>({
    queryKey: ["gl", "balance", companyId, from, to],
    queryFn: () => api.gl.trialBalance(companyId, from, to),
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
  const rejected = invoices.data?.items.find((i) => i.status === "REJECTED");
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
          const p = balance.data ? vatPosition(balance.data.rows) : null;
          return (
            <Figure id="vat" label={t("dashboard.vat.label")} query={balance} value={p ? Math.abs(p.net) : null}>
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
        <section className="card" data-testid="dash-notices">
          <div className="row between">
            <h2>{t("dashboard.notices.title")}</h2>
            <button className="btn small" onClick={() => void navigate({ to: "/notifications" })}>
              {t("dashboard.notices.all")}
            </button>
          </div>
          {(notices.data ?? []).length === 0 ? (
            <p className="muted">{t("dashboard.notices.empty")}</p>
          ) : (
            <ul className="dash-notices">
              {(notices.data ?? []).slice(0, 8).map((n) => (
                <li key={n.id} data-icon={noticeIcon(n.notificationType)}>
                  <span className="dash-icon">{ICONS[noticeIcon(n.notificationType)]}</span>
                  <b>{n.title}</b> <span className="muted">{n.body || formatUnixTime(n.createdAt)}</span>
                </li>
              ))}
            </ul>
          )}
        </section>
        <RecentInvoices
          items={invoices.data?.items ?? []}
          names={new Map((contacts.data ?? []).map((c) => [c.id, c.legalName]))}
        />
      </div>
    </div>
  );
}

const ICONS = { reject: "✕", send: "➤", sync: "⟳", document: "▤", mail: "✉" } as const;

/** A whole number that counts up from 0 over half a second, unless motion is reduced. */
function useCountUp(target: number | null): number | null {
  const [shown, setShown] = useState<number | null>(null);
  useEffect(() => {
    if (target === null) {
      setShown(null);
      return;
    }
    const reduce = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    if (reduce) {
      setShown(target);
      return;
    }
    const start = performance.now();
    let frame = 0;
    const step = (now: number) => {
      const p = Math.min(1, (now - start) / 500);
      setShown(target * (1 - (1 - p) ** 3));
      if (p < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target]);
  return shown;
}

function Figure({
  id,
  label,
  query,
  value,
  children,
}: {
  id: string;
  label: string;
  query: { error: unknown };
  value: number | null;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const shown = useCountUp(value);
  const missing = isMissingCommand(query.error);
  return (
    <section className="card dash-figure" data-figure={id} data-later={missing || undefined}>
      <span className="muted">{label}</span>
      {missing ? (
        <p className="muted">{t("dashboard.later")}</p>
      ) : (
        <>
          <strong className="dash-number">{shown === null ? "—" : `${lei(shown)} RON`}</strong>
          {children}
        </>
      )}
    </section>
  );
}

function CashBars({ values }: { values: number[] }) {
  const largest = Math.max(...values.map(Math.abs), 0);
  return (
    <svg viewBox="0 0 120 28" width={120} height={28} aria-hidden="true">
      {values.map((v, i) => {
        const h = Math.max(2, largest > 0 ? Math.round((Math.abs(v) / largest) * 24) : 2);
        return (
          <rect
            // biome-ignore lint/suspicious/noArrayIndexKey: one bar per month, in order
            key={i}
            x={i * 20}
            y={28 - h}
            width={16}
            height={h}
            fill={v < 0 ? "var(--danger)" : "var(--accent)"}
            opacity={i === values.length - 1 ? 1 : 0.35}
          />
        );
      })}
    </svg>
  );
}

const BUCKETS = ["current", "d130", "d3160", "d6190", "over90"] as const;

function Buckets({ totals }: { totals: Aging["totals"] }) {
  const { t } = useTranslation();
  const values = BUCKETS.map((b) => toNumber(totals[b]));
  const widths = bucketWidths(values);
  if (!widths) return null;
  return (
    <div className="dash-buckets">
      {BUCKETS.map((b, i) => (
        <span
          key={b}
          className={`bucket ${b}`}
          style={{ width: `${widths[i]}%` }}
          title={`${t(`dashboard.buckets.${b}`)} ${formatInteger(Math.round(values[i]))} RON`}
        />
      ))}
    </div>
  );
}

function Trend({
  months,
  selected,
  series,
  missing,
  current,
}: {
  months: string[];
  selected: string;
  series: (Pnl | undefined)[];
  missing: boolean;
  current: Pnl | undefined;
}) {
  const { t } = useTranslation();
  const values = series.map((p) => ({ revenue: toNumber(p?.totalRevenue), expense: toNumber(p?.totalExpense) }));
  const largest = Math.max(0, ...values.flatMap((v) => [v.revenue, v.expense]));
  const revenue = toNumber(current?.totalRevenue);
  const margin = revenue > 0 ? Math.round(((revenue - toNumber(current?.totalExpense)) / revenue) * 100) : 0;
  return (
    <section className="card" data-testid="dash-trend">
      <h2>{t("dashboard.trend.title")}</h2>
      <p className="muted">
        {t("dashboard.trend.subtitle")}
        {current ? ` · ${t("dashboard.trend.margin", { pct: margin })}` : ""}
      </p>
      {missing ? (
        <p className="muted">{t("dashboard.later")}</p>
      ) : largest === 0 ? (
        <p className="muted">{t("dashboard.trend.empty")}</p>
      ) : (
        <div className="dash-chart">
          {months.map((m, i) => {
            const name = t(`dashboard.months.${Number(m.slice(5, 7)) - 1}`);
            const v = values[i];
            return (
              <div
                key={m}
                className={m === selected ? "col selected" : "col"}
                title={`${name}: ${t("dashboard.trend.revenue")} ${formatInteger(Math.round(v.revenue))} · ${t("dashboard.trend.expense")} ${formatInteger(Math.round(v.expense))}`}
              >
                <span
                  className="bar revenue"
                  style={{ height: Math.max(4, Math.round((v.revenue / largest) * 170)) }}
                />
                <span
                  className="bar expense"
                  style={{ height: Math.max(4, Math.round((v.expense / largest) * 170)) }}
                />
                <span className="muted">{name}</span>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}

function CeilingBanners({
  regime,
  vat,
  intrastat,
  year,
  eurRon,
}: {
  regime?: TaxRegimeStatus;
  vat?: VatRegistrationStatus;
  intrastat?: Intrastat;
  year: number;
  eurRon: number;
}) {
  const { t } = useTranslation();
  const out: ReactNode[] = [];
  const tone = (level: string) => (level === "exceeded" ? "danger" : "warn");
  const shows = (level?: string) => level === "exceeded" || level === "approaching";
  if (regime && shows(regime.level))
    out.push(
      <div key="micro" className={`banner ${tone(regime.level)}`} data-banner="micro">
        <b>{t(`dashboard.ceilings.micro.${regime.level}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(regime.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.micro.body", { pct: regime.pct, rate: eurRon.toFixed(4).replace(".", ",") })}
      </div>,
    );
  if (vat?.applicable && shows(vat.level))
    out.push(
      <div key="vat" className={`banner ${tone(vat.level)}`} data-banner="vat">
        <b>{t(`dashboard.ceilings.vat.${vat.level}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(vat.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.vat.body", { pct: vat.pct, plafon: formatInteger(vat.plafonRon) })}
      </div>,
    );
  if (regime && shows(regime.cashVatLevel))
    out.push(
      <div key="cashVat" className={`banner ${tone(regime.cashVatLevel)}`} data-banner="cashVat">
        <b>{t(`dashboard.ceilings.cashVat.${regime.cashVatLevel}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(regime.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.cashVat.body", { plafon: formatInteger(regime.cashVatPlafonRon) })}
      </div>,
    );
  for (const flow of ["dispatches", "arrivals"] as const) {
    const f = intrastat?.[flow];
    if (!f || !shows(f.level)) continue;
    const label = t(`dashboard.ceilings.intrastat.${flow}`);
    out.push(
      <div key={flow} className={`banner ${tone(f.level)}`} data-banner={`intrastat-${flow}`}>
        <b>{t(`dashboard.ceilings.intrastat.${f.level}`, { label })}</b>{" "}
        {t("dashboard.ceilings.intrastat.value", { label, year })} <b>{formatInteger(f.ytdRon)}</b>{" "}
        {t("dashboard.ceilings.intrastat.body", { pct: f.pct, threshold: formatInteger(intrastat.thresholdRon) })}
      </div>,
    );
  }
  return <>{out}</>;
}

function MonthButton({ selected, onSelect }: { selected: Date; onSelect: (d: Date) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState({ y: selected.getFullYear(), m: selected.getMonth() });
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);
  const today = new Date();
  const same = (a: Date, b: Date) =>
    a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  const move = (delta: number) =>
    setShown(({ y, m }) => ({ y: m + delta < 0 ? y - 1 : m + delta > 11 ? y + 1 : y, m: (m + delta + 12) % 12 }));
  return (
    <div className="dash-month" ref={box}>
      <button
        className="btn"
        aria-haspopup="dialog"
        onClick={() => {
          setShown({ y: selected.getFullYear(), m: selected.getMonth() });
          setOpen((o) => !o);
        }}
      >
        {MONTH_NAMES[selected.getMonth()]} {selected.getFullYear()}
      </button>
      {open ? (
        <div className="dash-calendar" role="dialog" aria-label={t("dashboard.calendar.title")}>
          <div className="row between">
            <button className="btn small" aria-label={t("dashboard.calendar.previous")} onClick={() => move(-1)}>
              ‹
            </button>
            <b>
              {MONTH_NAMES[shown.m]} {shown.y}
            </b>
            <button className="btn small" aria-label={t("dashboard.calendar.next")} onClick={() => move(1)}>
              ›
            </button>
          </div>
          <div className="dash-days">
            {["Du", "Lu", "Ma", "Mi", "Jo", "Vi", "Sâ"].map((d) => (
              <span key={d} className="muted">
                {d}
              </span>
            ))}
            {calendarCells(shown.y, shown.m).map(({ date, inMonth }) => (
              <button
                key={date.toISOString()}
                className={[
                  "day",
                  inMonth ? "" : "other",
                  same(date, today) ? "today" : "",
                  same(date, selected) ? "selected" : "",
                ].join(" ")}
                onClick={() => {
                  onSelect(date);
                  setOpen(false);
                }}
              >
                {date.getDate()}
              </button>
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}

const STATUS_TONE: Record<string, string> = {
  DRAFT: "muted",
  QUEUED: "warn",
  SUBMITTED: "warn",
  VALIDATED: "ok",
  REJECTED: "danger",
  STORNED: "muted",
};

const COLUMNS = ["document", "date", "due", "amount"] as const;

function RecentInvoices({ items, names }: { items: InvoiceItem[]; names: Map<string, string> }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const [menu, setMenu] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menu) return;
    const close = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setMenu(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menu]);
  const short = (d: string | null) => {
    if (!d || !/^\d{4}-\d{2}-\d{2}/.test(d)) return "—";
    return `${Number(d.slice(8, 10))} ${MONTH_ABBR[Number(d.slice(5, 7)) - 1]} ${d.slice(0, 4)}`;
  };
  const show = (c: string) => !hidden.has(c);
  return (
    <section className="card" data-testid="dash-invoices">
      <div className="row between">
        <h2>{t("dashboard.invoices.title")}</h2>
        <span className="row">
          <div className="dash-month" ref={box}>
            <button className="btn small" title={t("dashboard.invoices.manage")} onClick={() => setMenu((m) => !m)}>
              {t("dashboard.invoices.columns")}
            </button>
            {menu ? (
              <div className="dash-calendar" role="dialog" aria-label={t("dashboard.invoices.manage")}>
                {COLUMNS.map((c) => (
                  <label key={c} className="check">
                    <input
                      type="checkbox"
                      checked={show(c)}
                      onChange={() =>
                        setHidden((h) => {
                          const n = new Set(h);
                          if (n.has(c)) n.delete(c);
                          else n.add(c);
                          return n;
                        })
                      }
                    />
                    {t(`dashboard.invoices.col.${c}`)}
                  </label>
                ))}
              </div>
            ) : null}
          </div>
          <button className="btn small" onClick={() => void navigate({ to: "/invoices" })}>
            {t("dashboard.invoices.all")}
          </button>
        </span>
      </div>
      {items.length === 0 ? (
        <p className="muted">
          {t("dashboard.invoices.empty")}{" "}
          <button className="link" onClick={() => void navigate({ to: "/invoices/new" })}>
            {t("dashboard.invoices.first")}
          </button>
        </p>
      ) : (
        <table className="table compact">
          <thead>
            <tr>
              <th>{t("dashboard.invoices.col.client")}</th>
              {COLUMNS.filter(show).map((c) => (
                <th key={c}>{t(`dashboard.invoices.col.${c}`)}</th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody>
            {items.slice(0, 10).map((i) => {
              const name = (i.contactId && names.get(i.contactId)) || "—";
              return (
                <tr
                  key={i.id}
                  className="clickable"
                  onClick={() => void navigate({ to: "/invoices/$id", params: { id: i.id } })}
                >
                  <td>
                    <span className="dash-initials">{initials(name)}</span> {name}
                  </td>
                  {show("document") ? <td>{i.fullNumber}</td> : null}
                  {show("date") ? <td>{short(i.issueDate)}</td> : null}
                  {show("due") ? <td>{short(i.dueDate)}</td> : null}
                  {show("amount") ? (
                    <td className="num">
                      {formatMoneyText(i.totalAmount)} {i.currency || "RON"}
                    </td>
                  ) : null}
                  <td>
                    <span className={`chip ${STATUS_TONE[i.status] ?? "muted"}`}>
                      {t(`dashboard.status.${i.status}`, { defaultValue: i.status })}
                    </span>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
