// The income-tax views of the reports screen: D100 computed from the books and exported,
// the corrective D710 pre-filled from D100, and D700 filled by hand. Every official export
// asks the user to confirm the figures first.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { openPath } from "../../components/viewers/files";
import { openXmlViewer } from "../../components/viewers/store";
import { ZERO, formatDec, parseDec, round } from "../../lib/decimal";
import { formatDateShort, parseDateTyped } from "../../lib/format";
import { saveDialog } from "../../lib/dialog";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { IssuesList } from "../declarations/IssuesList";
import type { ExportResult, ValidationIssue } from "../declarations/rules";

/** The declaration's XML as the browser shows a text page. */
async function showXml(xml: string, name: string) {
  const esc = xml.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  await api.declarations.openDocInBrowser(
    `<pre style="white-space:pre-wrap;font:13px monospace;padding:16px">${esc}</pre>`,
    name,
  );
}

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

interface ViewProps {
  companyId: string;
  dateFrom: string;
  dateTo: string;
}

/** Whole lei of a decimal text; unreadable as 0. */
export function wholeLei(v: unknown): string {
  const d = parseDec(String(v ?? "").trim());
  return d ? formatDec(round(d, 0), 0).replace(/\./g, "") : "0";
}

function companyHeader(c: Company) {
  return {
    cui: (c.cui ?? "").replace(/\D/g, ""),
    den: c.legalName,
    adresa: [c.address, c.city, c.county].filter((p) => p).join(", "),
  };
}

function quarterOf(dateFrom: string) {
  const year = Number(dateFrom.slice(0, 4));
  const q = Math.floor((Number(dateFrom.slice(5, 7)) - 1) / 3) + 1;
  const last = q * 3;
  const lastDay = new Date(Date.UTC(year, last, 0)).getUTCDate();
  const two = (n: number) => String(n).padStart(2, "0");
  return { year, q, from: `${year}-${two(last - 2)}-01`, to: `${year}-${two(last)}-${two(lastDay)}` };
}

const dmy = (iso: string) => `${iso.slice(8, 10)}.${iso.slice(5, 7)}.${iso.slice(0, 4)}`;

function useCompany(companyId: string) {
  return useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
}

/** The validator pattern shared by the views: save, export, keep a refused run's issues. */
function useOfficialExport() {
  const { t } = useTranslation();
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const [refusedPath, setRefusedPath] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async (
    override: boolean,
    dialog: { title: string; defaultPath: string },
    call: (path: string, override: boolean) => Promise<unknown>,
    texts: { valid: string; unvalidated: string; failed: string },
  ) => {
    const path = override && refusedPath ? refusedPath : await saveDialog({ ...dialog, filters: XML_FILTER });
    if (!path) return;
    setBusy(true);
    try {
      const r = (await call(path, override)) as ExportResult;
      if (!r.written) {
        setIssues(r.issues);
        setRefusedPath(path);
        toast.error(t("declarations.d300.dukRefused"));
        return;
      }
      setIssues(r.issues);
      setRefusedPath(null);
      toast.success(
        r.dukAvailable && r.dukPassed
          ? t(texts.valid, { path: r.path })
          : r.dukAvailable
            ? t("reports.taxForms.savedOverridden", { path: r.path })
            : t(texts.unvalidated, { path: r.path }),
      );
      void openPath(r.path).catch(() => {});
    } catch (err) {
      toast.fail(err, t(texts.failed));
    } finally {
      setBusy(false);
    }
  };
  return { issues, refusedPath, busy, run };
}

interface D100Result {
  applicable: boolean;
  note: string | null;
  codOblig: string;
  label: string;
  base: string;
  ratePct: string;
  sumaDatorata: string;
  sumaDePlata: string;
  scadenta: string;
  dividendObligations: { codOblig: string; label: string; count: number; amount: string; deadline: string }[];
}

function computeD100(companyId: string, dateFrom: string, prior: string, caen: string) {
  const qr = quarterOf(dateFrom);
  return api.declarations.computeD100(
    companyId,
    qr.from,
    qr.to,
    qr.q,
    qr.year,
    prior.trim() || "0",
    caen.trim() || null,
  ) as Promise<D100Result>;
}

