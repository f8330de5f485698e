// The Intrastat card: the year's arrivals and dispatches against the threshold that makes the
// statement due.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Chip, QueryErrorBanner } from "../../components/ui";
import { formatMoneyText } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { type IntrastatStatus, intrastatLevel } from "./rules";

export function IntrastatCard({
  query,
  year,
}: {
  query: {
    data?: IntrastatStatus;
    isError: boolean;
    error: unknown;
    refetch: () => Promise<{ isError: boolean; error: unknown }>;
  };
  year: number;
}) {
  const { t } = useTranslation();
  const [checking, setChecking] = useState(false);
  const level = intrastatLevel(query.data);
  const check = async () => {
    setChecking(true);
    try {
      const r = await query.refetch();
      if (r.isError) toast.fail(r.error);
      else toast.success(t("declarations.cards.thresholdsUpdated"));
    } finally {
      setChecking(false);
    }
  };
  const s = query.data;
  return (
    <section className="card decl-card" data-decl="Intrastat">
      <div className="card-head">
        <h2>
          <span className="decl-code">Intrastat</span> {t("declarations.cards.intrastat")}
        </h2>
        {level === "exceeded" ? (
          <Chip tone="danger">{t("declarations.cards.overThreshold")}</Chip>
        ) : level === "approaching" ? (
          <Chip tone="warn">{t("declarations.cards.nearThreshold")}</Chip>
        ) : (
          <Chip tone="accent">{t("declarations.cards.underThreshold")}</Chip>
        )}
      </div>
      <dl>
        <dt>{t("declarations.cards.arrivals", { year })}</dt>
        <dd>{s ? `${formatMoneyText(s.arrivals.ytdRon)} lei` : "—"}</dd>
        <dt>{t("declarations.cards.dispatches", { year })}</dt>
        <dd>{s ? `${formatMoneyText(s.dispatches.ytdRon)} lei` : "—"}</dd>
        <dt>{t("declarations.cards.threshold")}</dt>
        <dd>{s ? `${formatMoneyText(s.thresholdRon)} lei` : "1.000.000,00 lei"}</dd>
      </dl>
      {query.isError ? <QueryErrorBanner error={query.error} label={t("declarations.cards.intrastatLabel")} /> : null}
      <div className="row">
        <button className="btn" disabled={checking} onClick={() => void check()}>
          {checking ? t("declarations.cards.checking") : t("declarations.cards.checkThresholds")}
        </button>
        <button className="btn" disabled>
          {level === "exceeded" ? t("declarations.cards.exportSoon") : t("declarations.cards.exportNotNeeded")}
        </button>
      </div>
    </section>
  );
}
