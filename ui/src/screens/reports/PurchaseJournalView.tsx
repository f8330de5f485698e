// The purchase journal of the period: the received invoices, their CSV export and a new
// reading of the VAT from their stored documents.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { formatDec } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { CSV_FILTER, type FrameData, money, runExport, sum, useExport } from "./reportFrame";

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
