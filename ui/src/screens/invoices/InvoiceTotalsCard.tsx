// The editor's running totals, by VAT rate, with the lei equivalent of a foreign currency.
import { useTranslation } from "react-i18next";
import { formatDec, toText } from "../../lib/decimal";
import { inLei, type Totals } from "../../lib/invoiceTotals";
import { formatRate as formatRoRate } from "../../lib/numbers";

export function InvoiceTotalsCard({
  totals,
  currency,
  rate,
}: {
  totals: Totals;
  currency: string;
  rate: number | null;
}) {
  const { t } = useTranslation();
  return (
    <section className="card" data-testid="totals-card">
      <div className="card-head">
        <h3>{t("invoiceForm.totalsCard")}</h3>
      </div>
      <dl className="totals">
        <dt>{t("invoiceForm.subtotal")}</dt>
        <dd>{formatDec(totals.subtotal)}</dd>
        {totals.groups.map((g) => {
          const r = formatRate(g.rate);
          return (
            <div key={r} className="vat-group" data-rate={r}>
              <dt>{r === "0" ? t("invoiceForm.base0") : t("invoiceForm.base", { rate: r })}</dt>
              <dd>{formatDec(g.base)}</dd>
              <dt>{t("invoiceForm.vatRow", { rate: r })}</dt>
              <dd>{formatDec(g.vat)}</dd>
            </div>
          );
        })}
        <dt>{t("invoiceForm.vatTotal")}</dt>
        <dd>{formatDec(totals.vat)}</dd>
        <dt>
          <b>{t("invoiceForm.totalDue")}</b>
        </dt>
        <dd data-testid="grand-total">
          <b>
            {formatDec(totals.total)} {currency}
          </b>
        </dd>
        {rate !== null ? (
          <>
            <dt>{t("invoiceForm.ronEquivalentRow", { rate: formatRoRate(rate, 4) })}</dt>
            <dd>{formatDec(inLei(totals.total, rate))}</dd>
          </>
        ) : null}
      </dl>
    </section>
  );
}

function formatRate(rate: { digits: bigint; scale: number }): string {
  return formatRoRate(toText(rate));
}
