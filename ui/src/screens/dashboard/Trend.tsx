// The six-month trend: revenue and expense of each month side by side, the chosen month marked.
import { useTranslation } from "react-i18next";
import { formatInteger, toNumber } from "../../lib/format";
import type { Pnl } from "./answers";

export function Trend({
  months,
  selected,
  series,
  missing,
  current,
}: {
  months: string[];
  selected: string;
  series: (Pnl | undefined)[];
  missing: boolean;
  current: Pnl | undefined;
}) {
  const { t } = useTranslation();
  const values = series.map((p) => ({ revenue: toNumber(p?.totalRevenue), expense: toNumber(p?.totalExpense) }));
  const largest = Math.max(0, ...values.flatMap((v) => [v.revenue, v.expense]));
  const revenue = toNumber(current?.totalRevenue);
  const margin = revenue > 0 ? Math.round(((revenue - toNumber(current?.totalExpense)) / revenue) * 100) : 0;
  return (
    <section className="card" data-testid="dash-trend">
      <h2>{t("dashboard.trend.title")}</h2>
      <p className="muted">
        {t("dashboard.trend.subtitle")}
        {current ? ` · ${t("dashboard.trend.margin", { pct: margin })}` : ""}
      </p>
      {missing ? (
        <p className="muted">{t("dashboard.later")}</p>
      ) : largest === 0 ? (
        <p className="muted">{t("dashboard.trend.empty")}</p>
      ) : (
        <div className="dash-chart">
          {months.map((m, i) => {
            const name = t(`dashboard.months.${Number(m.slice(5, 7)) - 1}`);
            const v = values[i];
            return (
              <div
                key={m}
                className={m === selected ? "col selected" : "col"}
                title={`${name}: ${t("dashboard.trend.revenue")} ${formatInteger(Math.round(v.revenue))} · ${t("dashboard.trend.expense")} ${formatInteger(Math.round(v.expense))}`}
              >
                <span
                  className="bar revenue"
                  style={{ height: Math.max(4, Math.round((v.revenue / largest) * 170)) }}
                />
                <span
                  className="bar expense"
                  style={{ height: Math.max(4, Math.round((v.expense / largest) * 170)) }}
                />
                <span className="muted">{name}</span>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}
