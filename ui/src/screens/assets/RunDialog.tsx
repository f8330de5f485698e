// The monthly depreciation run: the month and year to post, with the screen's own estimate of
// what each asset will charge before the back end computes the exact note.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Modal } from "../../components/ui";
import { add, formatDec, ZERO } from "../../lib/decimal";
import { formatAmount } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { Asset, RunResult } from "./assetTypes";
import { runPreview } from "./estimate";

export function lastDay(month: string): string {
  const [y, m] = month.split("-").map(Number);
  const d = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return `${month}-${String(d).padStart(2, "0")}`;
}

const MONTHS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function RunDialog({
  companyId,
  assets,
  month,
  onMonth,
  onRun,
  onClose,
}: {
  companyId: string;
  assets: Asset[];
  /** The chosen month, YYYY-MM. */
  month: string;
  onMonth: (month: string) => void;
  onRun: (result: RunResult, month: string) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [y, m] = month.split("-").map(Number);
  const thisYear = new Date().getFullYear();
  const name = t(`assets.months.${m}`);
  const rows = runPreview(assets, y, m);
  const total = rows.reduce((sum, r) => add(sum, r.amount), ZERO);
  const choose = (year: number, mo: number) => onMonth(`${year}-${String(mo).padStart(2, "0")}`);

  const run = async () => {
    setBusy(true);
    try {
      const r = (await api.assets.runDepreciation(companyId, `${month}-01`, lastDay(month))) as RunResult;
      if (r.posted) toast.success(t("assets.run.posted", { total: formatAmount(r.totalAmount) }));
      else toast.info(t("assets.run.nothing"));
      onRun(r, month);
    } catch (err) {
      toast.fail(err, t("assets.run.failed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={t("assets.run.title", { month: capitalised(name), year: y })} onClose={onClose} width={620}>
      <p className="muted">{t("assets.run.sub")}</p>
      <div className="form-grid">
        <label>
          {t("assets.run.month")}
          <select value={m} onChange={(e) => choose(y, Number(e.target.value))}>
            {MONTHS.map((n) => (
              <option key={n} value={n}>
                {t(`assets.months.${n}`)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("assets.run.year")}
          <select value={y} onChange={(e) => choose(Number(e.target.value), m)}>
            {[thisYear - 1, thisYear, thisYear + 1].map((year) => (
              <option key={year} value={year}>
                {year}
              </option>
            ))}
          </select>
        </label>
      </div>
      {rows.length === 0 ? (
        <p className="muted" data-testid="assets-preview-empty">
          {t("assets.run.previewEmpty")}
        </p>
      ) : (
        <table className="table" data-testid="assets-preview">
          <thead>
            <tr>
              <th>{t("assets.run.asset")}</th>
              <th>{t("assets.run.note")}</th>
              <th className="num">{t("assets.run.amount")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.asset.id}>
                <td>
                  {r.asset.assetCode} · {r.asset.description}
                </td>
                <td>6811 = {r.amortAccount}</td>
                <td className="num">{formatDec(r.amount)}</td>
              </tr>
            ))}
            <tr>
              <td colSpan={2}>{t("assets.run.previewTotal", { month: name })}</td>
              <td className="num">{formatDec(total)}</td>
            </tr>
          </tbody>
        </table>
      )}
      <p className="muted">{t("assets.run.estimateNote")}</p>
      <div className="actions">
        <button type="button" className="btn" onClick={onClose}>
          {t("assets.form.cancel")}
        </button>
        <button className="btn primary" disabled={busy} onClick={() => void run()}>
          {busy ? t("assets.run.running") : t("assets.run.action")}
        </button>
      </div>
    </Modal>
  );
}
