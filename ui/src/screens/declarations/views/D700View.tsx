// D700, filled by hand section by section: the company's changes of VAT mention, tax regime,
// fiscal address or deregistration.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { openXmlViewer } from "../../../components/viewers/store";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { ConfirmCheck, ExportIssues, type ViewProps, companyHeader, useCompany, useOfficialExport } from "./taxExport";

const TVA_MENTIONS = [
  "inregistrare",
  "anulare",
  "trecerea_la_lunar",
  "trecerea_la_trimestrial",
  "tva_la_incasare_inregistrare",
  "tva_la_incasare_anulare",
] as const;
const REGIMES = [
  "trecerea_la_micro",
  "trecerea_la_profit",
  "modificare_frecventa_profit_lunar",
  "modificare_frecventa_profit_trimestrial",
] as const;

export function D700View({ companyId }: ViewProps) {
  const { t } = useTranslation();
  const company = useCompany(companyId);
  const [f, setF] = useState({
    reprNume: "",
    reprPrenume: "",
    reprFunctie: "Administrator",
    judetCod: "",
    formaJuridica: "SRL",
    tvaMentiune: "",
    tvaData: "",
    regimFiscal: "",
    regimFiscalData: "",
    domiciliuFiscalNou: "",
    motiv: "",
    dataRadiere: "",
  });
  const [ticks, setTicks] = useState({ bifaB3: false, bifaB11: false, bifaB8: false });
  const [dRec, setDRec] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const exp = useOfficialExport();
  const field = (k: keyof typeof f, v: string) => {
    setF({ ...f, [k]: v });
    setConfirmed(false);
  };
  const opt = (v: string) => (v.trim() ? v : undefined);

  const input = () => {
    const c = company.data as Company;
    const h = companyHeader(c);
    return {
      dRec: dRec ? 1 : 0,
      ...ticks,
      sectA: {
        cui: h.cui,
        den: h.den,
        adresa: h.adresa,
        judetCod: f.judetCod.trim() || "B",
        formaJuridica: f.formaJuridica.trim() || "SRL",
        reprNume: f.reprNume,
        reprPrenume: f.reprPrenume,
        reprFunctie: f.reprFunctie.trim() || "Administrator",
        telefon: c.phone ?? "",
        email: c.email ?? "",
      },
      ...(f.tvaMentiune || f.regimFiscal
        ? {
            sectB: {
              tvaMentiune: opt(f.tvaMentiune),
              tvaData: opt(f.tvaData),
              regimFiscal: opt(f.regimFiscal),
              regimFiscalData: opt(f.regimFiscalData),
            },
          }
        : {}),
      ...(f.domiciliuFiscalNou.trim() ? { sectC: { domiciliuFiscalNou: f.domiciliuFiscalNou } } : {}),
      ...(f.motiv.trim() ? { sectD: { motiv: f.motiv, dataRadiere: opt(f.dataRadiere) } } : {}),
    };
  };
  const preview = async () => {
    if (!company.data) return;
    try {
      openXmlViewer({ xml: (await api.d700.previewXml(input())) as string, name: "d700.xml" });
    } catch (err) {
      toast.fail(err, t("reports.d700.previewFailed"));
    }
  };
  const exportXml = (override: boolean) => {
    if (!company.data || !confirmed) return;
    void exp.run(
      override,
      { title: t("reports.d700.saveTitle"), defaultPath: "d700.xml" },
      (path, o) => api.d700.exportXmlOfficial(input(), path, o),
      {
        valid: "reports.d700.savedValid",
        unvalidated: "reports.d700.savedUnvalidated",
        failed: "reports.d700.exportFailed",
      },
    );
  };
  const text = (k: keyof typeof f, label: string, extra: Record<string, unknown> = {}) => (
    <label className="field">
      <span>{label}</span>
      <input value={f[k]} onChange={(e) => field(k, e.target.value)} {...extra} />
    </label>
  );
  const date = (k: keyof typeof f, label: string) => (
    <label className="field">
      <span>{label}</span>
      <DateInput value={f[k]} onChange={(v) => field(k, v)} ariaLabel={label} />
    </label>
  );
  const tick = (k: keyof typeof ticks, label: string) => (
    <label className="check">
      <input
        type="checkbox"
        checked={ticks[k]}
        onChange={(e) => {
          setTicks({ ...ticks, [k]: e.target.checked });
          setConfirmed(false);
        }}
      />{" "}
      {label}
    </label>
  );

  return (
    <section className="card" data-testid="view-d700">
      <h2>D700 — {t("reports.d700.title")}</h2>
      <div className="banner warn">
        <b>{t("reports.d700.manualBanner")}</b> {t("reports.d700.manualText")}
      </div>
      <h3>{t("reports.d700.sectA")}</h3>
      <div className="row">
        {text("reprNume", t("reports.d700.reprNume"))}
        {text("reprPrenume", t("reports.d700.reprPrenume"))}
        {text("reprFunctie", t("reports.d700.reprFunctie"))}
        <label className="field">
          <span>{t("reports.d700.judet")}</span>
          <input
            value={f.judetCod}
            placeholder="B"
            maxLength={2}
            onChange={(e) => field("judetCod", e.target.value.toUpperCase())}
          />
        </label>
        {text("formaJuridica", t("reports.d700.forma"))}
      </div>
      <h3>{t("reports.d700.sectB")}</h3>
      <div className="row">
        <label className="field">
          <span>{t("reports.d700.tva")}</span>
          <select value={f.tvaMentiune} onChange={(e) => field("tvaMentiune", e.target.value)}>
            <option value="">— {t("reports.d700.none")} —</option>
            {TVA_MENTIONS.map((m) => (
              <option key={m} value={m}>
                {t(`reports.d700.tvaOptions.${m}`)}
              </option>
            ))}
          </select>
        </label>
        {date("tvaData", t("reports.d700.tvaData"))}
        <label className="field">
          <span>{t("reports.d700.regim")}</span>
          <select value={f.regimFiscal} onChange={(e) => field("regimFiscal", e.target.value)}>
            <option value="">— {t("reports.d700.none")} —</option>
            {REGIMES.map((m) => (
              <option key={m} value={m}>
                {t(`reports.d700.regimOptions.${m}`)}
              </option>
            ))}
          </select>
        </label>
        {date("regimFiscalData", t("reports.d700.regimData"))}
      </div>
      <div className="row">
        {tick("bifaB3", t("reports.d700.b3"))}
        {tick("bifaB11", t("reports.d700.b11"))}
        {tick("bifaB8", t("reports.d700.b8"))}
      </div>
      <h3>{t("reports.d700.sectC")}</h3>
      <div className="row">{text("domiciliuFiscalNou", t("reports.d700.domiciliu"))}</div>
      <h3>{t("reports.d700.sectD")}</h3>
      <div className="row">
        {text("motiv", t("reports.d700.motiv"))}
        {date("dataRadiere", t("reports.d700.dataRadiere"))}
      </div>
      <label className="check">
        <input
          type="checkbox"
          checked={dRec}
          onChange={(e) => {
            setDRec(e.target.checked);
            setConfirmed(false);
          }}
        />{" "}
        {t("reports.d700.rect")}
      </label>
      <ConfirmCheck checked={confirmed} onChange={setConfirmed}>
        <b>{t("reports.d700.confirm")}</b> {t("reports.d700.confirmText")}
      </ConfirmCheck>
      {!confirmed ? <p className="warn-text">⚠ {t("reports.d700.confirmFirst")}</p> : null}
      <div className="row">
        <button className="btn" onClick={() => void preview()}>
          {t("declarations.card.viewEditXml")}
        </button>
        <button className="btn primary" disabled={!confirmed || exp.busy} onClick={() => exportXml(false)}>
          {t("reports.d700.export")}
        </button>
      </div>
      <ExportIssues exp={exp} onOverride={() => exportXml(true)} />
    </section>
  );
}
