// The register's rows: number, client, amounts, e-invoice status and payment, with a menu each.
import { useTranslation } from "react-i18next";
import { SelectAllHead, SelectCell, type Selection } from "../../components/register";
import { Chip } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { owedOf, statusChip, type Invoice } from "./rules";

export function InvoicesTable({
  rows,
  selection,
  names,
  payment,
  onOpen: open,
  onMenu,
}: {
  rows: Invoice[];
  selection: Selection;
  names: Map<string, string>;
  payment: Map<string, string>;
  onOpen: (id: string) => void;
  onMenu: (invoice: Invoice, rect: DOMRect) => void;
}) {
  const { t } = useTranslation();
  return (
    <table className="table invoice-table">
      <thead>
        <tr>
          <SelectAllHead label={t("invoices.list.selectAll")} selection={selection} />
          <th>{t("invoices.list.colNumber")}</th>
          <th>{t("invoices.list.colDate")}</th>
          <th>{t("invoices.list.colClient")}</th>
          <th className="num">{t("invoices.list.colNet")}</th>
          <th className="num">{t("invoices.list.colVat")}</th>
          <th className="num">{t("invoices.list.colTotal")}</th>
          <th>{t("invoices.list.colCurrency")}</th>
          <th>{t("invoices.list.colStatus")}</th>
          <th>{t("invoices.list.colPayment")}</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {rows.map((inv) => {
          const chip = statusChip(inv.status);
          const pay = payment.get(inv.id);
          return (
            <tr key={inv.id} className="clickable" data-invoice={inv.fullNumber} onClick={() => open(inv.id)}>
              <SelectCell id={inv.id} selection={selection} />
              <td className="mono">{inv.fullNumber}</td>
              <td>{formatDateList(inv.issueDate)}</td>
              <td>{names.get(inv.contactId) ?? "—"}</td>
              <td className="num">{formatMoneyText(inv.subtotalAmount)}</td>
              <td className="num">{formatMoneyText(inv.vatAmount)}</td>
              <td className="num">
                {/* The row's total is its net plus VAT; what settled advances leave to pay stands under it. */}
                <b>{formatMoneyText(inv.totalAmount)}</b>
                {owedOf(inv) !== inv.totalAmount ? (
                  <div className="muted small" data-testid="payable-after-advance">
                    {t("invoices.list.payableAfterAdvance", { amount: formatMoneyText(owedOf(inv)) })}
                  </div>
                ) : null}
              </td>
              <td>{inv.currency}</td>
              <td>
                <Chip tone={chip.tone}>
                  {chip.icon} {t(`invoices.status.${chip.key}`)}
                </Chip>
              </td>
              <td>
                {inv.status === "DRAFT" || inv.status === "STORNED" ? (
                  "—"
                ) : pay === "PAID" ? (
                  <Chip tone="ok">✓ {t("invoices.payment.PAID")}</Chip>
                ) : pay === "PARTIAL" ? (
                  <Chip tone="warn">◷ {t("invoices.payment.PARTIAL")}</Chip>
                ) : (
                  <Chip>• {t("invoices.payment.UNPAID")}</Chip>
                )}
              </td>
              <td onClick={(e) => e.stopPropagation()}>
                <div className="row-actions">
                  <button className="btn small" title={t("invoices.menu.view")} onClick={() => open(inv.id)}>
                    👁
                  </button>
                  <button
                    className="btn small"
                    aria-label={t("invoices.list.more")}
                    title={t("invoices.list.more")}
                    onClick={(e) => onMenu(inv, e.currentTarget.getBoundingClientRect())}
                  >
                    ⋯
                  </button>
                </div>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
