// D100 of the reporting quarter: the tax computed from the books, the dividend tax withheld
// beside it, and the export once the user has confirmed the figures.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { ZERO, formatDec, parseDec } from "../../../lib/decimal";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import {
  ConfirmCheck,
  ExportIssues,
  type ViewProps,
  companyHeader,
  computeD100,
  type D100Result,
  dmy,
  quarterOf,
  showXml,
  useCompany,
  useOfficialExport,
  wholeLei,
} from "./taxExport";

// The dividend-tax rows the D100 carries (the non-resident tax goes with another form), and
// the budget account each is paid into.
const DIVIDEND_BUDGET: Record<string, string> = { "604": "5503XXXXXX", "150": "5503XXXXXX" };

export function D100View({ companyId, dateFrom }: ViewProps) {
  const { t } = useTranslation();
  const company = useCompany(companyId);
  const qr = quarterOf(dateFrom);
  const [prior, setPrior] = useState("");
  const [caen, setCaen] = useState("");
  const [result, setResult] = useState<D100Result | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [computing, setComputing] = useState(false);
  // The bank's EUR rate of the previous year's end, typed when none is kept.
  const [rateNeeded, setRateNeeded] = useState(false);
  const [eurRate, setEurRate] = useState("");
  const [eurRateDate, setEurRateDate] = useState(`${qr.year - 1}-12-31`);
  const exp = useOfficialExport();

  const compute = async () => {
    setComputing(true);
    try {
      const typed = rateNeeded && eurRate.trim() !== "" ? { value: eurRate, date: eurRateDate } : undefined;
      setResult(await computeD100(companyId, dateFrom, prior, caen, typed));
      setConfirmed(false);
    } catch (err) {
      if (errorText(err, "").includes("Cursul BNR pentru EUR")) setRateNeeded(true);
      toast.fail(err, t("reports.d100.computeFailed"));
    } finally {
      setComputing(false);
    }
  };
  // The dividend tax is declared whether or not the quarter's main obligation is.
  const dividendRows = (result?.dividendObligations ?? []).filter((d) => d.codOblig in DIVIDEND_BUDGET);
  const declarable = result !== null && (result.applicable || dividendRows.length > 0);
  const header = () => {
    const c = company.data as Company;
    const micro = result?.codOblig === "121";
    const main = {
      codOblig: Number(result?.codOblig),
      codBugetar: micro ? "20470101" : "20030101",
      scadenta: result?.scadenta,
      nrEvid: 0,
      sumaDat: wholeLei(result?.sumaDatorata),
      sumaPlata: wholeLei(result?.sumaDePlata),
      // The micro-tax row carries the rate the computation used.
      cota: micro ? Number(result?.ratePct) : null,
    };
    return {
      luna: qr.q * 3,
      an: qr.year,
      dAnulare: 0,
      ...companyHeader(c),
      telefon: c.phone ?? null,
      email: c.email ?? null,
      numeDeclar: "",
      prenumeDeclar: "",
      functieDeclar: "Administrator",
      obligatii: [
        ...(result?.applicable ? [main] : []),
        ...dividendRows.map((d) => ({
          codOblig: Number(d.codOblig),
          codBugetar: DIVIDEND_BUDGET[d.codOblig],
          scadenta: d.deadline,
          nrEvid: 0,
          sumaDat: wholeLei(d.amount),
          sumaPlata: wholeLei(d.amount),
          cota: null,
        })),
      ],
    };
  };
  const ready = () => {
    if (!declarable || !company.data) {
      toast.warn(t("reports.d100.computeFirst"));
      return false;
    }
    return true;
  };
  const preview = async () => {
    if (!ready()) return;
    try {
      await showXml((await api.declarations.previewD100Xml(header())) as string, "d100.xml.html");
    } catch (err) {
      toast.fail(err, t("reports.d100.previewFailed"));
    }
  };
  const exportXml = (override: boolean) => {
    if (!ready()) return;
    if (!confirmed) {
      toast.warn(t("reports.d100.confirmFirst"));
      return;
    }
    void exp.run(
      override,
      { title: t("reports.d100.saveTitle"), defaultPath: `d100_${qr.year}_${qr.q}.xml` },
      (path, o) => api.declarations.exportD100Xml(companyId, header(), path, o),
      {
        valid: "reports.d100.savedValid",
        unvalidated: "reports.d100.savedUnvalidated",
        failed: "reports.d100.exportFailed",
      },
    );
  };

  return (
    <section className="card" data-testid="view-d100">
      <h2>D100 — {t("reports.d100.title")}</h2>
      <div className="banner">{t("reports.d100.rule", { q: qr.q, year: qr.year })}</div>
      <div className="banner">{t("reports.d100.period", { q: qr.q, from: dmy(qr.from), to: dmy(qr.to) })}</div>
      <div className="row">
        <label className="field">
          <span>{t("reports.d100.prior")}</span>
          <input value={prior} placeholder="0" onChange={(e) => setPrior(e.target.value)} />
        </label>
        <label className="field">
          <span>{t("reports.d100.caen")}</span>
          <input value={caen} placeholder="6201" maxLength={4} onChange={(e) => setCaen(e.target.value)} />
        </label>
        <button className="btn primary" disabled={computing} onClick={() => void compute()}>
          {computing ? t("reports.d100.computing") : t("reports.d100.compute")}
        </button>
      </div>
      {rateNeeded ? (
        <div className="row" data-testid="d100-eur-rate">
          <p className="muted">{t("reports.d100.eurRateHint", { year: qr.year - 1 })}</p>
          <label className="field">
            <span>{t("reports.d100.eurRate")}</span>
            <input value={eurRate} placeholder="5,0000" onChange={(e) => setEurRate(e.target.value)} />
          </label>
          <label className="field">
            <span>{t("reports.d100.eurRateDate")}</span>
            <DateInput name="eurRateDate" value={eurRateDate} onChange={setEurRateDate} />
          </label>
        </div>
      ) : null}
      {result?.note ? <div className={result.applicable ? "banner" : "banner warn"}>{result.note}</div> : null}
      {result?.applicable ? (
        <table className="table" data-testid="d100-main">
          <thead>
            <tr>
              <th>{t("reports.d100.code")}</th>
              <th>{t("reports.d100.name")}</th>
              <th className="num">{t("reports.d100.base")}</th>
              <th className="num">{t("reports.d100.rate")}</th>
              <th className="num">{t("reports.d100.due")}</th>
              <th className="num">{t("reports.d100.toPay")}</th>
              <th>{t("reports.d100.deadline")}</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <td>{result.codOblig}</td>
              <td>{result.label}</td>
              <td className="num">{result.base}</td>
              <td className="num">{result.ratePct}%</td>
              <td className="num">{result.sumaDatorata}</td>
              <td className="num">
                <b>{result.sumaDePlata}</b>
              </td>
              <td>{result.scadenta}</td>
            </tr>
          </tbody>
        </table>
      ) : null}
      {result && result.dividendObligations.length > 0 ? (
        <>
          <div className="banner">{t("reports.d100.dividendsBanner")}</div>
          <table className="table" data-testid="d100-dividends">
            <thead>
              <tr>
                <th>{t("reports.d100.code")}</th>
                <th>{t("reports.d100.dividendTax")}</th>
                <th className="num">{t("reports.d100.withheld")}</th>
                <th>{t("reports.d100.deadline")}</th>
              </tr>
            </thead>
            <tbody>
              {result.dividendObligations.map((d) => (
                <tr key={`${d.codOblig}-${d.deadline}`}>
                  <td>{d.codOblig}</td>
                  <td>
                    {d.label}
                    {d.count > 1 ? ` · ${t("reports.d100.distributions", { count: d.count })}` : ""}
                  </td>
                  <td className="num">
                    <b>{formatDec(parseDec(d.amount) ?? ZERO)}</b>
                  </td>
                  <td>{d.deadline}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      ) : null}
      {declarable ? (
        <ConfirmCheck checked={confirmed} onChange={setConfirmed}>
          {t("reports.d100.confirm")}
        </ConfirmCheck>
      ) : null}
      <div className="row">
        <button className="btn" disabled={!declarable} onClick={() => void preview()}>
          {t("reports.d100.preview")}
        </button>
        <button
          className="btn primary"
          disabled={!declarable || !confirmed || exp.busy}
          title={confirmed ? undefined : t("reports.d100.confirmFirst")}
          onClick={() => exportXml(false)}
        >
          {t("reports.d100.export")}
        </button>
      </div>
      <ExportIssues exp={exp} onOverride={() => exportXml(true)} />
    </section>
  );
}
