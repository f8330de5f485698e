// The corrective D710: obligation rows typed by hand or pre-filled from D100, each with its
// initial and corrected amount and the difference between them.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { openXmlViewer } from "../../../components/viewers/store";
import { parseDec } from "../../../lib/decimal";
import { formatDateShort, parseDateTyped } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import {
  ConfirmCheck,
  ExportIssues,
  type ViewProps,
  companyHeader,
  computeD100,
  useCompany,
  useOfficialExport,
  wholeLei,
} from "./taxExport";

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
      <ConfirmCheck checked={confirmed} onChange={setConfirmed}>
        {t("reports.d710.confirm")}
      </ConfirmCheck>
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
      <ExportIssues exp={exp} onOverride={() => exportXml(true)} />
    </section>
  );
}
