// The invoices of a report: status chips, amounts in the invoice's currency, and the
// totals the caller passes for the foot.
import { useTranslation } from "react-i18next";
import { Chip } from "../../components/ui";
import { formatDateShort } from "../../lib/format";
import { countedInTotals, type FrameData, money, type ReportInvoice } from "./reportFrame";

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

export function InvoicesTable({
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
