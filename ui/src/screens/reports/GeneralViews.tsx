// The general views of the reports screen: the month's VAT summary, the sales and purchase
// journals and the ageing of open amounts, with their exports.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { openPath } from "../../components/viewers/files";
import { add, formatDec, isZero, parseDec, toText, ZERO, type Dec } from "../../lib/decimal";
import { saveDialog } from "../../lib/dialog";
import { MONTH_NAMES, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";

const CSV_FILTER = [{ name: "CSV", extensions: ["csv"] }];
const XLSX_FILTER = [{ name: "Excel", extensions: ["xlsx"] }];

export interface VatGroupRow {
  rate: string;
  vatCategory: string;
  baseAmount: string;
  vatAmount: string;
}

export interface VatReportData {
  vatGroups: VatGroupRow[];
  totalBase: string;
  totalVat: string;
  totalAmount: string;
}

export interface ReportInvoice {
  id: string;
  fullNumber: string;
  contactId?: string | null;
  issueDate: string;
  status: string;
  subtotalAmount: string;
  vatAmount: string;
  totalAmount: string;
  currency?: string | null;
}

/** Only invoices the authority validated (or their stornos) are in the VAT report's totals. */
export function countedInTotals(status: string): boolean {
  return status === "VALIDATED" || status === "STORNED";
}

export interface ReceivedRow {
  id: string;
  issuerName: string;
  issuerCui?: string | null;
  series?: string | null;
  number?: string | null;
  issueDate: string;
  netAmount?: string | null;
  vatAmount?: string | null;
  totalAmount: string;
  currency?: string | null;
}

export interface FrameData {
  companyId: string;
  year: number;
  month: number;
  dateFrom: string;
  dateTo: string;
  vat: { data?: VatReportData; error: unknown; refetch: () => void };
  monthInvoices: ReportInvoice[];
  invoicesError: unknown;
  refetchInvoices: () => void;
  contactName: (id: string | null | undefined) => string;
  received: ReceivedRow[];
  receivedError: unknown;
  refetchReceived: () => void;
}

export const decOf = (v: unknown): Dec => parseDec(String(v ?? "").trim()) ?? ZERO;
const money = (v: unknown) => formatDec(decOf(v));
const sum = (values: unknown[]) => values.reduce<Dec>((acc, v) => add(acc, decOf(v)), ZERO);

/** Journal invoices: those the tax authority validated, reversed ones included. */
export function journalInvoices(invoices: ReportInvoice[]): ReportInvoice[] {
  return invoices.filter((i) => i.status === "VALIDATED" || i.status === "STORNED");
}

const STATUS_CHIPS: Record<string, ["ok" | "warn" | "danger" | "muted" | "accent", string]> = {
  DRAFT: ["muted", "reports.status.DRAFT"],
  QUEUED: ["warn", "reports.status.QUEUED"],
  SUBMITTED: ["accent", "reports.status.SUBMITTED"],
  VALIDATED: ["ok", "reports.status.VALIDATED"],
  REJECTED: ["danger", "reports.status.REJECTED"],
  STORNED: ["warn", "reports.status.STORNED"],
};

function StatusChip({ status }: { status: string }) {
  const { t } = useTranslation();
  const [tone, key] = STATUS_CHIPS[status] ?? STATUS_CHIPS.DRAFT;
  return <Chip tone={tone}>{t(key)}</Chip>;
}

/** Asks for a file, runs the export, opens what was written. */
async function runExport(options: {
  title: string;
  name: string;
  filters: { name: string; extensions: string[] }[];
  run: (path: string) => Promise<unknown>;
  saved: (path: string) => string;
  failed: string;
}) {
  try {
    const path = await saveDialog({ title: options.title, defaultPath: options.name, filters: options.filters });
    if (!path) return;
    const answer = await options.run(path);
    const written = typeof answer === "string" ? answer : path;
    toast.success(options.saved(written));
    void openPath(written).catch(() => {});
  } catch (err) {
    toast.fail(err, options.failed);
  }
}

function useExport() {
  const [busy, setBusy] = useState<string | null>(null);
  const run = async (key: string, body: () => Promise<void>) => {
    setBusy(key);
    try {
      await body();
    } finally {
      setBusy(null);
    }
  };
  return { busy, run };
}

function InvoicesTable({
  rows,
  frame,
  foot,
}: {
  rows: ReportInvoice[];
  frame: FrameData;
  foot: [string, string, string];
}) {
  const { t } = useTranslation();
  return (
    <table className="table">
      <thead>
        <tr>
          <th>{t("reports.cols.number")}</th>
          <th>{t("reports.cols.client")}</th>
          <th>{t("reports.cols.date")}</th>
          <th>{t("reports.cols.status")}</th>
          <th className="num">{t("reports.cols.net")}</th>
          <th className="num">{t("reports.cols.vat")}</th>
          <th className="num">{t("reports.cols.total")}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((i) => {
          const counted = countedInTotals(i.status);
          // Amounts stay in the invoice's currency; a foreign one is named beside them.
          const cur = i.currency && i.currency !== "RON" ? ` ${i.currency}` : "";
          return (
            <tr key={i.id} className={counted ? undefined : "muted"} data-counted={counted}>
              <td className="mono">{i.fullNumber}</td>
              <td>{frame.contactName(i.contactId)}</td>
              <td>{formatDateShort(i.issueDate)}</td>
              <td>
                <StatusChip status={i.status} />
                {counted ? null : <span className="chip">{t("reports.tva.notCounted")}</span>}
              </td>
              <td className="num">{money(i.subtotalAmount) + cur}</td>
              <td className="num">{money(i.vatAmount) + cur}</td>
              <td className="num">{money(i.totalAmount) + cur}</td>
            </tr>
          );
        })}
      </tbody>
      <tfoot>
        <tr>
          <td colSpan={4}>{t("reports.tva.footTotal")}</td>
          <td className="num">{money(foot[0])}</td>
          <td className="num">{money(foot[1])}</td>
          <td className="num">
            <strong>{money(foot[2])}</strong>
          </td>
        </tr>
      </tfoot>
    </table>
  );
}

