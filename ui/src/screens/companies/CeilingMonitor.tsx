// Turnover against the micro-enterprise, VAT-registration and cash-VAT ceilings of the
// active company, for the current year.
import { type ReactNode, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip } from "../../components/ui";
import { formatDateShort, formatInteger } from "../../lib/format";
import { toast } from "../../lib/toast";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import {
  cashVatPct,
  formatRate,
  levelChip,
  meterWidth,
  rateFromAnswer,
  type Level,
  type TaxRegimeStatus,
  type VatRegistrationStatus,
} from "./ceilings";

const TONE: Record<string, "ok" | "warn" | "danger" | "muted"> = { ok: "ok", approaching: "warn", exceeded: "danger" };

function CeilingCard(props: {
  title: string;
  sub: ReactNode;
  level: Level | null;
  value: string | null;
  ceiling: string;
  pct: number | null;
  foot: string;
}) {
  const { t } = useTranslation();
  const { level, pct } = props;
  const known = level !== null && levelChip(level) !== "na";
  return (
    <div className="card ceiling" data-testid="ceiling-card">
      <div className="card-head">
        <strong>{props.title}</strong>
        {level ? <Chip tone={TONE[level] ?? "muted"}>{t(`companies.ceilings.${levelChip(level)}`)}</Chip> : null}
      </div>
      <p className="muted small">{props.sub}</p>
      <p>
        {known && props.value !== null ? <b>{formatInteger(props.value)}</b> : null}{" "}
        <span className="muted">{t("companies.ceilings.ofCeiling", { amount: formatInteger(props.ceiling) })}</span>
      </p>
      <div className="meter">
        <span className={`fill ${TONE[level ?? ""] ?? ""}`} style={{ width: `${known ? meterWidth(pct) : 0}%` }} />
      </div>
      <p className="row between small">
        <span>{known && pct !== null ? `${pct}%` : "n/a"}</span>
        <span className="muted">{props.foot}</span>
      </p>
    </div>
  );
}

export function CeilingMonitor({ company }: { company: Company }) {
  const { t } = useTranslation();
  const year = new Date().getFullYear();
  const qc = useQueryClient();
  const yearEnd = `${year - 1}-12-31`;
  // The ceilings are converted at the rate the program keeps for the previous year's end;
  // none kept is said, with the way to fetch it from the bank or type it on the D100.
  const regime = useQuery<TaxRegimeStatus>({
    queryKey: keys.ceilings(company.id, year),
    queryFn: () => api.companies.taxRegimeStatus(company.id, year),
  });
  const [fetching, setFetching] = useState(false);
  const fetchRate = async () => {
    setFetching(true);
    try {
      const rate = rateFromAnswer(await api.bnr.fetchRate("EUR", yearEnd));
      if (rate === null) throw new Error(t("companies.ceilings.rateFetchFailed"));
      await qc.invalidateQueries({ queryKey: keys.eurRate(year - 1) });
      await qc.invalidateQueries({ queryKey: ["ceilings"] });
      await regime.refetch();
    } catch (e) {
      toast.fail(e, t("companies.ceilings.rateFetchFailed"));
    } finally {
      setFetching(false);
    }
  };
  const vat = useQuery<VatRegistrationStatus>({
    queryKey: keys.vatCeiling(company.id, year),
    queryFn: () => api.companies.vatRegistrationStatus(company.id, year),
  });
  const r = regime.data;
  const v = vat.data;
  const microCeiling = r?.ceilingRon ?? "";
  const microLevel = r?.level ?? null;
  const rateKept = r?.eurRate ?? null;

  return (
    <section className="ceilings" data-testid="ceiling-monitor">
      <h2>
        {t("companies.ceilings.title")} — {company.legalName}{" "}
        <span className="muted small">
          {t("companies.ceilings.turnover", { year, amount: formatInteger(r?.ytdTurnoverRon ?? 0) })}
        </span>
      </h2>
      {r && (r.level === "approaching" || r.level === "exceeded") ? (
        <div className={`banner ${r.level === "exceeded" ? "danger" : "warn"}`} role="status">
          <span>
            <b>
              {t(
                r.level === "exceeded" ? "companies.ceilings.bannerExceeded" : "companies.ceilings.bannerApproaching",
                { pct: r.pct },
              )}
            </b>{" "}
            {t("companies.ceilings.bannerText1", { amount: formatInteger(r.ceilingRon) })}{" "}
            <b>{t("companies.ceilings.bannerBold")}</b> {t("companies.ceilings.bannerText2")}
          </span>
        </div>
      ) : null}
      <div className="cards">
        <CeilingCard
          title={t("companies.ceilings.microTitle")}
          sub={
            rateKept ? (
              <>
                {t("companies.ceilings.microSubKept", {
                  date: formatDateShort(r?.eurRateDate ?? yearEnd),
                  rate: formatRate(Number(rateKept)),
                })}{" "}
                {formatInteger(microCeiling)} lei
              </>
            ) : r ? (
              <span data-testid="ceiling-no-rate">
                {t("companies.ceilings.microSubNone", { date: formatDateShort(yearEnd) })}{" "}
                <button type="button" className="btn small" disabled={fetching} onClick={() => void fetchRate()}>
                  {t("companies.ceilings.rateFetch")}
                </button>{" "}
                {t("companies.ceilings.rateOr")} <Link to="/declarations">{t("companies.ceilings.rateTypeD100")}</Link>
              </span>
            ) : (
              t("shared.common.loading")
            )
          }
          level={microLevel}
          value={r?.ytdTurnoverRon ?? null}
          ceiling={microCeiling}
          pct={r ? r.pct : null}
          foot={
            microLevel === "na"
              ? r?.note || t("companies.ceilings.microFootNa")
              : microLevel === "none"
                ? t("companies.ceilings.microFootNoRate")
                : t("companies.ceilings.microFoot")
          }
        />
        <CeilingCard
          title={t("companies.ceilings.vatTitle")}
          sub={
            <>
              {t("companies.ceilings.vatSub")} {formatInteger(v?.plafonRon ?? 395_000)} lei{" "}
              {t("companies.ceilings.vatSubTail")}
            </>
          }
          level={v ? (v.applicable ? v.level : "na") : null}
          value={v?.applicable ? v.ytdTurnoverRon : null}
          ceiling={v?.plafonRon ?? "395000"}
          pct={v?.applicable ? v.pct : null}
          foot={
            !v || v.applicable
              ? v?.level === "exceeded"
                ? t("companies.ceilings.vatFootExceeded")
                : t("companies.ceilings.vatFoot")
              : t("companies.ceilings.vatFootNa")
          }
        />
        <CeilingCard
          title={t("companies.ceilings.cashTitle")}
          sub={
            <>
              {t("companies.ceilings.cashSub")} {formatInteger(r?.cashVatPlafonRon ?? 5_000_000)} lei{" "}
              {t("companies.ceilings.cashSubTail")}
            </>
          }
          level={r?.cashVatLevel ?? null}
          value={r?.ytdTurnoverRon ?? null}
          ceiling={r?.cashVatPlafonRon ?? "5000000"}
          pct={r ? cashVatPct(r) : null}
          foot={
            r?.cashVatLevel === "na"
              ? r.cashVatNote || t("companies.ceilings.cashFootNa")
              : r?.cashVatLevel === "exceeded"
                ? r.cashVatNote || t("companies.ceilings.cashFootExceeded")
                : t("companies.ceilings.cashFoot")
          }
        />
      </div>
    </section>
  );
}
