// The sales journal of the period: the validated invoices and their CSV export.
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { toText } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { InvoicesTable } from "./InvoicesTable";
import { CSV_FILTER, type FrameData, journalInvoices, runExport, sum, useExport } from "./reportFrame";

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
