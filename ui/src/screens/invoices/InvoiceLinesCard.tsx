// The invoice's lines, the deduction line of each settled advance and the totals after them.
import type { Settlement } from "./SettlementsCard";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { add, type Dec, formatDec, formatMoneyText, parseDec, sub, ZERO } from "../../lib/decimal";
import { formatDateShort } from "../../lib/format";
import { num, type InvoiceDetail } from "./rules";
import { formatRate } from "../../lib/numbers";

export function InvoiceLinesCard({
  companyId,
  detail,
  settled,
}: {
  companyId: string;
  detail: InvoiceDetail;
  settled: Settlement[];
}) {
  const { t } = useTranslation();
  const inv = detail.invoice;
  // The advances a final invoice settles: their numbers for the deduction lines.
  const advances = useQuery<Record<string, { fullNumber: string; issueDate: string }>>({
    queryKey: ["advance_settlements", companyId, inv.id, "advances", settled.map((s) => s.advanceInvoiceId)],
    queryFn: async () => {
      const found = await Promise.all(
        settled.map((s) => api.invoices.get(s.advanceInvoiceId, companyId) as Promise<InvoiceDetail>),
      );
      return Object.fromEntries(
        found.map((d) => [d.invoice.id, { fullNumber: d.invoice.fullNumber, issueDate: d.invoice.issueDate }]),
      );
    },
    enabled: settled.length > 0,
    retry: false,
  });
  const deducted = (text: string, pick: (s: Settlement) => Dec) =>
    settled.reduce((acc, s) => sub(acc, pick(s)), parseDec(text) ?? ZERO);
  const baseOf = (s: Settlement) => parseDec(s.advanceBase) ?? ZERO;
  const vatOf = (s: Settlement) => parseDec(s.advanceVat) ?? ZERO;
  const shownSubtotal = formatDec(deducted(inv.subtotalAmount, baseOf));
  const shownVat = formatDec(deducted(inv.vatAmount, vatOf));
  const shownTotal = formatDec(deducted(inv.totalAmount, (s) => add(baseOf(s), vatOf(s))));
  return (
    <section className="card" data-testid="detail-lines">
      <div className="card-head">
        <h3>{t("detail.linesCard")}</h3>
      </div>
      {detail.lines.length === 0 ? (
        <p className="muted">{t("detail.noLines")}</p>
      ) : (
        <table className="table invoice-table">
          <thead>
            <tr>
              <th>{t("detail.colItem")}</th>
              <th className="num">{t("detail.colQty")}</th>
              <th>{t("detail.colUnit")}</th>
              <th className="num">{t("detail.colPrice")}</th>
              <th>{t("detail.colVat")}</th>
              <th className="num">{t("detail.colValue")}</th>
            </tr>
          </thead>
          <tbody>
            {detail.lines.map((l) => (
              <tr key={l.id}>
                <td>
                  {l.name}
                  {l.description ? <div className="muted small">{l.description}</div> : null}
                </td>
                <td className="num">{formatRate(l.quantity)}</td>
                <td>{l.unit}</td>
                <td className="num">{formatMoneyText(l.unitPrice)}</td>
                <td>
                  {formatRate(l.vatRate)}% · {l.vatCategory}
                </td>
                <td className="num">{formatMoneyText(l.subtotalAmount)}</td>
              </tr>
            ))}
            {settled.map((s) => {
              const advance = advances.data?.[s.advanceInvoiceId];
              const number = advance?.fullNumber ?? "…";
              return (
                <tr key={s.id} data-testid="deduction-line">
                  <td>
                    {t("detail.deductionLine", { number })}
                    <div className="muted small">
                      {t("detail.deductionNote", { number, date: formatDateShort(advance?.issueDate) })}
                    </div>
                  </td>
                  <td className="num">-1</td>
                  <td>buc</td>
                  <td className="num">{formatMoneyText(s.advanceBase)}</td>
                  <td>{num(s.advanceVatRate)}%</td>
                  <td className="num">{formatDec(sub(ZERO, baseOf(s)))}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <div className="list-foot" data-testid="detail-totals">
        <span>
          {t("detail.subtotal")} {shownSubtotal} · {t("detail.vat")} {shownVat}
          {settled.length > 0 ? <span className="muted small"> ({t("detail.afterAdvance")})</span> : null}
        </span>
        <b>
          {t("detail.total")} {shownTotal} {inv.currency}
        </b>
      </div>
    </section>
  );
}
