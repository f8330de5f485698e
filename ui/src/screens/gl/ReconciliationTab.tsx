// The ledger of the chosen month's VAT period against the VAT return: 4427 and 4426 beside the VAT the
// return computes from the documents, and whether all debits equal all credits.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { formatAmount, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useVatPeriod, vatRangeLabel, vatRangeOfDay } from "../../lib/vatPeriod";
import type { GlReconciliation } from "./closing";

interface Props {
  companyId: string;
  from: string;
  to: string;
  label: string;
  active: boolean;
}

export function ReconciliationTab({ companyId, from: monthFrom, label: monthLabel, active }: Props) {
  const { t } = useTranslation();
  // Set against the return of the company's VAT period: a quarterly payer's quarter.
  const { period, known } = useVatPeriod(companyId);
  const vat = vatRangeOfDay(period, monthFrom);
  const { from, to } = vat;
  const label = vat.quarter ? vatRangeLabel(t, vat, Number(from.slice(0, 4))) : monthLabel;
  const [r, setR] = useState<GlReconciliation | null>(null);
  const [busy, setBusy] = useState(false);

  // Runs at each opening of the tab, and again when the company or the month changes while
  // it is shown.
  const run = useCallback(
    async (announce: boolean) => {
      setBusy(true);
      setR(null);
      try {
        const res = (await api.gl.reconcile(companyId, from, to)) as GlReconciliation;
        setR(res);
        if (!announce) return;
        const n = res.discrepancies.length;
        if (res.balanced && n === 0) toast.success(t("gl_close.reconcile.ok"));
        else if (n > 0) toast.warn(t("gl_close.reconcile.withDiscrepancies", { count: n }));
        else toast.info(t("gl_close.reconcile.checkReport"));
      } catch (err) {
        toast.fail(err, t("gl_close.reconcile.failed"));
      } finally {
        setBusy(false);
      }
    },
    [companyId, from, to, t],
  );

  useEffect(() => {
    if (active && known) void run(false);
  }, [run, active, known]);

  // The totals first, then each kind of VAT by the return's rows it fills.
  const rows = r
    ? [
        {
          key: "collected",
          label: "gl_close.reconcile.collected",
          row: "R17",
          gl: r.vatCollectedGl,
          d300: r.vatCollectedD300,
          documents: [] as string[],
        },
        {
          key: "deductible",
          label: "gl_close.reconcile.deductible",
          row: "R27, R30",
          gl: r.vatDeductibleGl,
          d300: r.vatDeductibleD300,
          documents: [] as string[],
        },
        ...(r.rows ?? []).map((k) => ({
          key: `kind-${k.key}`,
          label: `gl_close.reconcile.kind.${k.key}`,
          row: k.d300Row,
          gl: k.gl,
          d300: k.d300,
          documents: k.documents,
        })),
      ]
    : [];
  const n = r?.discrepancies.length ?? 0;
  const turnoverEqual = r !== null && Math.abs(toNumber(r.totalDebit) - toNumber(r.totalCredit)) < 0.005;

  return (
    <section className="card" data-testid="gl-reconciliation">
      <h2>{t("gl_close.reconcile.title", { period: label })}</h2>
      <button className="btn" disabled={busy} onClick={() => void run(true)}>
        {busy ? t("gl_close.reconcile.running") : t("gl_close.reconcile.rerun")}
      </button>
      {!r ? (
        <p className="muted">{busy ? t("gl_close.reconcile.checking") : t("gl_close.reconcile.before")}</p>
      ) : (
        <>
          {n > 0 ? (
            <div className="banner danger" data-testid="gl-reconcile-banner">
              {t("gl_close.reconcile.bannerCount", { count: n })} {r.discrepancies.join(" · ")}
            </div>
          ) : r.balanced ? (
            <div className="banner ok" data-testid="gl-reconcile-banner">
              <b>{t("gl_close.reconcile.none")}</b> {t("gl_close.reconcile.aligned", { period: label })}
            </div>
          ) : null}
          <table className="table">
            <thead>
              <tr>
                {["item", "row", "gl", "d300", "diff", "status"].map((c) => (
                  <th key={c}>{t(`gl_close.reconcile.col.${c}`)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const diff = Math.abs(toNumber(row.gl) - toNumber(row.d300));
                const ok = diff <= 0.01 + 1e-9;
                return (
                  <tr key={row.key} data-vat={row.key}>
                    <td>
                      {t(row.label)}
                      {row.documents.length > 0 ? (
                        <ul className="muted" data-testid="gl-reconcile-documents">
                          {row.documents.map((d) => (
                            <li key={d}>{d}</li>
                          ))}
                        </ul>
                      ) : null}
                    </td>
                    <td>{row.row || "—"}</td>
                    <td className="num">{formatAmount(row.gl)}</td>
                    <td className="num">{formatAmount(row.d300)}</td>
                    <td className={diff >= 0.005 ? "num danger" : "num"}>{formatAmount(diff)}</td>
                    <td>
                      <span className={ok ? "chip ok" : "chip danger"}>
                        {ok ? t("gl_close.reconcile.statusOk") : t("gl_close.reconcile.statusBad")}
                      </span>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <ul className="equalities">
            <li className={turnoverEqual ? "ok" : "danger"} data-ok={turnoverEqual}>
              {turnoverEqual ? "✓ " : "⚠ "}
              {t("gl_close.reconcile.turnover", {
                debit: formatAmount(r.totalDebit),
                credit: formatAmount(r.totalCredit),
                eq: turnoverEqual ? "=" : "≠",
              })}
            </li>
            <li className={n === 0 ? "ok" : "danger"} data-ok={n === 0}>
              {n === 0 ? "✓ " : "⚠ "}
              {n === 0 ? t("gl_close.reconcile.noDiscrepancies") : t("gl_close.reconcile.bannerCount", { count: n })}
            </li>
          </ul>
        </>
      )}
    </section>
  );
}
