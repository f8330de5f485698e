// The yearly profit-tax return D101: the fiscal result worked out from the accounting result
// and the adjustments typed in, the loss carried, the credits and the balance due.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { ZERO, formatDec, parseDec, toText } from "../../../lib/decimal";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import {
  ConfirmCheck,
  ExportIssues,
  type ViewProps,
  companyHeader,
  showXml,
  useCompany,
  useOfficialExport,
  wholeLei,
} from "./taxExport";

interface D101Sheet {
  accountingResult: string;
  nonTaxableRevenue: string;
  fiscalDeductions: string;
  nonDeductibleExpenses: string;
  fiscalResult: string;
  priorLoss: string;
  lossUsed: string;
  lossRemaining: string;
  taxableProfit: string;
  tax16: string;
  sponsorshipCap: string;
  sponsorshipCredit: string;
  taxAfterCredits: string;
  anticipatedPayments: string;
  balanceDue: string;
  balanceRecoverable: string;
  scadenta: string;
}

const D101_INPUTS = [
  "nonDeductibleExpenses",
  "nonTaxableRevenue",
  "fiscalDeductions",
  "priorLoss",
  "sponsorship",
  "anticipatedPayments",
] as const;

const DECLARANT_FIELDS = ["numeDeclar", "prenumeDeclar", "functieDeclar"] as const;
type Declarant = Record<(typeof DECLARANT_FIELDS)[number], string>;

const D101_ROWS: [string, keyof D101Sheet][] = [
  ["gross", "accountingResult"],
  ["lessNonTaxable", "nonTaxableRevenue"],
  ["lessDeductions", "fiscalDeductions"],
  ["plusNonDeductible", "nonDeductibleExpenses"],
  ["fiscalResult", "fiscalResult"],
  ["priorLoss", "priorLoss"],
  ["lossUsed", "lossUsed"],
  ["taxableProfit", "taxableProfit"],
  ["tax16", "tax16"],
  ["sponsorshipCap", "sponsorshipCap"],
  ["sponsorshipCredit", "sponsorshipCredit"],
  ["taxAfterCredits", "taxAfterCredits"],
  ["anticipated", "anticipatedPayments"],
];