/** The month's invoices in another program's CSV layout; a month without invoices has nothing to hand over. */
function useAccountingExports(frame: FrameData) {
  const { t } = useTranslation();
  const { busy, run } = useExport();
  const exportTo = (kind: "saga" | "winmentor") =>
    run(kind, async () => {
      if (frame.monthInvoices.length === 0) {
        toast.info(t("reports.noData"));
        return;
      }
      await runExport({
        title: t(`reports.exports.${kind}Title`),
        name: `facturi-${kind}-${frame.dateFrom}-${frame.dateTo}.csv`,
        filters: CSV_FILTER,
        run: (path) =>
          kind === "saga"
            ? api.integrations.exportSagaCsv(frame.companyId, frame.dateFrom, frame.dateTo, path)
            : api.integrations.exportWinmentorCsv(frame.companyId, frame.dateFrom, frame.dateTo, path),
        saved: (path) => t(`reports.exports.${kind}Saved`, { path }),
        failed: t(`reports.exports.${kind}Failed`),
      });
    });
  return { busy, exportTo };
}

export function AccountingExportView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const { busy, exportTo } = useAccountingExports(frame);
  return (
    <div className="cards reports-cards" data-testid="view-accounting-export">
      <section className="card">
        <h2>{t("reports.accounting.sagaTitle")}</h2>
        <p className="muted">{t("reports.accounting.sagaText")}</p>
        <button className="btn" disabled={busy === "saga"} onClick={() => void exportTo("saga")}>
          {busy === "saga" ? t("reports.exporting") : t("reports.accounting.sagaButton")}
        </button>
      </section>
      <section className="card">
        <h2>{t("reports.accounting.winmentorTitle")}</h2>
        <p className="muted">{t("reports.accounting.winmentorText")}</p>
        <button className="btn" disabled={busy === "winmentor"} onClick={() => void exportTo("winmentor")}>
          {busy === "winmentor" ? t("reports.exporting") : t("reports.accounting.winmentorButton")}
        </button>
      </section>
    </div>
  );
}

