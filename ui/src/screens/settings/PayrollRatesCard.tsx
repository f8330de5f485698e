// The payroll figures by month: the built-in table, and the months past it typed by an
// administrator from the law, each figure with its legal source. A month is refused by the
// payroll until its figures are here.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { formatAmount } from "../../lib/format";
import { Chip, DraftFormEnd, SettingsCard, useTableDraft } from "./parts";

interface RatesRow {
  firstMonth: string;
  lastMonth: string;
  minWage: string;
  minWageSource: string;
  carveOut: string;
  carveOutSource: string;
  carveOutGrossCeiling: string;
  carveOutGrossCeilingSource: string;
  typed: boolean;
}

const FIGURES = [
  ["minWage", "minWageSource"],
  ["carveOut", "carveOutSource"],
  ["carveOutGrossCeiling", "carveOutGrossCeilingSource"],
] as const;

type Draft = Record<"month" | (typeof FIGURES)[number][number], string>;

/** The month after the last one the table holds, as YYYY-MM. */
export function nextMonthAfter(rows: { lastMonth: string }[]): string {
  const last = rows
    .map((r) => r.lastMonth)
    .sort()
    .pop();
  if (!last) return "";
  const [y, m] = last.split("-").map(Number);
  return m === 12 ? `${y + 1}-01` : `${y}-${String(m + 1).padStart(2, "0")}`;
}

/** A month as the screens write it: "2027-01" reads "01.2027"; any other text stays. */
export function dotMonth(iso: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(iso);
  return m ? `${m[2]}.${m[1]}` : iso;
}

/** The month typed as ll.aaaa (or already YYYY-MM) in the form the back end keeps. */
export function isoMonth(text: string): string {
  const m = /^\s*(\d{1,2})\.(\d{4})\s*$/.exec(text);
  return m ? `${m[2]}-${m[1].padStart(2, "0")}` : text.trim();
}

export function PayrollRatesCard() {
  const { t } = useTranslation();
  const can = useCan();
  const q = useQuery<RatesRow[]>({
    queryKey: ["payrollRates"],
    queryFn: () => api.payrollRates.list() as Promise<RatesRow[]>,
  });
  const { draft, setDraft, busy, error, submit } = useTableDraft<Draft>({
    queryKey: "payrollRates",
    save: (d) => api.payrollRates.set({ ...d, month: isoMonth(d.month) }),
    saved: (d) => t("settings.payrollRates.saved", { month: dotMonth(isoMonth(d.month)) }),
    failed: t("settings.payrollRates.saveFailed"),
  });
  const rows = q.data ?? [];
  const set = (k: keyof Draft, v: string) => setDraft((d) => (d ? { ...d, [k]: v } : d));
  const period = (r: RatesRow) =>
    r.firstMonth === r.lastMonth ? dotMonth(r.firstMonth) : `${dotMonth(r.firstMonth)} – ${dotMonth(r.lastMonth)}`;

  return (
    <SettingsCard
      id="payrollRates"
      title={t("settings.payrollRates.title")}
      actions={
        can("set_payroll_rates") && !draft ? (
          <button
            type="button"
            className="btn small"
            onClick={() =>
              setDraft({
                month: dotMonth(nextMonthAfter(rows)),
                minWage: "",
                minWageSource: "",
                carveOut: "",
                carveOutSource: "",
                carveOutGrossCeiling: "",
                carveOutGrossCeilingSource: "",
              })
            }
          >
            {t("settings.payrollRates.add")}
          </button>
        ) : null
      }
    >
      <p className="muted">{t("settings.payrollRates.sub")}</p>
      <table className="table" data-testid="payroll-rates">
        <thead>
          <tr>
            <th>{t("settings.payrollRates.period")}</th>
            <th className="num">{t("settings.payrollRates.minWage")}</th>
            <th className="num">{t("settings.payrollRates.carveOut")}</th>
            <th className="num">{t("settings.payrollRates.carveOutGrossCeiling")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.firstMonth}>
              <td>{period(r)}</td>
              {FIGURES.map(([figure, source]) => (
                <td key={figure} className="num" title={r.typed ? r[source] : undefined}>
                  {formatAmount(r[figure])}
                </td>
              ))}
              <td>{r.typed ? <Chip tone="accent">{t("settings.payrollRates.typed")}</Chip> : null}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {draft ? (
        <div className="form-grid" data-testid="payroll-rates-form">
          <label className="wide">
            {t("settings.payrollRates.month")}
            <input
              name="month"
              placeholder="01.2027"
              value={draft.month}
              onChange={(e) => set("month", e.target.value)}
            />
          </label>
          {FIGURES.map(([figure, source]) => (
            <div key={figure} className="row wide">
              <label>
                {t(`settings.payrollRates.${figure}`)}
                <NumberInput name={figure} value={draft[figure]} onChange={(v) => set(figure, v)} />
              </label>
              <label>
                {t("settings.payrollRates.source")}
                <input
                  name={source}
                  placeholder={t("settings.payrollRates.sourceHint")}
                  value={draft[source]}
                  onChange={(e) => set(source, e.target.value)}
                />
              </label>
            </div>
          ))}
          <DraftFormEnd
            error={error}
            busy={busy}
            saveLabel={t("settings.payrollRates.save")}
            onCancel={() => setDraft(null)}
            onSave={() => void submit()}
          />
        </div>
      ) : null}
    </SettingsCard>
  );
}
