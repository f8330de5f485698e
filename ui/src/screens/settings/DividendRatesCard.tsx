// The dividend tax rate by year: the built-in table, and the years past it typed by an
// administrator from the law. A dividend of a year missing here is refused.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { Chip, DraftFormEnd, SettingsCard, useTableDraft } from "./parts";

interface RateRow {
  firstDay: string;
  lastDay: string;
  rate: number;
  source: string;
  typed: boolean;
}

export function DividendRatesCard() {
  const { t } = useTranslation();
  const can = useCan();
  const q = useQuery<RateRow[]>({
    queryKey: ["dividendRates"],
    queryFn: () => api.payrollRates.listDividendRates() as Promise<RateRow[]>,
  });
  const rows = q.data ?? [];
  const { draft, setDraft, busy, error, submit } = useTableDraft<{ year: string; rate: string; source: string }>({
    queryKey: "dividendRates",
    save: (d) => api.payrollRates.setDividendRate({ year: Number(d.year), rate: Number(d.rate), source: d.source }),
    saved: (d) => t("settings.dividendRates.saved", { year: d.year }),
    failed: t("settings.dividendRates.saveFailed"),
  });
  const nextYear = () => String(Math.max(0, ...rows.map((r) => Number(r.lastDay.slice(0, 4)))) + 1);

  return (
    <SettingsCard
      id="dividendRates"
      title={t("settings.dividendRates.title")}
      actions={
        can("set_dividend_rate") && !draft ? (
          <button
            type="button"
            className="btn small"
            onClick={() => setDraft({ year: nextYear(), rate: "", source: "" })}
          >
            {t("settings.dividendRates.add")}
          </button>
        ) : null
      }
    >
      <table className="table" data-testid="dividend-rates">
        <thead>
          <tr>
            <th>{t("settings.dividendRates.period")}</th>
            <th className="num">{t("settings.dividendRates.rate")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.firstDay}>
              <td>{`${r.firstDay} – ${r.lastDay}`}</td>
              <td className="num" title={r.typed ? r.source : undefined}>{`${r.rate}%`}</td>
              <td>{r.typed ? <Chip tone="accent">{t("settings.payrollRates.typed")}</Chip> : null}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {draft ? (
        <div className="form-grid" data-testid="dividend-rates-form">
          <label>
            {t("settings.dividendRates.year")}
            <input
              name="year"
              inputMode="numeric"
              value={draft.year}
              onChange={(e) => setDraft({ ...draft, year: e.target.value })}
            />
          </label>
          <label>
            {t("settings.dividendRates.rate")}
            <input
              name="rate"
              inputMode="numeric"
              value={draft.rate}
              onChange={(e) => setDraft({ ...draft, rate: e.target.value })}
            />
          </label>
          <label className="wide">
            {t("settings.payrollRates.source")}
            <input
              name="source"
              placeholder={t("settings.dividendRates.sourceHint")}
              value={draft.source}
              onChange={(e) => setDraft({ ...draft, source: e.target.value })}
            />
          </label>
          <DraftFormEnd
            error={error}
            busy={busy}
            saveLabel={t("settings.dividendRates.save")}
            onCancel={() => setDraft(null)}
            onSave={() => void submit()}
          />
        </div>
      ) : null}
    </SettingsCard>
  );
}
