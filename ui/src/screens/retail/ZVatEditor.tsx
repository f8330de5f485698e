// The VAT lines of a Z report: edited while it is a draft, checked against its total.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import { amountText, decOf, fixed2, vatSum, withinBan } from "./zreport";
import { NumberInput } from "../../components/NumberInput";
import { formatRate } from "../../lib/numbers";
import { rateOffered } from "../../components/lineItems";
import { money, type Rate, type VatLine, type ZReport } from "./zShared";

interface EditLine extends VatLine {
  key: number;
}

let nextLineKey = 0;
const withKey = (l: VatLine): EditLine => ({ ...l, key: ++nextLineKey });

export function VatEditor({
  companyId,
  report,
  lines: stored,
  onSaved,
}: {
  companyId: string;
  report: ZReport;
  lines: VatLine[];
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const editable = report.status === "DRAFT" && can("set_fiscal_receipt_vat_lines");
  const rates = useQuery<Rate[]>({ queryKey: ["vat-rates", "active"], queryFn: () => api.vatRates.list(true) });
  const [lines, setLines] = useState<EditLine[]>(() => stored.map(withKey));
  const [saving, setSaving] = useState(false);
  useEffect(() => setLines(stored.map(withKey)), [stored]);
  const sum = vatSum(lines);
  const total = decOf(report.total);
  const matches = withinBan(sum, total);
  const set = (i: number, patch: Partial<EditLine>) =>
    setLines(lines.map((l, k) => (k === i ? { ...l, ...patch } : l)));
  const rateOptions = (rates.data ?? []).filter((r) => rateOffered(Number.parseFloat(r.rate), report.reportDate));

  const save = async () => {
    setSaving(true);
    try {
      await api.fiscalReceipts.setVatLines(
        report.id,
        companyId,
        lines.map((l) => ({
          vatCategory: l.vatCategory,
          rate: l.rate,
          baza: amountText(l.baza),
          tva: amountText(l.tva),
        })),
      );
      toast.success(t("zreports.vatSaved"));
      await onSaved();
    } catch (err) {
      toast.fail(err, t("zreports.vatFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="z-section" data-testid="z-vat">
      <h3>{t("zreports.vatTitle")}</h3>
      {lines.length === 0 ? <p className="muted">{t("zreports.vatEmpty")}</p> : null}
      {lines.length > 0 ? (
        <table className="table compact">
          <thead>
            <tr>
              <th>{t("zreports.vatRate")}</th>
              <th className="num">{t("zreports.vatBase")}</th>
              <th className="num">{t("zreports.vatVat")}</th>
              <th className="num">{t("zreports.vatGross")}</th>
              {editable ? <th /> : null}
            </tr>
          </thead>
          <tbody>
            {lines.map((l, i) => (
              <tr key={l.key} data-vat-line={l.rate}>
                <td>
                  {editable ? (
                    <select
                      aria-label={t("zreports.vatRate")}
                      value={l.rate}
                      onChange={(e) => set(i, { rate: e.target.value })}
                    >
                      {rateOptions.some((r) => r.rate === l.rate) ? null : (
                        <option value={l.rate}>{formatRate(l.rate)}%</option>
                      )}
                      {rateOptions.map((r) => (
                        <option key={r.rate} value={r.rate}>
                          {formatRate(r.rate)}% — {r.label}
                        </option>
                      ))}
                    </select>
                  ) : (
                    `${formatRate(l.rate)}%`
                  )}
                </td>
                <td className="num">
                  {editable ? (
                    <NumberInput
                      aria-label={t("zreports.vatBase")}
                      value={l.baza}
                      onChange={(v) => set(i, { baza: v })}
                    />
                  ) : (
                    money(l.baza)
                  )}
                </td>
                <td className="num">
                  {editable ? (
                    <NumberInput aria-label={t("zreports.vatVat")} value={l.tva} onChange={(v) => set(i, { tva: v })} />
                  ) : (
                    money(l.tva)
                  )}
                </td>
                <td className="num">{money(fixed2(vatSum([l])))}</td>
                {editable ? (
                  <td>
                    <button
                      className="icon-btn"
                      aria-label={t("zreports.vatRemove")}
                      onClick={() => setLines(lines.filter((_, k) => k !== i))}
                    >
                      ×
                    </button>
                  </td>
                ) : null}
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      <p className={matches ? "muted" : "error"} data-testid="z-vat-sum">
        {t("zreports.vatSum", { sum: money(fixed2(sum)) })}
        {matches ? " ✓" : ` ${t("zreports.vatMismatch", { total: money(fixed2(total)) })}`}
      </p>
      {editable ? (
        <div className="row">
          <button
            className="btn small"
            onClick={() =>
              setLines([
                ...lines,
                withKey({ vatCategory: "S", rate: rateOptions[0]?.rate ?? "21", baza: "0.00", tva: "0.00" }),
              ])
            }
          >
            {t("zreports.vatAdd")}
          </button>
          <button className="btn small primary" disabled={!matches || saving} onClick={() => void save()}>
            {t("zreports.vatSave")}
          </button>
        </div>
      ) : null}
    </section>
  );
}
