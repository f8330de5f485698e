// The trial balance tab of the ledger screen, with its four equalities.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { QueryErrorBanner } from "../../components/ui";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { TrialBalance } from "./ledger";
import { Amount, type TabProps } from "./ledgerParts";

export function BalanceTab({ companyId, from, to, active }: TabProps) {
  const { t } = useTranslation();
  const q = useQuery<TrialBalance>({
    queryKey: ["gl", "balance", companyId, from, to],
    queryFn: () => api.gl.trialBalance(companyId, from, to),
    enabled: active,
  });
  if (q.error) return <QueryErrorBanner error={q.error} label={t("gl.balance.failed")} />;
  if (!q.data) return <p className="muted">{t("gl.loading")}</p>;
  const tb = q.data;
  const cols = [
    "openingDebit",
    "openingCredit",
    "periodDebit",
    "periodCredit",
    "totalDebit",
    "totalCredit",
    "closingDebit",
    "closingCredit",
  ] as const;
  const totals = [
    tb.totalOpeningDebit,
    tb.totalOpeningCredit,
    tb.totalPeriodDebit,
    tb.totalPeriodCredit,
    tb.totalTotalDebit,
    tb.totalTotalCredit,
    tb.totalClosingDebit,
    tb.totalClosingCredit,
  ];
  return (
    <section className="card" data-testid="gl-balance">
      <div className="row between">
        <h2>{t("gl.balance.title", { date: formatDateShort(to) })}</h2>
        <button className="btn" onClick={() => toast.info(t("gl_more.journal.soon"))}>
          {t("gl_more.balance.exportXlsx")}
        </button>
      </div>
      {tb.rows.length === 0 ? (
        <p className="muted">{t("gl.balance.empty")}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("gl.balance.col.account")}</th>
              {cols.map((c) => (
                <th key={c}>{t(`gl.balance.col.${c}`)}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {tb.rows.map((r) => (
              <tr key={r.accountCode} data-account={r.accountCode}>
                <td>
                  <b>{r.accountCode}</b> <span className="muted">{r.accountName}</span>
                </td>
                {cols.map((c) => (
                  <td key={c} className="num">
                    <Amount value={r[c]} />
                  </td>
                ))}
              </tr>
            ))}
            <tr className="total-row">
              <td>{t("gl.balance.total")}</td>
              {totals.map((v, i) => (
                <td key={cols[i]} className="num">
                  {formatAmount(v)}
                </td>
              ))}
            </tr>
          </tbody>
        </table>
      )}
      <ul className="equalities">
        {[0, 1, 2, 3].map((i) => {
          const ok = Math.abs(toNumber(totals[2 * i]) - toNumber(totals[2 * i + 1])) < 0.005;
          return (
            <li key={i} className={ok ? "ok" : "danger"} data-ok={ok}>
              {ok ? "✓ " : "⚠ "}
              {t(`gl.balance.eq${i + 1}`)}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
