// The profit and loss account of the month: class 7 against class 6, the income tax and the
// net result, as the closings will post them.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Chip } from "../../components/ui";
import { formatAmount, toNumber } from "../../lib/format";
import type { PnlLine, ProfitAndLoss } from "./closing";
import type { RangeProps } from "./ledgerParts";
import "./pnl.css";

/** The query the closings tab shares: one answer per company and month. */
export function pnlQuery(companyId: string, from: string, to: string) {
  return {
    queryKey: ["gl", "pnl", companyId, from, to] as const,
    queryFn: () => api.gl.profitAndLoss(companyId, from, to) as Promise<ProfitAndLoss>,
  };
}

function Lines({ lines }: { lines: PnlLine[] }) {
  return (
    <>
      {lines.map((l) => (
        <tr key={l.code} data-account={l.code}>
          <td className="pnl-line">
            <b>{l.code}</b> <span className="muted">{l.name}</span>
          </td>
          <td className="num">{formatAmount(l.amount)}</td>
        </tr>
      ))}
    </>
  );
}

export function PnlTab({ companyId, from, to, label, active }: RangeProps & { label: string; active: boolean }) {
  const { t } = useTranslation();
  const q = useQuery<ProfitAndLoss>({ ...pnlQuery(companyId, from, to), enabled: active });
  if (q.error)
    return (
      <div className="banner danger" role="alert">
        {errorText(q.error, t("gl.pnl.failed"))}
      </div>
    );
  if (!q.data) return <p className="muted">{t("gl.loading")}</p>;
  const p = q.data;
  const micro = p.taxRegime === "micro";
  const net = toNumber(p.netResult);
  const gain = net >= 0 || Math.abs(net) < 0.005;
  const signed = `${gain ? "+" : ""}${formatAmount(p.netResult)}`;
  const empty = p.revenueLines.length === 0 && p.expenseLines.length === 0;
  return (
    <section className="card" data-testid="gl-pnl">
      <div className="row between">
        <div>
          <h2>{t("gl.pnl.title", { period: label })}</h2>
          <p className="muted">
            {t(micro ? "gl.pnl.regimeMicro" : "gl.pnl.regimeProfit")}
            {t("gl.pnl.standard")}
          </p>
        </div>
        <Chip tone={gain ? "ok" : "danger"}>{t("gl.pnl.netChip", { amount: signed })}</Chip>
      </div>
      {empty ? (
        <p className="muted">{t("gl.pnl.empty")}</p>
      ) : (
        <>
          <table className="table">
            <tbody>
              <tr className="total-row" data-row="revenue">
                <td>{t("gl.pnl.revenue")}</td>
                <td className="num">{formatAmount(p.totalRevenue)}</td>
              </tr>
              <Lines lines={p.revenueLines} />
              <tr className="total-row" data-row="expense">
                <td>{t("gl.pnl.expense")}</td>
                <td className="num">{formatAmount(p.totalExpense)}</td>
              </tr>
              <Lines lines={p.expenseLines} />
              <tr className="total-row" data-row="gross">
                <td>{t("gl.pnl.gross")}</td>
                <td className="num">{formatAmount(p.grossResult)}</td>
              </tr>
              <tr data-row="tax">
                <td>
                  {t(micro ? "gl.pnl.taxMicro" : "gl.pnl.taxProfit")}{" "}
                  <span className="muted">{t(p.incomeTaxEstimated ? "gl.pnl.estimated" : "gl.pnl.booked")}</span>
                </td>
                <td className="num">{formatAmount(p.incomeTax)}</td>
              </tr>
              <tr className="total-row" data-row="net">
                <td>{t("gl.pnl.net")}</td>
                <td className={gain ? "num pnl-gain" : "num pnl-loss"}>{signed}</td>
              </tr>
            </tbody>
          </table>
          {p.incomeTaxEstimated ? (
            <p className="muted" data-testid="gl-pnl-note">
              {t("gl.pnl.estimateNote", {
                basis: t(micro ? "gl.pnl.basisMicro" : "gl.pnl.basisProfit"),
                rows: p.closingEntries.length,
              })}
            </p>
          ) : null}
        </>
      )}
    </section>
  );
}