export function D100View({ companyId, dateFrom }: ViewProps) {
  const { t } = useTranslation();
  const company = useCompany(companyId);
  const qr = quarterOf(dateFrom);
  const [prior, setPrior] = useState("");
  const [caen, setCaen] = useState("");
  const [result, setResult] = useState<D100Result | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [computing, setComputing] = useState(false);
  const exp = useOfficialExport();

  const compute = async () => {
    setComputing(true);
    try {
      setResult(await computeD100(companyId, dateFrom, prior, caen));
      setConfirmed(false);
    } catch (err) {
      toast.fail(err, t("reports.d100.computeFailed"));
    } finally {
      setComputing(false);
    }
  };
  const header = () => {
    const c = company.data as Company;
    const micro = result?.codOblig === "121";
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
        {
          codOblig: Number(result?.codOblig),
          codBugetar: micro ? "20470101" : "20030101",
          scadenta: result?.scadenta,
          nrEvid: 0,
          sumaDat: wholeLei(result?.sumaDatorata),
          sumaPlata: wholeLei(result?.sumaDePlata),
          // The micro-tax row carries the rate the computation used.
          cota: micro ? Number(result?.ratePct) : null,
        },
      ],
    };
  };
  const ready = () => {
    if (!result?.applicable || !company.data) {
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
      {result?.note ? <div className={result.applicable ? "banner" : "banner warn"}>{result.note}</div> : null}
      {result?.applicable ? (
        <>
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
          <label className={confirmed ? "check ok-text" : "check"}>
            <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} />{" "}
            {t("reports.d100.confirm")}
          </label>
        </>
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
      <div className="row">
        <button className="btn" disabled={!result?.applicable} onClick={() => void preview()}>
          {t("reports.d100.preview")}
        </button>
        <button
          className="btn primary"
          disabled={!result?.applicable || !confirmed || exp.busy}
          title={confirmed ? undefined : t("reports.d100.confirmFirst")}
          onClick={() => exportXml(false)}
        >
          {t("reports.d100.export")}
        </button>
      </div>
      <IssuesList
        issues={exp.issues}
        action={
          exp.refusedPath ? (
            <button className="btn danger" disabled={exp.busy} onClick={() => exportXml(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}

interface D710Row {
  key: number;
  codOblig: string;
  denOblig: string;
  codBugetar: string;
  scadenta: string;
  nrEvid: string;
  sumaDatI: string;
  sumaDatC: string;
  d100Basis: boolean;
}

let rowKeys = 0;
const emptyRow = (): D710Row => ({
  key: ++rowKeys,
  codOblig: "",
  denOblig: "",
  codBugetar: "",
  scadenta: "",
  nrEvid: "0",
  sumaDatI: "",
  sumaDatC: "",
  d100Basis: false,
});

function difference(r: D710Row): { text: string; tone: string } {
  const c = parseDec(r.sumaDatC.trim());
  const i = parseDec(r.sumaDatI.trim() || "0");
  if (!r.sumaDatC.trim() || !c || !i) return { text: "—", tone: "" };
  const diff = Number(wholeLei(r.sumaDatC)) - Number(wholeLei(r.sumaDatI || "0"));
  return { text: `${diff > 0 ? "+" : ""}${diff} lei`, tone: diff > 0 ? "neg-text" : diff < 0 ? "ok-text" : "" };
}

export function D710View({ companyId, dateFrom }: ViewProps) {
  const { t } = useTranslation();
  const company = useCompany(companyId);
  const [rows, setRows] = useState<D710Row[]>([emptyRow()]);
  const [nume, setNume] = useState("");
  const [prenume, setPrenume] = useState("");
  const [functie, setFunctie] = useState("Administrator");
  const [dAnulare, setDAnulare] = useState(0);
  const [rect, setRect] = useState(true);
  const [confirmed, setConfirmed] = useState(false);
  const [filling, setFilling] = useState(false);
  const exp = useOfficialExport();
  const name = `d710-${dateFrom}.xml`;

  const edit = (next: D710Row[]) => {
    setRows(next);
    setConfirmed(false);
  };
  const set = (i: number, patch: Partial<D710Row>) => edit(rows.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  const coded = rows.filter((r) => r.codOblig.trim());
  const missingC = coded.filter((r) => !r.sumaDatC.trim()).length;
  const noBasis = coded.filter((r) => !r.d100Basis).length;
  const complete = rows.filter((r) => r.codOblig.trim() && r.codBugetar.trim() && r.scadenta.trim());

  const prefill = async () => {
    setFilling(true);
    try {
      const r = await computeD100(companyId, dateFrom, "0", "");
      if (!r.applicable) return;
      const filled = {
        denOblig: r.label,
        scadenta: r.scadenta,
        sumaDatI: wholeLei(r.sumaDatorata),
        d100Basis: true,
      };
      const at = rows.findIndex((x) => x.codOblig.trim() === r.codOblig);
      const blank = rows.findIndex((x) => !x.codOblig.trim() && !x.codBugetar.trim() && !x.sumaDatC.trim());
      if (at >= 0) edit(rows.map((x, j) => (j === at ? { ...x, ...filled } : x)));
      else if (blank >= 0) edit(rows.map((x, j) => (j === blank ? { ...x, codOblig: r.codOblig, ...filled } : x)));
      else edit([...rows, { ...emptyRow(), codOblig: r.codOblig, ...filled }]);
      toast.success(t("reports.d710.prefilled", { cod: r.codOblig }));
    } catch (err) {
      toast.fail(err, t("reports.d710.prefillFailed"));
    } finally {
      setFilling(false);
    }
  };
  const input = () => {
    const c = company.data as Company;
    return {
      header: {
        ...companyHeader(c),
        luna: Number(dateFrom.slice(5, 7)),
        an: Number(dateFrom.slice(0, 4)),
        dAnulare,
        rectificativa: rect,
        numeDeclar: nume.trim() || c.legalName,
        prenumeDeclar: prenume.trim() || "-",
        functieDeclar: functie.trim() || "Administrator",
      },
      obligations: complete.map((r) => ({
        codOblig: Number(r.codOblig) || 0,
        codBugetar: r.codBugetar,
        scadenta: r.scadenta,
        nrEvid: Number(r.nrEvid) || 0,
        denOblig: r.denOblig,
        sumaDatI: r.sumaDatI.trim() || null,
        sumaDatC: r.sumaDatC.trim() || null,
      })),
    };
  };
  const ready = () => {
    if (!company.data) {
      toast.warn(t("reports.d710.noCompany"));
      return false;
    }
    if (complete.length === 0) {
      toast.warn(t("reports.d710.needRow"));
      return false;
    }
    return true;
  };
  const preview = async () => {
    if (!ready()) return;
    try {
      openXmlViewer({ xml: (await api.d710.previewXml(input())) as string, name });
    } catch (err) {
      toast.fail(err, t("reports.d710.previewFailed"));
    }
  };
  const exportXml = (override: boolean) => {
    if (!ready()) return;
    if (!confirmed) {
      toast.warn(t("reports.d710.confirmFirst"));
      return;
    }
    if (!override && missingC > 0) {
      toast.error(t("reports.d710.missingC", { count: missingC }));
      return;
    }
    void exp.run(
      override,
      { title: t("reports.d710.saveTitle"), defaultPath: name },
      (path, o) => api.d710.exportXmlOfficial(input(), path, o),
      {
        valid: "reports.d710.savedValid",
        unvalidated: "reports.d710.savedUnvalidated",
        failed: "reports.d710.exportFailed",
      },
    );
  };

  return (
    <section className="card" data-testid="view-d710">
      <h2>D710 — {t("reports.d710.title")}</h2>
      <div className="banner warn">
        <b>{t("reports.d710.checkBanner")}</b> {t("reports.d710.checkText")}
      </div>
      {noBasis > 0 ? <div className="banner warn">{t("reports.d710.noBasis", { count: noBasis })}</div> : null}
      <div className="row">
        <label className="field">
          <span>{t("reports.d710.nume")}</span>
          <input value={nume} onChange={(e) => setNume(e.target.value)} />
        </label>
        <label className="field">
          <span>{t("reports.d710.prenume")}</span>
          <input value={prenume} onChange={(e) => setPrenume(e.target.value)} />
        </label>
        <label className="field">
          <span>{t("reports.d710.functie")}</span>
          <input value={functie} onChange={(e) => setFunctie(e.target.value)} />
        </label>
        <label className="field">
          <span>{t("reports.d710.tip")}</span>
          <select value={dAnulare} onChange={(e) => setDAnulare(Number(e.target.value))}>
            <option value={0}>{t("reports.d710.corrective")}</option>
            <option value={1}>{t("reports.d710.cancellation")}</option>
          </select>
        </label>
        <label className="check">
          <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} /> {t("reports.d710.rect")}
        </label>
      </div>
      <h3>{t("reports.d710.rows")}</h3>
      <button className="btn" disabled={filling} title={t("reports.d710.prefillHint")} onClick={() => void prefill()}>
        {filling ? t("reports.d710.prefilling") : t("reports.d710.prefill")}
      </button>
      <table className="table" data-testid="d710-rows">
        <thead>
          <tr>
            <th>{t("reports.d710.code")}</th>
            <th>{t("reports.d710.name")}</th>
            <th>{t("reports.d710.budget")}</th>
            <th>{t("reports.d710.deadline")}</th>
            <th>{t("reports.d710.initial")}</th>
            <th>{t("reports.d710.corrected")}</th>
            <th>{t("reports.d710.difference")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => {
            const d = difference(r);
            return (
              <tr key={r.key}>
                <td>
                  <input
                    aria-label={t("reports.d710.code")}
                    value={r.codOblig}
                    placeholder="2"
                    onChange={(e) => set(i, { codOblig: e.target.value })}
                  />
                </td>
                <td>
                  <input
                    aria-label={t("reports.d710.name")}
                    value={r.denOblig}
                    placeholder={t("reports.d710.namePlaceholder")}
                    onChange={(e) => set(i, { denOblig: e.target.value })}
                  />
                </td>
                <td>
                  <input
                    aria-label={t("reports.d710.budget")}
                    value={r.codBugetar}
                    placeholder="0205"
                    onChange={(e) => set(i, { codBugetar: e.target.value })}
                  />
                </td>
                <td>
                  <DateInput
                    ariaLabel={t("reports.d710.deadline")}
                    value={parseDateTyped(r.scadenta) ?? ""}
                    onChange={(v) => set(i, { scadenta: formatDateShort(v) })}
                  />
                </td>
                <td>
                  {r.d100Basis ? (
                    <span title={t("reports.d710.d100Hint")}>
                      {r.sumaDatI} <span className="chip">D100</span>
                    </span>
                  ) : (
                    <input
                      aria-label={t("reports.d710.initial")}
                      value={r.sumaDatI}
                      onChange={(e) => set(i, { sumaDatI: e.target.value })}
                    />
                  )}
                </td>
                <td>
                  <input
                    aria-label={t("reports.d710.corrected")}
                    className={r.codOblig.trim() && !r.sumaDatC.trim() ? "invalid" : undefined}
                    value={r.sumaDatC}
                    placeholder={t("reports.d710.correctedPlaceholder")}
                    onChange={(e) => set(i, { sumaDatC: e.target.value })}
                  />
                </td>
                <td className={d.tone}>{d.text}</td>
                <td>
                  {rows.length > 1 ? (
                    <button
                      className="btn small"
                      aria-label={t("reports.d710.remove")}
                      onClick={() => edit(rows.filter((_, j) => j !== i))}
                    >
                      ×
                    </button>
                  ) : null}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <button className="btn" onClick={() => edit([...rows, emptyRow()])}>
        + {t("reports.d710.add")}
      </button>
      {missingC > 0 ? <div className="banner error">{t("reports.d710.missingC", { count: missingC })}</div> : null}
      <label className={confirmed ? "check ok-text" : "check"}>
        <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} />{" "}
        {t("reports.d710.confirm")}
      </label>
      <div className="row">
        <button className="btn" onClick={() => void preview()}>
          {t("declarations.card.viewEditXml")}
        </button>
        <button
          className="btn primary"
          disabled={missingC > 0 || exp.busy}
          title={missingC > 0 ? t("reports.d710.allC") : undefined}
          onClick={() => exportXml(false)}
        >
          {t("reports.d710.export")}
        </button>
      </div>
      <IssuesList
        issues={exp.issues}
        action={
          exp.refusedPath ? (
            <button className="btn danger" disabled={exp.busy} onClick={() => exportXml(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}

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
      <label className={confirmed ? "check ok-text" : "check"}>
        <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} />{" "}
        <b>{t("reports.d700.confirm")}</b> {t("reports.d700.confirmText")}
      </label>
      {!confirmed ? <p className="warn-text">⚠ {t("reports.d700.confirmFirst")}</p> : null}
      <div className="row">
        <button className="btn" onClick={() => void preview()}>
          {t("declarations.card.viewEditXml")}
        </button>
        <button className="btn primary" disabled={!confirmed || exp.busy} onClick={() => exportXml(false)}>
          {t("reports.d700.export")}
        </button>
      </div>
      <IssuesList
        issues={exp.issues}
        action={
          exp.refusedPath ? (
            <button className="btn danger" disabled={exp.busy} onClick={() => exportXml(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}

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

  const compute = async () => {
    setComputing(true);
    try {
      const input: Record<string, string> = { accountingResult: "0" };
      for (const k of D101_INPUTS) input[k] = (values[k] ?? "").trim() || "0";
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
      caen: "0000",
      denumire: c.legalName,
      adresa: companyHeader(c).adresa,
      telefon: c.phone ?? null,
      email: c.email ?? null,
      numeDeclar: "",
      prenumeDeclar: "",
      functieDeclar: "Administrator",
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
    return true;
  };
  const preview = async () => {
    if (!ready()) return;
    try {
      await showXml((await api.declarations.previewD101Xml(header())) as string, "d101.xml.html");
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
          <label className={confirmed ? "check ok-text" : "check"}>
            <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} />{" "}
            {t("reports.d101.confirm")}
          </label>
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
      <IssuesList
        issues={exp.issues}
        action={
          exp.refusedPath ? (
            <button className="btn danger" disabled={exp.busy} onClick={() => exportXml(true)}>
              {t("declarations.issues.exportAnyway")}
            </button>
          ) : undefined
        }
      />
    </section>
  );
}
