// The balance-sheet tab of the ledger: the condensed balance sheet at the month's end with
// the company's size class, and the annual balance-sheet declaration of the month's year.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, FormFoot, Modal, QueryErrorBanner } from "../../components/ui";
import { openXmlViewer } from "../../components/viewers/store";
import { saveDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";
import { toast } from "../../lib/toast";
import type { ExportResult } from "../declarations/rules";
import { type BalanceSheetSummary, bilantArgs, caenValid, equityWithResult } from "./bilant";
import "./bilant.css";

interface Props {
  companyId: string;
  from: string;
  to: string;
  active: boolean;
}

const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];
const FORMS = [
  { code: "S1005", key: "micro" },
  { code: "S1003", key: "small" },
  { code: "S1002", key: "full" },
];

export function BilantTab({ companyId, from, to, active }: Props) {
  const { t } = useTranslation();
  const [dialog, setDialog] = useState(false);
  const year = Number(from.slice(0, 4));
  const q = useQuery<BalanceSheetSummary>({
    queryKey: ["gl", "bilant", companyId, from, to],
    queryFn: () => api.gl.bilant(companyId, from, to) as Promise<BalanceSheetSummary>,
    enabled: active,
  });
  const s = q.data;
  const empty = s !== undefined && toNumber(s.totalAssets) === 0 && toNumber(s.totalEquityLiabilities) === 0;
  const lei = (v: string) => `${formatAmount(v)} lei`;
  const chip = !s ? (
    <Chip>{t("gl_close.bilant.notComputed")}</Chip>
  ) : s.balanced ? (
    <Chip tone="ok">{t("gl_close.bilant.balanced")}</Chip>
  ) : (
    <Chip tone="danger">{t("gl_close.bilant.unbalanced")}</Chip>
  );
  const result = s ? toNumber(s.currentResult) : 0;

  return (
    <div data-testid="gl-bilant">
      {q.isError ? <QueryErrorBanner error={q.error} onRetry={() => void q.refetch()} /> : null}
      <div className="bilant-grid">
        <section className="card" data-testid="bilant-size">
          <h2>
            {t("gl_close.bilant.sizeTitle", { year })} {chip}
          </h2>
          {empty ? (
            <p className="muted">{t("gl_close.bilant.empty")}</p>
          ) : s ? (
            <>
              <dl className="bilant-kv">
                <dt>
                  {t("gl_close.bilant.totalAssets")} <span className="muted">{t("gl_close.bilant.sizeCriterion")}</span>
                </dt>
                <dd>{lei(s.totalAssets)}</dd>
                <dt>
                  {t("gl_close.bilant.equity")} <span className="muted">{t("gl_close.bilant.inclResult")}</span>
                </dt>
                <dd>{lei(equityWithResult(s))}</dd>
                <dt>
                  {t("gl_close.bilant.result")} <span className="muted">{t("gl_close.bilant.balance121")}</span>
                </dt>
                <dd className={result >= 0 ? "ok-mark" : "error"}>
                  {result > 0 ? "+" : ""}
                  {lei(s.currentResult)}
                </dd>
              </dl>
              <div className={s.balanced ? "banner ok" : "banner danger"} data-testid="bilant-check">
                <div>
                  {s.entitySizeNote ? (
                    <>
                      <b>{s.entitySizeNote}</b>{" "}
                    </>
                  ) : null}
                  {s.balanced ? (
                    t("gl_close.bilant.checks", { amount: formatAmount(s.totalAssets) })
                  ) : (
                    <>
                      <b>{t("gl_close.bilant.failsBold")}</b> {t("gl_close.bilant.failsRest")}
                    </>
                  )}
                </div>
              </div>
            </>
          ) : null}
        </section>
        <section className="card" data-testid="bilant-export">
          <h2>{t("gl_close.bilant.exportTitle")}</h2>
          <ul>
            {FORMS.map((f) => (
              <li key={f.code}>
                <b>{f.code}</b> {t(`gl_close.bilant.forms.${f.key}`)}
              </li>
            ))}
          </ul>
          <button className="btn primary" onClick={() => setDialog(true)}>
            {t("gl_close.bilant.generate", { year })}
          </button>
          <p className="muted">{t("gl_close.bilant.hint")}</p>
        </section>
      </div>
      {s && !empty ? (
        <section className="card" data-testid="bilant-summary">
          <h2>
            {t("gl_close.bilant.summaryTitle", { date: formatDateShort(s.periodTo || to) })}{" "}
            {s.balanced ? (
              <Chip tone="ok">{t("gl_close.bilant.equation")}</Chip>
            ) : (
              <Chip tone="danger">{t("gl_close.bilant.noEquation")}</Chip>
            )}
          </h2>
          <div className="bilant-grid">
            <SummaryTable
              rows={[
                ["immobilized", s.immobilizedAssets],
                ["inventory", s.inventory],
                ["receivables", s.receivables],
                ["shortInvestments", s.shortInvestments],
                ["cash", s.cashBank],
                ["prepaid", s.prepaidExpenses],
              ]}
              total={["totalAssetsRow", s.totalAssets]}
            />
            <SummaryTable
              rows={[
                ["equityRow", equityWithResult(s)],
                ["ofWhichResult", s.currentResult],
                ["provisions", s.provisions],
                ["longTerm", s.longTermDebt],
                ["current", s.currentLiabilities],
                ["deferred", s.deferredRevenue],
              ]}
              total={["totalEquityLiabilities", s.totalEquityLiabilities]}
            />
          </div>
        </section>
      ) : null}
      {dialog ? <BilantDialog companyId={companyId} year={year} onClose={() => setDialog(false)} /> : null}
    </div>
  );
}

