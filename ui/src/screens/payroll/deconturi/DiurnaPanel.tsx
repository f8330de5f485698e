// The per diem check of a delegation: the ceilings and the taxable surplus.
import { useTranslation } from "react-i18next";
import { formatAmount, toNumber } from "../../../lib/format";
import type { DiurnaCalc } from "./deconturiTypes";

export function DiurnaPanel({ calc, days }: { calc: DiurnaCalc; days: string }) {
  const { t } = useTranslation();
  const taxable = toNumber(calc.diurnaImpozabila) > 0;
  return (
    <div className="card" data-testid="diurna-panel">
      <dl>
        <dt>{t("deconturi.diurna.granted")}</dt>
        <dd>{formatAmount(calc.diurnaAcordata)}</dd>
        <dt>{t("deconturi.diurna.nonTaxable")}</dt>
        <dd className="ok">{formatAmount(calc.diurnaNeimpozabila)}</dd>
        <dt>{t("deconturi.diurna.taxable")}</dt>
        <dd className={taxable ? "error" : undefined}>{formatAmount(calc.diurnaImpozabila)}</dd>
      </dl>
      <p className="muted small">
        {t("deconturi.diurna.capA")} {t("deconturi.diurna.perDay", { value: formatAmount(calc.limitAZi) })} ·{" "}
        {t("deconturi.diurna.capB", { days: calc.workingDaysUsed || days })}{" "}
        {t("deconturi.diurna.perDay", { value: formatAmount(calc.limitBZi) })} · {t("deconturi.diurna.cap")}{" "}
        {t("deconturi.diurna.perDay", { value: formatAmount(calc.capZi) })}
      </p>
      {taxable ? (
        <div className="banner warn">
          <b>{t("deconturi.diurna.attention")}</b>{" "}
          {t("deconturi.diurna.taxableNote", { amount: formatAmount(calc.diurnaImpozabila) })}
        </div>
      ) : null}
    </div>
  );
}
