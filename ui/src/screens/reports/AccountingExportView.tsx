// The month's invoices handed over to other accounting programs as CSV.
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { toast } from "../../lib/toast";
import { CSV_FILTER, type FrameData, knownWithoutInvoices, runExport, useExport } from "./reportFrame";

/** The month's invoices in another program's CSV layout; a month without invoices has nothing to hand over. */
export function useAccountingExports(frame: FrameData) {
  const { t } = useTranslation();
  const { busy, run } = useExport();
  const exportTo = (kind: "saga" | "winmentor") =>
    run(kind, async () => {
      if (knownWithoutInvoices(frame)) {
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