function SummaryTable({ rows, total }: { rows: [string, string][]; total: [string, string] }) {
  const { t } = useTranslation();
  return (
    <table className="table compact">
      <tbody>
        {rows.map(([key, value]) => (
          <tr key={key}>
            <td>{t(`gl_close.bilant.rows.${key}`)}</td>
            <td className="num">{formatAmount(value)}</td>
          </tr>
        ))}
        <tr>
          <th>{t(`gl_close.bilant.rows.${total[0]}`)}</th>
          <th className="num">{formatAmount(total[1])}</th>
        </tr>
      </tbody>
    </table>
  );
}

function BilantDialog({ companyId, year, onClose }: { companyId: string; year: number; onClose: () => void }) {
  const { t } = useTranslation();
  const [caen, setCaen] = useState("");
  const [employees, setEmployees] = useState("");
  const [formOverride, setFormOverride] = useState("");
  const [priorYearForm, setPriorYearForm] = useState("");
  const [administrator, setAdministrator] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState<"preview" | "export" | null>(null);
  const [failed, setFailed] = useState(false);
  const name = `bilant-${year}.xml`;

  const args = () => {
    if (!caenValid(caen)) {
      setError(t("gl_close.bilant.dialog.badCaen"));
      return null;
    }
    setError("");
    return bilantArgs({ companyId, year, caen, employees, formOverride, priorYearForm, administrator });
  };
  const preview = async () => {
    const a = args();
    if (!a) return;
    setBusy("preview");
    setFailed(false);
    try {
      const xml = (await api.gl.previewBilantXml(...a)) as string;
      openXmlViewer({ xml, name });
    } catch (err) {
      setFailed(true);
      toast.fail(err, t("gl_close.bilant.dialog.previewFailed"));
    } finally {
      setBusy(null);
    }
  };
  const exportXml = async () => {
    const a = args();
    if (!a) return;
    try {
      const path = await saveDialog({
        title: t("gl_close.bilant.dialog.saveTitle"),
        defaultPath: name,
        filters: XML_FILTER,
      });
      if (!path) return;
      setBusy("export");
      setFailed(false);
      const r = (await api.gl.exportBilantXml(...a, path)) as ExportResult;
      toast.success(t("gl_close.bilant.dialog.exported"));
      for (const issue of r.issues) if (issue.severity === "error") toast.warn(issue.message);
      onClose();
    } catch (err) {
      setFailed(true);
      toast.fail(err, t("gl_close.bilant.dialog.exportFailed"));
    } finally {
      setBusy(null);
    }
  };
  const forms = (
    <>
      <option value="UU">{t("gl_close.bilant.dialog.uu")}</option>
      <option value="BS">{t("gl_close.bilant.dialog.bs")}</option>
      <option value="BL">{t("gl_close.bilant.dialog.bl")}</option>
    </>
  );

  return (
    <Modal title={t("gl_close.bilant.dialog.title", { year })} onClose={onClose} busy={busy !== null} failed={failed}>
      <div className="form-grid" data-testid="bilant-dialog">
        <p className="wide muted">{t("gl_close.bilant.dialog.subtitle")}</p>
        <div className="banner wide">{t("gl_close.bilant.dialog.banner")}</div>
        <label className="field">
          {t("gl_close.bilant.dialog.caen")} *
          <input placeholder="6201" value={caen} onChange={(e) => setCaen(e.target.value)} />
          <span className="muted">{t("gl_close.bilant.dialog.caenHint")}</span>
        </label>
        <label className="field">
          {t("gl_close.bilant.dialog.administrator")}
          <input value={administrator} onChange={(e) => setAdministrator(e.target.value)} />
        </label>
        <label className="field">
          {t("gl_close.bilant.dialog.employees")}
          <input inputMode="numeric" value={employees} onChange={(e) => setEmployees(e.target.value)} />
        </label>
        <label className="field">
          {t("gl_close.bilant.dialog.override")}
          <select value={formOverride} onChange={(e) => setFormOverride(e.target.value)}>
            <option value="">{t("gl_close.bilant.dialog.auto")}</option>
            {forms}
          </select>
        </label>
        <label className="field">
          {t("gl_close.bilant.dialog.prior", { year: year - 1 })}
          <select value={priorYearForm} onChange={(e) => setPriorYearForm(e.target.value)}>
            <option value="">{t("gl_close.bilant.dialog.unknown")}</option>
            {forms}
          </select>
        </label>
        <FormFoot
          error={error}
          saving={busy !== null}
          closeLabel={t("gl_close.bilant.dialog.cancel")}
          onClose={onClose}
          extra={
            <button type="button" className="btn" disabled={busy !== null} onClick={() => void preview()}>
              {busy === "preview" ? t("gl_close.bilant.dialog.previewing") : t("gl_close.bilant.dialog.preview")}
            </button>
          }
          busyLabel={busy === "export" ? t("gl_close.bilant.dialog.exporting") : undefined}
          saveLabel={t("gl_close.bilant.dialog.export")}
          onSave={exportXml}
          wide
        />
      </div>
    </Modal>
  );
}