export function TvaSummaryView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { busy, run } = useExport();
  const accounting = useAccountingExports(frame);
  const monthName = MONTH_NAMES[frame.month - 1];
  const journal = journalInvoices(frame.monthInvoices);
  const vat = frame.vat.data;
  const groups = vat?.vatGroups ?? [];
  const receivedCount = frame.received.filter(
    (r) => frame.dateFrom <= r.issueDate && r.issueDate <= frame.dateTo,
  ).length;
  const maxVat = groups.reduce((m, g) => Math.max(m, Math.abs(Number(g.vatAmount) || 0)), 0);
  const open = (view: string) => void navigate({ to: "/reports", search: { view } });

  const exportVat = () =>
    run("vat", async () => {
      if (frame.monthInvoices.length === 0 && groups.length === 0) {
        toast.info(t("reports.noData"));
        return;
      }
      await runExport({
        title: t("reports.exports.vatTitle"),
        name: `raport-tva-${frame.year}-${String(frame.month).padStart(2, "0")}.csv`,
        filters: CSV_FILTER,
        run: (path) =>
          api.reports.exportReport(
            "vat",
            { dateFrom: frame.dateFrom, dateTo: frame.dateTo, companyId: frame.companyId },
            "csv",
            path,
          ),
        saved: (path) => t("reports.exports.vatSaved", { path }),
        failed: t("reports.exports.vatFailed"),
      });
    });
  const exportXlsx = () =>
    run("xlsx", () =>
      runExport({
        title: t("reports.exports.xlsxTitle"),
        name: "facturi.xlsx",
        filters: XLSX_FILTER,
        run: (path) => api.integrations.exportInvoicesXlsx({ companyId: frame.companyId }, path),
        saved: (path) => t("reports.exports.xlsxSaved", { path }),
        failed: t("reports.exports.xlsxFailed"),
      }),
    );

  return (
    <div data-testid="view-tva">
      <div className="cards reports-cards">
        <button className="card link-card" onClick={() => open("sales-journal")}>
          <strong>{t("reports.tva.salesCard")}</strong>
          <span className="muted">
            {t("reports.tva.generate")} · {t("reports.documents", { count: journal.length })}
          </span>
        </button>
        <button className="card link-card" onClick={() => open("purchase-journal")}>
          <strong>{t("reports.tva.purchaseCard")}</strong>
          <span className="muted">
            {t("reports.tva.generate")} · {t("reports.documents", { count: receivedCount })}
          </span>
        </button>
        <button className="card link-card" disabled={busy === "vat"} onClick={exportVat}>
          <strong>{t("reports.tva.ratesCard")}</strong>
          <span className="muted">{busy === "vat" ? t("reports.exporting") : "CSV"}</span>
        </button>
        <div className="card link-card" data-testid="accounting-card">
          <button type="button" className="link" onClick={() => open("accounting-export")}>
            <strong>{t("reports.tva.accountingCard")}</strong>
          </button>
          <span className="muted">
            <button
              type="button"
              className="link"
              disabled={accounting.busy === "saga"}
              onClick={() => void accounting.exportTo("saga")}
            >
              {accounting.busy === "saga" ? t("reports.exporting") : "Saga CSV →"}
            </button>{" "}
            ·{" "}
            <button
              type="button"
              className="link"
              disabled={accounting.busy === "winmentor"}
              onClick={() => void accounting.exportTo("winmentor")}
            >
              {accounting.busy === "winmentor" ? t("reports.exporting") : "WinMentor →"}
            </button>
          </span>
        </div>
        <button className="card link-card" disabled={busy === "xlsx"} onClick={exportXlsx}>
          <strong>{t("reports.tva.xlsxCard")}</strong>
          <span className="muted">
            {busy === "xlsx" ? t("reports.exporting") : `${t("reports.tva.download")} · XLSX`}
          </span>
        </button>
      </div>

      <div className="figures" data-testid="tva-figures">
        <div className="figure">
          <span className="muted">{t("reports.tva.issuedCount")}</span>
          <strong>{journal.length}</strong>
        </div>
        <div className="figure">
          <span className="muted">{t("reports.tva.totalNet")}</span>
          <strong>{money(vat?.totalBase ?? "0")}</strong>
        </div>
        <div className="figure">
          <span className="muted">{t("reports.tva.totalVat")}</span>
          <strong>{money(vat?.totalVat ?? "0")}</strong>
        </div>
        <div className="figure">
          <span className="muted">{t("reports.tva.totalGross")}</span>
          <strong>{money(vat?.totalAmount ?? "0")}</strong>
        </div>
      </div>

      <section className="card" data-testid="tva-rates">
        <div className="card-head">
          <h2>{t("reports.tva.ratesTitle", { month: monthName, year: frame.year })}</h2>
          <button className="btn" disabled={busy === "vat"} onClick={exportVat}>
            {busy === "vat" ? t("reports.exporting") : t("reports.tva.exportCsv")}
          </button>
        </div>
        {frame.vat.error ? (
          <QueryErrorBanner error={frame.vat.error} label={t("reports.labels.vat")} onRetry={frame.vat.refetch} />
        ) : groups.length === 0 ? (
          <p className="muted">{t("reports.tva.noValidated")}</p>
        ) : (
          <div className="row">
            <table className="table">
              <thead>
                <tr>
                  <th>{t("reports.cols.rate")}</th>
                  <th>{t("reports.cols.category")}</th>
                  <th className="num">{t("reports.cols.base")}</th>
                  <th className="num">{t("reports.cols.vatShort")}</th>
                  <th className="num">{t("reports.cols.totalShort")}</th>
                </tr>
              </thead>
              <tbody>
                {groups.map((g) => (
                  <tr key={`${g.rate}-${g.vatCategory}`}>
                    <td>{g.rate}%</td>
                    <td>
                      {g.vatCategory} —{" "}
                      {t(`declarations.detail.categories.${g.vatCategory}`, { defaultValue: g.vatCategory })}
                    </td>
                    <td className="num">{money(g.baseAmount)}</td>
                    <td className="num">{money(g.vatAmount)}</td>
                    <td className="num">
                      <strong>{formatDec(add(decOf(g.baseAmount), decOf(g.vatAmount)))}</strong>
                    </td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <td colSpan={2}>{t("reports.tva.footBase")}</td>
                  <td className="num">{money(vat?.totalBase)}</td>
                  <td className="num">{money(vat?.totalVat)}</td>
                  <td className="num">
                    <strong>{money(vat?.totalAmount)}</strong>
                  </td>
                </tr>
              </tfoot>
            </table>
            <div className="bars" role="img" aria-label={t("reports.tva.chart")}>
              {groups.map((g) => {
                const v = Math.abs(Number(g.vatAmount) || 0);
                const pct = maxVat === 0 ? 0 : (v / maxVat) * 100;
                return (
                  <div key={`${g.rate}-${g.vatCategory}`} className="bar-row">
                    <span>{g.rate}%</span>
                    <span className="bar" style={{ width: `${v > 0 ? Math.max(pct, 1) : 0}%` }} />
                  </div>
                );
              })}
            </div>
          </div>
        )}
      </section>

      {frame.monthInvoices.length > 0 ? (
        <section className="card" data-testid="tva-invoices">
          <h2>{t("reports.tva.invoicesTitle", { month: monthName, year: frame.year })}</h2>
          <InvoicesTable
            rows={frame.monthInvoices}
            frame={frame}
            foot={[vat?.totalBase ?? "0", vat?.totalVat ?? "0", vat?.totalAmount ?? "0"]}
          />
        </section>
      ) : null}
    </div>
  );
}

export function SalesJournalView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const { busy, run } = useExport();
  const rows = journalInvoices(frame.monthInvoices);
  const period = frame.dateFrom === frame.dateTo ? frame.dateFrom : `${frame.dateFrom} — ${frame.dateTo}`;
  const exportCsv = () =>
    run("sales", async () => {
      if (rows.length === 0) {
        toast.info(t("reports.noData"));
        return;
      }
      await runExport({
        title: t("reports.exports.salesTitle"),
        name: `jurnal-vanzari-${frame.dateFrom}-${frame.dateTo}.csv`,
        filters: CSV_FILTER,
        run: (path) => api.journals.exportSales(frame.companyId, frame.dateFrom, frame.dateTo, path),
        saved: (path) => t("reports.exports.salesSaved", { path }),
        failed: t("reports.exports.salesFailed"),
      });
    });
  return (
    <section className="card" data-testid="view-sales-journal">
      <div className="card-head">
        <h2>
          {t("reports.sales.title")} <span className="muted">{period}</span>
        </h2>
        <button className="btn" disabled={busy !== null} onClick={exportCsv}>
          {busy ? t("reports.exporting") : t("reports.exportCsv")}
        </button>
      </div>
      {frame.invoicesError ? (
        <QueryErrorBanner
          error={frame.invoicesError}
          label={t("reports.labels.invoices")}
          onRetry={frame.refetchInvoices}
        />
      ) : rows.length === 0 ? (
        <p className="muted">{t("reports.sales.empty")}</p>
      ) : (
        <InvoicesTable
          rows={rows}
          frame={frame}
          foot={[
            toText(sum(rows.map((r) => r.subtotalAmount))),
            toText(sum(rows.map((r) => r.vatAmount))),
            toText(sum(rows.map((r) => r.totalAmount))),
          ]}
        />
      )}
    </section>
  );
}

export function PurchaseJournalView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const { busy, run } = useExport();
  const [reparsing, setReparsing] = useState(false);
  const rows = frame.received.filter((r) => frame.dateFrom <= r.issueDate && r.issueDate <= frame.dateTo);
  const withNet = rows.filter((r) => r.netAmount != null && r.netAmount !== "");
  const withVat = rows.filter((r) => r.vatAmount != null && r.vatAmount !== "");
  const exportCsv = () =>
    run("purchase", async () => {
      if (rows.length === 0) {
        toast.info(t("reports.noData"));
        return;
      }
      await runExport({
        title: t("reports.exports.purchaseTitle"),
        name: `jurnal-cumparari-${frame.dateFrom}-${frame.dateTo}.csv`,
        filters: CSV_FILTER,
        run: (path) => api.journals.exportPurchases(frame.companyId, frame.dateFrom, frame.dateTo, path),
        saved: (path) => t("reports.exports.purchaseSaved", { path }),
        failed: t("reports.exports.purchaseFailed"),
      });
    });
  const reparse = async () => {
    setReparsing(true);
    try {
      const count = Number(await api.received.reparseVat(frame.companyId));
      toast.success(t("reports.purchase.reparsed", { count }));
      frame.refetchReceived();
    } catch (err) {
      toast.fail(err, t("reports.purchase.reparseFailed"));
    } finally {
      setReparsing(false);
    }
  };
  const dash = <span className="muted">—</span>;
  return (
    <section className="card" data-testid="view-purchase-journal">
      <div className="card-head">
        <h2>{t("reports.purchase.title")}</h2>
        <div className="actions">
          <button className="btn" disabled={reparsing} onClick={() => void reparse()}>
            {reparsing ? t("reports.purchase.reparsing") : t("reports.purchase.reparse")}
          </button>
          <button className="btn" disabled={busy !== null} onClick={exportCsv}>
            {busy ? t("reports.exporting") : t("reports.exportCsv")}
          </button>
        </div>
      </div>
      {rows.some((r) => r.netAmount == null || r.netAmount === "") ? (
        <div className="banner warn">{t("reports.purchase.missingVat")}</div>
      ) : null}
      {frame.receivedError ? (
        <QueryErrorBanner
          error={frame.receivedError}
          label={t("reports.labels.purchase")}
          onRetry={frame.refetchReceived}
        />
      ) : rows.length === 0 ? (
        <p className="muted">{t("reports.purchase.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("reports.purchase.supplier")}</th>
              <th>CUI</th>
              <th>{t("reports.purchase.series")}</th>
              <th>{t("reports.purchase.number")}</th>
              <th>{t("reports.cols.date")}</th>
              <th className="num">{t("reports.cols.net")}</th>
              <th className="num">{t("reports.cols.vat")}</th>
              <th className="num">{t("reports.cols.totalShort")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id}>
                <td>{r.issuerName}</td>
                <td>{r.issuerCui || dash}</td>
                <td>{r.series ?? ""}</td>
                <td>{r.number || "—"}</td>
                <td>{formatDateShort(r.issueDate)}</td>
                <td className="num">{r.netAmount ? money(r.netAmount) : dash}</td>
                <td className="num">{r.vatAmount ? money(r.vatAmount) : dash}</td>
                <td className="num">
                  <strong>{money(r.totalAmount)}</strong>
                  {r.currency && r.currency !== "RON" ? ` ${r.currency}` : ""}
                </td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={5}>{t("reports.tva.footTotal")}</td>
              <td className="num">{formatDec(sum(withNet.map((r) => r.netAmount)))}</td>
              <td className="num">{formatDec(sum(withVat.map((r) => r.vatAmount)))}</td>
              <td className="num">
                <strong>{formatDec(sum(rows.map((r) => r.totalAmount)))}</strong>
              </td>
            </tr>
          </tfoot>
        </table>
      )}
    </section>
  );
}

interface AgingRowData {
  partnerCui: string;
  partnerName: string;
  totalOutstanding: string;
  current: string;
  d130: string;
  d3160: string;
  d6190: string;
  over90: string;
}

interface AgingData {
  rows: AgingRowData[];
  totals: AgingRowData;
}

const todayUtc = () => new Date().toISOString().slice(0, 10);

export function AgingView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const [direction, setDirection] = useState<"RECEIVABLE" | "PAYABLE">("RECEIVABLE");
  const [asOf, setAsOf] = useState(todayUtc());
  const { busy, run } = useExport();
  const q = useQuery<AgingData>({
    queryKey: ["reports", "aging", frame.companyId, direction, asOf],
    queryFn: () => api.reports.aging(frame.companyId, direction, asOf) as Promise<AgingData>,
    staleTime: 60_000,
    enabled: asOf !== "",
  });
  const rows = q.data?.rows ?? [];
  const bucket = (v: string, late = false) =>
    isZero(decOf(v)) ? (
      <span className="muted">—</span>
    ) : (
      <span className={late ? "danger-text" : undefined}>{money(v)}</span>
    );
  const exportCsv = () =>
    run("aging", () =>
      runExport({
        title: t("reports.exports.agingTitle"),
        name: `${direction === "RECEIVABLE" ? "balanta-clienti-" : "balanta-furnizori-"}${asOf}.csv`,
        filters: CSV_FILTER,
        run: (path) => api.reports.exportAgingCsv(frame.companyId, direction, asOf, path),
        saved: (path) => t("reports.exports.agingSaved", { path }),
        failed: t("reports.exports.agingFailed"),
      }),
    );
  return (
    <section className="card" data-testid="view-aging">
      <div className="card-head">
        <h2>{t("reports.aging.title")}</h2>
        <div className="actions">
          <div className="segmented" role="group">
            <button
              className={direction === "RECEIVABLE" ? "btn active" : "btn"}
              aria-pressed={direction === "RECEIVABLE"}
              onClick={() => setDirection("RECEIVABLE")}
            >
              {t("reports.aging.receivable")}
            </button>
            <button
              className={direction === "PAYABLE" ? "btn active" : "btn"}
              aria-pressed={direction === "PAYABLE"}
              onClick={() => setDirection("PAYABLE")}
            >
              {t("reports.aging.payable")}
            </button>
          </div>
          <div className="field inline">
            <span>{t("reports.aging.asOf")}</span>
            <DateInput value={asOf} max={todayUtc()} ariaLabel={t("reports.aging.asOf")} onChange={setAsOf} />
          </div>
          <button className="btn" disabled={q.isLoading || busy !== null || rows.length === 0} onClick={exportCsv}>
            {busy ? t("reports.exporting") : t("reports.exportCsv")}
          </button>
        </div>
      </div>
      {q.error ? (
        <QueryErrorBanner error={q.error} label={t("reports.labels.aging")} onRetry={() => void q.refetch()} />
      ) : q.isLoading ? (
        <p className="muted">{t("reports.aging.loading")}</p>
      ) : rows.length === 0 ? (
        <p className="muted">{t("reports.aging.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("reports.aging.partner")}</th>
              <th>CUI</th>
              <th className="num">{t("reports.aging.current")}</th>
              <th className="num">{t("reports.aging.d130")}</th>
              <th className="num">{t("reports.aging.d3160")}</th>
              <th className="num">{t("reports.aging.d6190")}</th>
              <th className="num">{t("reports.aging.over90")}</th>
              <th className="num">{t("reports.aging.total")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={`${r.partnerCui}-${r.partnerName}`}>
                <td>{r.partnerName}</td>
                <td className="mono">{r.partnerCui}</td>
                <td className="num">{bucket(r.current)}</td>
                <td className="num">{bucket(r.d130)}</td>
                <td className="num">{bucket(r.d3160)}</td>
                <td className="num">{bucket(r.d6190)}</td>
                <td className="num">{bucket(r.over90, true)}</td>
                <td className="num">
                  <strong>{money(r.totalOutstanding)}</strong>
                </td>
              </tr>
            ))}
          </tbody>
          {q.data ? (
            <tfoot>
              <tr>
                <td colSpan={2}>TOTAL</td>
                <td className="num">{money(q.data.totals.current)}</td>
                <td className="num">{money(q.data.totals.d130)}</td>
                <td className="num">{money(q.data.totals.d3160)}</td>
                <td className="num">{money(q.data.totals.d6190)}</td>
                <td className="num">{money(q.data.totals.over90)}</td>
                <td className="num">
                  <strong>{money(q.data.totals.totalOutstanding)}</strong>
                </td>
              </tr>
            </tfoot>
          ) : null}
        </table>
      )}
    </section>
  );
}