export function D101View({ companyId, dateTo }: ViewProps) {
  const { t } = useTranslation();
  const company = useCompany(companyId);
  const year = Number(dateTo.slice(0, 4));
  const [values, setValues] = useState<Record<string, string>>({});
  const [sheet, setSheet] = useState<D101Sheet | null>(null);
  const [rect, setRect] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const [computing, setComputing] = useState(false);
  const exp = useOfficialExport();
  const [caen, setCaen] = useState("");
  const [declarant, setDeclarant] = useState<Declarant>({ numeDeclar: "", prenumeDeclar: "", functieDeclar: "" });
  // The declarant the company's payroll return keeps, offered until typed over.
  const kept = useQuery({
    queryKey: ["setting", `d112_declarant_${companyId}`],
    queryFn: () => api.settings.get(`d112_declarant_${companyId}`) as Promise<string | null>,
  });
  useEffect(() => {
    if (!kept.data) return;
    try {
      const d = JSON.parse(kept.data) as Partial<Declarant>;
      setDeclarant((old) => ({
        numeDeclar: old.numeDeclar || (d.numeDeclar ?? ""),
        prenumeDeclar: old.prenumeDeclar || (d.prenumeDeclar ?? ""),
        functieDeclar: old.functieDeclar || (d.functieDeclar ?? ""),
      }));
    } catch {
      // A value that is no declarant leaves the fields empty.
    }
  }, [kept.data]);

  const compute = async () => {
    setComputing(true);
    try {
      const input: Record<string, string> = { accountingResult: "0" };
      for (const k of D101_INPUTS) {
        const text = (values[k] ?? "").trim();
        const d = text === "" ? ZERO : parseDec(text);
        if (!d) {
          toast.warn(t("reports.d101.badAmount", { field: t(`reports.d101.inputs.${k}`), value: text }));
          return;
        }
        input[k] = toText(d);
      }
      // The return covers the whole fiscal year of the page's month.
      setSheet((await api.declarations.computeD101(companyId, `${year}-01-01`, `${year}-12-31`, input)) as D101Sheet);
      setConfirmed(false);
    } catch (err) {
      toast.fail(err, t("reports.d101.computeFailed"));
    } finally {
      setComputing(false);
    }
  };
  const header = () => {
    const c = company.data as Company;
    const s = sheet as D101Sheet;
    // The due date of the year's return, from the same table as the computation.
    const due = s.scadenta.split(".");
    return {
      lunaI: 1,
      luna: 12,
      an: year,
      anI: year,
      dRec: 2,
      dAnulare: 0,
      dSucc: 0,
      dAlte: 0,
      dReglem: 0,
      dataI: `01.01.${year}`,
      dataS: `31.12.${year}`,
      codObligatie: "102",
      scadenta: `${due[0]}${due[1]}${(due[2] ?? "").slice(2)}`,
      codBug: "20030101",
      nrEvid: "0",
      totalPlataA: Number(wholeLei(s.balanceDue)),
      cif: companyHeader(c).cui,
      caen: caen.trim(),
      denumire: c.legalName,
      adresa: companyHeader(c).adresa,
      telefon: c.phone ?? null,
      email: c.email ?? null,
      numeDeclar: declarant.numeDeclar.trim(),
      prenumeDeclar: declarant.prenumeDeclar.trim(),
      functieDeclar: declarant.functieDeclar.trim() || "Administrator",
      p7: Number(wholeLei(s.accountingResult)),
      p8: Number(wholeLei(s.lossUsed)),
      p9: Number(wholeLei(s.taxableProfit)),
      p10: Number(wholeLei(s.tax16)),
      p11: Number(wholeLei(s.sponsorshipCredit)),
      p12: Number(wholeLei(s.taxAfterCredits)),
      p13: Number(wholeLei(s.anticipatedPayments)),
      p14: Number(wholeLei(s.balanceDue)),
      p15: Number(wholeLei(s.balanceRecoverable)),
    };
  };
  const ready = () => {
    if (!sheet || !company.data) {
      toast.warn(t("reports.d101.computeFirst"));
      return false;
    }
    if (!/^\d{4}$/.test(caen.trim()) || caen.trim() === "0000") {
      toast.warn(t("reports.d101.badCaen"));
      return false;
    }
    if (declarant.numeDeclar.trim() === "" || declarant.prenumeDeclar.trim() === "") {
      toast.warn(t("reports.d101.noDeclarant"));
      return false;
    }
    return true;
  };
  const preview = async () => {
    if (!ready()) return;
    let xml: string;
    try {
      xml = (await api.declarations.previewD101Xml(header())) as string;
    } catch (err) {
      toast.fail(err, t("reports.d100.previewFailed"));
      return;
    }
    try {
      await showXml(xml, "d101.xml.html");
    } catch (err) {
      toast.fail(err, t("reports.d101.openFailed"));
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
      { title: t("reports.d101.saveTitle"), defaultPath: `d101_${year}.xml` },
      (path, o) => api.declarations.exportD101Xml(companyId, header(), path, rect, o),
      {
        valid: "reports.d101.savedValid",
        unvalidated: "reports.d101.savedUnvalidated",
        failed: "reports.d100.exportFailed",
      },
    );
  };
  const amount = (v: string) => formatDec(parseDec(v) ?? ZERO);
  const due = sheet ? parseDec(sheet.balanceDue) : null;
  const back = sheet ? parseDec(sheet.balanceRecoverable) : null;
  const left = sheet ? parseDec(sheet.lossRemaining) : null;

  return (
    <section className="card" data-testid="view-d101">
      <h2>D101 — {t("reports.d101.title")}</h2>
      <div className="banner">{t("reports.d101.banner")}</div>
      <div className="row">
        {D101_INPUTS.map((k) => (
          <label className="field" key={k}>
            <span>{t(`reports.d101.inputs.${k}`)}</span>
            <input
              value={values[k] ?? ""}
              placeholder="0.00"
              onChange={(e) => setValues({ ...values, [k]: e.target.value })}
            />
          </label>
        ))}
        <button className="btn primary" disabled={computing} onClick={() => void compute()}>
          {computing ? t("reports.d100.computing") : t("reports.d101.compute")}
        </button>
      </div>
      <div className="row" data-testid="d101-declarant">
        <label className="field">
          <span>{t("reports.d101.caen")} *</span>
          <input value={caen} placeholder="6201" maxLength={4} onChange={(e) => setCaen(e.target.value)} />
        </label>
        {DECLARANT_FIELDS.map((k) => (
          <label className="field" key={k}>
            <span>
              {t(`reports.d101.declarant.${k}`)}
              {k === "functieDeclar" ? "" : " *"}
            </span>
            <input
              value={declarant[k]}
              placeholder={k === "functieDeclar" ? "Administrator" : undefined}
              onChange={(e) => setDeclarant({ ...declarant, [k]: e.target.value })}
            />
          </label>
        ))}
      </div>
      {sheet ? (
        <>
          <table className="table" data-testid="d101-sheet">
            <tbody>
              {D101_ROWS.map(([label, k]) => (
                <tr key={k}>
                  <td>{t(`reports.d101.rows.${label}`)}</td>
                  <td className="num">{amount(sheet[k])}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p data-testid="d101-balance">
            {due && due.digits > 0n ? (
              <b className="neg-text">{t("reports.d101.toPay", { amount: amount(sheet.balanceDue) })}</b>
            ) : back && back.digits > 0n ? (
              t("reports.d101.recoverable", { amount: amount(sheet.balanceRecoverable) })
            ) : (
              t("reports.d101.zero")
            )}
          </p>
          {left && left.digits > 0n ? (
            <p>
              {t("reports.d101.lossLeft")} {amount(sheet.lossRemaining)} lei
            </p>
          ) : null}
          <p className="muted">{t("reports.d101.dueDate", { date: sheet.scadenta })}</p>
          <ConfirmCheck checked={confirmed} onChange={setConfirmed}>
            {t("reports.d101.confirm")}
          </ConfirmCheck>
        </>
      ) : null}
      <label className="check">
        <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} /> {t("reports.d710.rect")}
      </label>
      <div className="row">
        <button className="btn" disabled={!sheet} onClick={() => void preview()}>
          {t("reports.d100.preview")}
        </button>
        <button
          className="btn primary"
          disabled={!sheet || !confirmed || exp.busy}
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
