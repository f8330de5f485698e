// The tracked invoices: totals paid and left in their own currency, state, and the way to their payments.
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { useCan } from "../../components/useCan";
import { Chip } from "../../components/ui";
import { formatDec, formatMoneyText, type Dec } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { initialsOf } from "../../lib/format";
import { owedOf } from "../../lib/invoiceTotals";
import type { Invoice } from "../../lib/types";
import { trackingChip, type Row } from "./rules";

export function PaymentsTable({
  rows,
  names,
  onOpen,
}: {
  rows: Row[];
  names: Map<string, string>;
  onOpen: (invoice: Invoice) => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  return (
    <table className="table" data-testid="payments-table">
      <thead>
        <tr>
          <th>{t("payments.colNumber")}</th>
          <th>{t("payments.colClient")}</th>
          <th>{t("payments.colIssued")}</th>
          <th>{t("payments.colDue")}</th>
          <th className="num">{t("payments.colTotal")}</th>
          <th className="num">{t("payments.colPaid")}</th>
          <th className="num">{t("payments.colRest")}</th>
          <th>{t("payments.colStatus")}</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {rows.map((r) => {
          const inv = r.invoice;
          const chip = trackingChip(r.status, r.overdue);
          const client = names.get(inv.contactId);
          return (
            <tr key={inv.id} data-invoice={inv.fullNumber}>
              <td>
                <Link to="/invoices/$id" params={{ id: inv.id }}>
                  {inv.fullNumber}
                </Link>
              </td>
              <td>
                {client ? (
                  <>
                    <span className="avatar">{initialsOf(client)}</span> {client}
                  </>
                ) : (
                  "—"
                )}
              </td>
              <td>{formatDateList(inv.issueDate)}</td>
              <td>{formatDateList(inv.dueDate)}</td>
              <td className="num">{withCurrency(owedOf(inv), inv.currency)}</td>
              <td className="num">{withCurrency(r.paid, inv.currency)}</td>
              <td className="num">
                <b>{withCurrency(r.remaining, inv.currency)}</b>
              </td>
              <td>
                <Chip tone={chip.tone}>{t(`payments.chip.${chip.key}`)}</Chip>
              </td>
              <td>
                <button className="btn small" onClick={() => onOpen(inv)}>
                  {r.status === "PAID" || !can("add_payment") ? t("payments.viewPayments") : t("payments.add")}
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function withCurrency(amount: Dec | string, currency: string): string {
  const text = typeof amount === "string" ? formatMoneyText(amount) : formatDec(amount);
  return currency && currency !== "RON" ? `${text} ${currency}` : text;
}
