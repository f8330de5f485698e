// The VAT period's summary (the month, or a quarterly payer's quarter): links to the journals
// and exports, the period's figures, the VAT by rate and the period's invoices; the archive's
// export and its integrity.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { openPath } from "../../components/viewers/files";
import { add, formatDec } from "../../lib/decimal";
import { MONTH_NAMES } from "../../lib/format";
import { toast } from "../../lib/toast";
import { missingFilesText } from "../declarations/views/rules";
import { formatSize } from "../../lib/format";
import { useAccountingExports } from "./AccountingExportView";
import { InvoicesTable } from "./InvoicesTable";
import {
  CSV_FILTER,
  decOf,
  type FrameData,
  journalInvoices,
  knownWithoutInvoices,
  money,
  runExport,
  useExport,
  XLSX_FILTER,
} from "./reportFrame";

export function TvaSummaryView({ frame }: { frame: FrameData }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { busy, run } = useExport();
  const accounting = useAccountingExports(frame);
  const period = frame.periodName ?? `${MONTH_NAMES[frame.month - 1]} ${frame.year}`;
  // A quarter's file is named after it: raport-tva-2026-T4.csv.
  const quarter = frame.dateFrom.slice(0, 7) !== frame.dateTo.slice(0, 7);
  const fileStem = quarter
    ? `${frame.year}-T${Math.floor((Number(frame.dateTo.slice(5, 7)) - 1) / 3) + 1}`
    : `${frame.year}-${String(frame.month).padStart(2, "0")}`;
  const journal = journalInvoices(frame.monthInvoices);
  const vat = frame.vat.data;
  const groups = vat?.vatGroups ?? [];
  const receivedCount = frame.received.filter(
    (r) => frame.dateFrom <= r.issueDate && r.issueDate <= frame.dateTo,
  ).length;
  const maxVat = groups.reduce((m, g) => Math.max(m, Math.abs(Number(g.vatAmount) || 0)), 0);
  const open = (view: string) => void navigate({ to: "/reports", search: { view } });
  const size = useQuery<number>({
    queryKey: ["archive", "size"],
    queryFn: () => api.archive.getSize(),
    staleTime: 60_000,
  });

  // The back end chooses the file: no dialog, the written ZIP is opened.
  const exportZip = () =>
    run("zip", async () => {
      try {
        const path = String(await api.archive.exportZip(frame.companyId));
        toast.success(t("reports.exports.zipSaved", { path }));
        void openPath(path).catch(() => {});
      } catch (err) {
        toast.fail(err, t("reports.exports.zipFailed"));
      }
    });

  const exportVat = () =>
    run("vat", async () => {
      if (knownWithoutInvoices(frame) && vat !== undefined && groups.length === 0) {
        toast.info(t("reports.noData"));
        return;
      }
      await runExport({
        title: t("reports.exports.vatTitle"),
        name: `raport-tva-${fileStem}.csv`,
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
        <button className="card link-card" data-testid="zip-card" disabled={busy === "zip"} onClick={exportZip}>
          <strong>{t("reports.tva.zipCard")}</strong>
          <span className="muted">
            {busy === "zip" ? t("reports.exporting") : t("reports.tva.zipDownload")} ·{" "}
            <span data-testid="archive-size">{formatSize(size.data)}</span>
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
          <h2>{t("reports.tva.ratesTitle", { period })}</h2>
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
          <h2>{t("reports.tva.invoicesTitle", { period })}</h2>
          <InvoicesTable
            rows={frame.monthInvoices}
            frame={frame}
            foot={[vat?.totalBase ?? "0", vat?.totalVat ?? "0", vat?.totalAmount ?? "0"]}
          />
        </section>
      ) : null}

      <ArchiveIntegrity companyId={frame.companyId} />
    </div>
  );
}

interface IntegrityReport {
  checked: number;
  missing: string[];
  ok: boolean;
  missingUnderRetention: number;
}

/** Whether every archived file of the company is still where its record says. */
function ArchiveIntegrity({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const q = useQuery<IntegrityReport>({
    queryKey: ["archive", "integrity", companyId],
    queryFn: () => api.archive.verifyIntegrity(companyId),
    staleTime: 60_000,
  });
  const r = q.data;
  const missing = r?.missing.length ?? 0;
  return (
    <section className="card" data-testid="archive-integrity">
      <div className="card-head">
        <h2>
          {t("reports.integrity.title")}{" "}
          {r ? (
            r.ok ? (
              <Chip tone="ok">{t("reports.integrity.ok")}</Chip>
            ) : (
              <Chip tone="danger">{t("reports.integrity.missing", { count: missing })}</Chip>
            )
          ) : null}
        </h2>
        <button className="btn" disabled={q.isFetching} onClick={() => void q.refetch()}>
          {q.isFetching ? t("reports.integrity.running") : t("reports.integrity.rerun")}
        </button>
      </div>
      {q.error ? (
        <QueryErrorBanner error={q.error} label={t("reports.labels.integrity")} onRetry={() => void q.refetch()} />
      ) : !r ? (
        <p className="muted">{t("reports.integrity.loading")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              {["check", "detail", "result", "status"].map((c) => (
                <th key={c}>{t(`reports.integrity.cols.${c}`)}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            <tr data-check="archived">
              <td>{t("reports.integrity.archived")}</td>
              <td className="muted">{t("reports.integrity.archivedDetail")}</td>
              <td>
                {r.checked - missing} / {r.checked}
              </td>
              <td>
                {missing === 0 ? (
                  <Chip tone="ok">{t("reports.integrity.complete")}</Chip>
                ) : (
                  <Chip tone="danger">{t("reports.integrity.missingChip", { n: missing })}</Chip>
                )}
              </td>
            </tr>
            {missing > 0 ? (
              <tr data-check="missing">
                <td>{t("reports.integrity.missingFiles")}</td>
                <td colSpan={2}>
                  <span className="mono">{missingFilesText(r.missing)}</span>
                  <div className="muted">{t("reports.integrity.missingHint")}</div>
                </td>
                <td>
                  <button className="btn small" onClick={() => toast.info(t("reports.integrity.soon"))}>
                    {t("reports.integrity.redownload")}
                  </button>
                </td>
              </tr>
            ) : null}
            <tr data-check="retention">
              <td>{t("reports.integrity.underRetention")}</td>
              <td className="muted">—</td>
              <td className={r.missingUnderRetention > 0 ? "danger-text" : undefined}>{r.missingUnderRetention}</td>
              <td>
                {r.missingUnderRetention > 0 ? (
                  <Chip tone="danger">{t("reports.integrity.actionNeeded")}</Chip>
                ) : (
                  <Chip tone="ok">{t("reports.integrity.compliant")}</Chip>
                )}
              </td>
            </tr>
            <tr data-check="legal">
              <td>{t("reports.integrity.legal")}</td>
              <td className="muted">—</td>
              <td>{t("reports.integrity.legalYears")}</td>
              <td>
                <Chip tone="ok">{t("reports.integrity.compliant")}</Chip>
              </td>
            </tr>
          </tbody>
        </table>
      )}
    </section>
  );
}
