// The banners of the ceilings a company nears or passes this year: the micro-enterprise and VAT
// turnover, the cash-VAT ceiling and the Intrastat thresholds.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { formatInteger } from "../../lib/format";
import { formatRate, type TaxRegimeStatus, type VatRegistrationStatus } from "../companies/ceilings";
import type { Intrastat } from "./answers";

export function CeilingBanners({
  regime,
  vat,
  intrastat,
  year,
  eurRate,
}: {
  regime?: TaxRegimeStatus;
  vat?: VatRegistrationStatus;
  intrastat?: Intrastat;
  year: number;
  eurRate: string | null;
}) {
  const { t } = useTranslation();
  const out: ReactNode[] = [];
  const tone = (level: string) => (level === "exceeded" ? "danger" : "warn");
  const shows = (level?: string) => level === "exceeded" || level === "approaching";
  if (regime && shows(regime.level))
    out.push(
      <div key="micro" className={`banner ${tone(regime.level)}`} data-banner="micro">
        <b>{t(`dashboard.ceilings.micro.${regime.level}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(regime.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.micro.body", { pct: regime.pct, rate: formatRate(Number(eurRate ?? 0)) })}
      </div>,
    );
  if (vat?.applicable && shows(vat.level))
    out.push(
      <div key="vat" className={`banner ${tone(vat.level)}`} data-banner="vat">
        <b>{t(`dashboard.ceilings.vat.${vat.level}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(vat.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.vat.body", { pct: vat.pct, plafon: formatInteger(vat.plafonRon) })}
      </div>,
    );
  if (regime && shows(regime.cashVatLevel))
    out.push(
      <div key="cashVat" className={`banner ${tone(regime.cashVatLevel)}`} data-banner="cashVat">
        <b>{t(`dashboard.ceilings.cashVat.${regime.cashVatLevel}`)}</b> {t("dashboard.ceilings.turnover", { year })}{" "}
        <b>{formatInteger(regime.ytdTurnoverRon)}</b>{" "}
        {t("dashboard.ceilings.cashVat.body", { plafon: formatInteger(regime.cashVatPlafonRon) })}
      </div>,
    );
  for (const flow of ["dispatches", "arrivals"] as const) {
    const f = intrastat?.[flow];
    if (!f || !shows(f.level)) continue;
    const label = t(`dashboard.ceilings.intrastat.${flow}`);
    out.push(
      <div key={flow} className={`banner ${tone(f.level)}`} data-banner={`intrastat-${flow}`}>
        <b>{t(`dashboard.ceilings.intrastat.${f.level}`, { label })}</b>{" "}
        {t("dashboard.ceilings.intrastat.value", { label, year })} <b>{formatInteger(f.ytdRon)}</b>{" "}
        {t("dashboard.ceilings.intrastat.body", { pct: f.pct, threshold: formatInteger(intrastat.thresholdRon) })}
      </div>,
    );
  }
  return <>{out}</>;
}
