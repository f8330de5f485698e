// The month-end revaluation of foreign-currency balances: runs the back end's revaluation of
// the chosen month and shows its two registers (invoices and treasury).
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatPeriodName, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";

interface FxResult {
  rowsPosted: number;
  treasuryRowsPosted: number;
  totalFavorable: string;
  totalUnfavorable: string;
  netDiff: string;
  treasuryFavorable: string;
  treasuryUnfavorable: string;
}

interface FxInvoiceRow {
  id: string;
  invoiceKind: string;
  currency: string;
  foreignOutstanding: string;
  priorRate: string;
  monthEndRate: string;
  priorLei: string;
  revaluedLei: string;
  diffLei: string;
}

interface FxTreasuryRow {
  id: string;
  treasuryKind: string;
  glAccount: string;
  currency: string;
  foreignBalance: string;
  monthEndRate: string;
  priorLei: string;
  revaluedLei: string;
  diffLei: string;
}

function Diff({ value }: { value: string }) {
  const n = toNumber(value);
  return (
    <td className={`num ${n >= 0 ? "ok" : "danger"}`}>
      {n >= 0 ? "+" : ""}
      {formatAmount(value)}
    </td>
  );
}

export function FxRevaluationCard({ companyId, period }: { companyId: string; period: string }) {
  const { t, i18n } = useTranslation();
  // The month as the user reads it ("decembrie 2026"); the commands take it as "2026-12".
  const shown = formatPeriodName(period, i18n.language);
  const qc = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [r, setR] = useState<FxResult | null>(null);
  const [invoices, setInvoices] = useState<FxInvoiceRow[]>([]);
  const [treasury, setTreasury] = useState<FxTreasuryRow[]>([]);

  const run = async () => {
    const ok = await confirmDialog(t("gl_close.fx.confirm", { period: shown }), t("gl_close.fx.confirmTitle"));
    if (!ok) return;
    setBusy(true);
    try {
      const res = (await api.gl.computeFxRevaluation(companyId, period)) as FxResult;
      const [inv, tr] = await Promise.all([
        api.gl.listFxRevaluations(companyId, period) as Promise<FxInvoiceRow[]>,
        api.gl.listFxTreasuryRevaluations(companyId, period) as Promise<FxTreasuryRow[]>,
      ]);
      setR(res);
      setInvoices(inv);
      setTreasury(tr);
      if (res.rowsPosted + res.treasuryRowsPosted === 0) {
        toast.info(t("gl_close.fx.none", { period: shown }));
        return;
      }
      toast.success(
        t("gl_close.fx.done", {
          period: shown,
          n: res.rowsPosted,
          t: res.treasuryRowsPosted,
          fav: formatAmount(toNumber(res.totalFavorable) + toNumber(res.treasuryFavorable)),
          unfav: formatAmount(toNumber(res.totalUnfavorable) + toNumber(res.treasuryUnfavorable)),
        }),
      );
      await qc.invalidateQueries({ queryKey: ["gl"] });
    } catch (err) {
      toast.fail(err, t("gl_close.fx.failed"));
    } finally {
      setBusy(false);
    }
  };

  const posted = r !== null && r.rowsPosted + r.treasuryRowsPosted > 0;
  const chip = !r ? (
    <span className="chip">{t("gl_close.fx.notRun")}</span>
  ) : posted ? (
    <span className="chip ok">{t("gl_close.fx.counts", { n: r.rowsPosted, t: r.treasuryRowsPosted })}</span>
  ) : (
    <span className="chip">{t("gl_close.fx.noDiff")}</span>
  );
  const rate = (v: string) => formatAmount(v, 4);
  return (
    <section className="card" data-testid="gl-fx-reval">
      <h2>
        {t("gl_close.fx.title", { period: shown })} {chip}
      </h2>
      {r && r.rowsPosted > 0 ? (
        <table className="table">
          <tbody>
            <tr>
              <td>{t("gl_close.fx.favorable")}</td>
              <td className="num">+{formatAmount(r.totalFavorable)}</td>
            </tr>
            <tr>
              <td>{t("gl_close.fx.unfavorable")}</td>
              <td className="num">-{formatAmount(r.totalUnfavorable)}</td>
            </tr>
            <tr>
              <td>{t("gl_close.fx.net")}</td>
              <td className="num">
                {toNumber(r.netDiff) >= 0 ? "+" : ""}
                {formatAmount(r.netDiff)}
              </td>
            </tr>
          </tbody>
        </table>
      ) : null}
      {r && r.treasuryRowsPosted > 0 ? (
        <table className="table">
          <tbody>
            <tr>
              <td>{t("gl_close.fx.treasuryFavorable")}</td>
              <td className="num">+{formatAmount(r.treasuryFavorable)}</td>
            </tr>
            <tr>
              <td>{t("gl_close.fx.treasuryUnfavorable")}</td>
              <td className="num">-{formatAmount(r.treasuryUnfavorable)}</td>
            </tr>
          </tbody>
        </table>
      ) : null}
      {invoices.length > 0 ? (
        <table className="table" data-testid="gl-fx-invoices">
          <thead>
            <tr>
              <th>{t("gl_close.fx.cols.account")}</th>
              <th>{t("gl_close.fx.cols.currency")}</th>
              <th className="num">{t("gl_close.fx.cols.foreign")}</th>
              <th className="num">{t("gl_close.fx.cols.priorRate")}</th>
              <th className="num">{t("gl_close.fx.cols.monthRate")}</th>
              <th className="num">{t("gl_close.fx.cols.prior")}</th>
              <th className="num">{t("gl_close.fx.cols.revalued")}</th>
              <th className="num">{t("gl_close.fx.cols.diff")}</th>
            </tr>
          </thead>
          <tbody>
            {invoices.map((row) => (
              <tr key={row.id}>
                <td>{row.invoiceKind === "ISSUED" ? "4111" : "401"}</td>
                <td>{row.currency}</td>
                <td className="num">{formatAmount(row.foreignOutstanding)}</td>
                <td className="num">{rate(row.priorRate)}</td>
                <td className="num">{rate(row.monthEndRate)}</td>
                <td className="num">{formatAmount(row.priorLei)}</td>
                <td className="num">{formatAmount(row.revaluedLei)}</td>
                <Diff value={row.diffLei} />
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {treasury.length > 0 ? (
        <>
          <h3>{t("gl_close.fx.treasuryTitle")}</h3>
          <table className="table" data-testid="gl-fx-treasury">
            <thead>
              <tr>
                <th>{t("gl_close.fx.cols.kind")}</th>
                <th>{t("gl_close.fx.cols.gl")}</th>
                <th>{t("gl_close.fx.cols.currency")}</th>
                <th className="num">{t("gl_close.fx.cols.foreign")}</th>
                <th className="num">{t("gl_close.fx.cols.monthRate")}</th>
                <th className="num">{t("gl_close.fx.cols.prior")}</th>
                <th className="num">{t("gl_close.fx.cols.revalued")}</th>
                <th className="num">{t("gl_close.fx.cols.diff")}</th>
              </tr>
            </thead>
            <tbody>
              {treasury.map((row) => (
                <tr key={row.id}>
                  <td>{row.treasuryKind === "BANK" ? t("gl_close.fx.bank") : t("gl_close.fx.cash")}</td>
                  <td>{row.glAccount}</td>
                  <td>{row.currency}</td>
                  <td className="num">{formatAmount(row.foreignBalance)}</td>
                  <td className="num">{rate(row.monthEndRate)}</td>
                  <td className="num">{formatAmount(row.priorLei)}</td>
                  <td className="num">{formatAmount(row.revaluedLei)}</td>
                  <Diff value={row.diffLei} />
                </tr>
              ))}
            </tbody>
          </table>
        </>
      ) : null}
      <button className="btn primary" disabled={busy} onClick={() => void run()}>
        {busy ? t("gl_close.fx.running") : posted ? t("gl_close.fx.again") : t("gl_close.fx.button")}
      </button>
    </section>
  );
}
