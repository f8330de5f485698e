// Dividend distributions of the active company: the back end sets the withholding and posts
// the note; the screen corrects beneficiaries and exports the yearly D205 and D207.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { NeedsCompany, PageHead, QueryErrorBanner } from "../../components/ui";
import { openXmlViewer } from "../../components/viewers/store";
import { confirmDialog, saveDialog } from "../../lib/dialog";
import { formatAmount, formatDateShort } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { todayUtc } from "../deconturi/deconturiRules";
import {
  type BeneficiaryValues,
  beneficiaryUpdate,
  beneficiaryValues,
  cnpField,
  countryField,
  type DistributionValues,
  type Dividend,
  d207Outcome,
  dividendInput,
  type ExportOutcome,
  exemptApplies,
  yearField,
} from "./dividendsRules";

const EMPTY_DISTRIBUTION = (): DistributionValues => ({
  distributionDate: todayUtc(),
  paymentDate: "",
  grossAmount: "",
  interim2025: false,
  shareholder: "",
  beneficiaryCnp: "",
  beneficiaryResident: true,
  beneficiaryType: "PF",
  exempt: false,
});

export function DividendsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const list = useQuery<Dividend[]>({
    queryKey: ["dividends", companyId],
    queryFn: () => api.dividends.list(companyId!) as Promise<Dividend[]>,
    enabled: !!companyId,
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const [editing, setEditing] = useState<Dividend | null>(null);
  const qc = useQueryClient();
  const can = useCan();
  if (!companyId) return <NeedsCompany title={t("dividends.title")} />;
  const company = companies.data?.find((c) => c.id === companyId);
  const rows = list.data ?? [];
  const foreign = rows.filter((d) => !d.beneficiaryResident).length;
  const refresh = () => qc.invalidateQueries({ queryKey: ["dividends", companyId] });
  const remove = async (d: Dividend) => {
    if (!(await confirmDialog(t("dividends.table.confirmDelete"), t("dividends.title")))) return;
    try {
      await api.dividends.delete(d.id, companyId);
      if (editing?.id === d.id) setEditing(null);
      await refresh();
    } catch (err) {
      toast.fail(err, t("dividends.table.deleteFailed"));
    }
  };
  return (
    <div className="page" data-testid="dividends">
      <PageHead
        title={t("dividends.title")}
        line={`${t("dividends.subtitle", { count: rows.length })} · ${company?.legalName ?? "—"}`}
      />
      {list.isError ? <QueryErrorBanner error={list.error} onRetry={() => void list.refetch()} /> : null}
      <div className="stack">
        {can("create_dividend") && <DistributionForm companyId={companyId} onCreated={refresh} />}
        <D205Card companyId={companyId} foreign={foreign} />
        {foreign > 0 ? <D207Card companyId={companyId} /> : null}
        {editing ? (
          <BeneficiaryEditor
            key={editing.id}
            companyId={companyId}
            dividend={editing}
            onDone={async (saved) => {
              setEditing(null);
              if (saved) await refresh();
            }}
          />
        ) : null}
        <section className="card" data-testid="dividend-list">
          <h3>{t("dividends.table.title")}</h3>
          {rows.length === 0 ? (
            <div className="muted">
              <p>{t("dividends.table.empty")}</p>
              <p>{t("dividends.table.emptyHint")}</p>
            </div>
          ) : (
            <table className="table">
              <thead>
                <tr>
                  <th>{t("dividends.table.shareholder")}</th>
                  <th>{t("dividends.table.distributed")}</th>
                  <th className="num">{t("dividends.table.gross")}</th>
                  <th className="num">{t("dividends.table.tax")}</th>
                  <th className="num">{t("dividends.table.net")}</th>
                  <th className="num">{t("dividends.table.rate")}</th>
                  <th>{t("dividends.table.deadline")}</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {rows.map((d) => (
                  <tr key={d.id} className={editing?.id === d.id ? "selected" : undefined}>
                    <td>
                      {d.shareholder || "—"}
                      {!d.beneficiaryResident ? (
                        <>
                          {" "}
                          <span className="badge" title={t("dividends.table.d207Mark")}>
                            D207
                          </span>
                        </>
                      ) : null}
                    </td>
                    <td>{formatDateShort(d.distributionDate)}</td>
                    <td className="num">{formatAmount(d.grossAmount)}</td>
                    <td className="num">{formatAmount(d.taxAmount)}</td>
                    <td className="num">{formatAmount(d.netAmount)}</td>
                    <td className="num">{d.taxRate}%</td>
                    <td>{formatDateShort(d.taxDeadline) || d.taxDeadline}</td>
                    <td>
                      <div className="row-actions">
                        {can("update_dividend_beneficiary") && (
                          <button className="btn small" onClick={() => setEditing(d)}>
                            {t("dividends.table.edit")}
                          </button>
                        )}
                        {can("delete_dividend") && (
                          <button className="btn small danger" onClick={() => void remove(d)}>
                            {t("dividends.table.delete")}
                          </button>
                        )}
                      </div>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    </div>
  );
}

function TypeSelect({ value, onChange }: { value: "PF" | "PJ"; onChange: (v: "PF" | "PJ") => void }) {
  const { t } = useTranslation();
  return (
    <label className="field">
      <span>{t("dividends.form.type")}</span>
      <select value={value} onChange={(e) => onChange(e.target.value === "PJ" ? "PJ" : "PF")}>
        <option value="PF">{t("dividends.form.typePf")}</option>
        <option value="PJ">{t("dividends.form.typePj")}</option>
      </select>
    </label>
  );
}

function DistributionForm({ companyId, onCreated }: { companyId: string; onCreated: () => Promise<void> }) {
  const { t } = useTranslation();
  const [v, setV] = useState<DistributionValues>(EMPTY_DISTRIBUTION);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<DistributionValues>) => setV((old) => ({ ...old, ...patch }));
  const canAdd = v.grossAmount.trim() !== "" && !busy;
  const add = async () => {
    if (!canAdd) return;
    setBusy(true);
    try {
      await api.dividends.create(dividendInput(companyId, v));
      toast.success(t("dividends.form.done"));
      set({ grossAmount: "", shareholder: "", beneficiaryCnp: "", exempt: false });
      await onCreated();
    } catch (err) {
      toast.fail(err, t("dividends.form.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="card" data-testid="dividend-form">
      <h3>{t("dividends.form.title")}</h3>
      <div className="form-grid">
        <div className="field">
          <span>{t("dividends.form.distributionDate")}</span>
          <DateInput
            value={v.distributionDate}
            onChange={(x) => set({ distributionDate: x })}
            ariaLabel={t("dividends.form.distributionDate")}
          />
        </div>
        <label className="field">
          <span>{t("dividends.form.gross")}</span>
          <NumberInput
            name="grossAmount"
            placeholder="0,00"
            value={v.grossAmount}
            onChange={(x) => set({ grossAmount: x })}
          />
        </label>
        <div className="field">
          <span>{t("dividends.form.paymentDate")}</span>
          <DateInput
            value={v.paymentDate}
            onChange={(x) => set({ paymentDate: x })}
            ariaLabel={t("dividends.form.paymentDate")}
          />
        </div>
        <label className="field">
          <span>{t("dividends.form.shareholder")}</span>
          <input
            placeholder={t("dividends.form.shareholderHint")}
            value={v.shareholder}
            onChange={(e) => set({ shareholder: e.target.value })}
          />
        </label>
        <TypeSelect value={v.beneficiaryType} onChange={(x) => set({ beneficiaryType: x })} />
        <label className="field">
          <span>{t("dividends.form.cnp")}</span>
          <input
            inputMode="numeric"
            value={v.beneficiaryCnp}
            onChange={(e) => set({ beneficiaryCnp: cnpField(e.target.value) })}
          />
        </label>
      </div>
      {exemptApplies(v) ? (
        <div>
          <label className="check">
            <input type="checkbox" checked={v.exempt} onChange={(e) => set({ exempt: e.target.checked })} />
            {t("dividends.form.exempt")}
          </label>
          <p className="muted small">{t("dividends.form.exemptHint")}</p>
        </div>
      ) : null}
      <div>
        <label className="check">
          <input
            type="checkbox"
            checked={v.beneficiaryResident}
            onChange={(e) => set({ beneficiaryResident: e.target.checked })}
          />
          {t("dividends.form.resident")}
        </label>
        <p className="muted small">{t("dividends.form.residentHint")}</p>
      </div>
      <div>
        <label className="check">
          <input type="checkbox" checked={v.interim2025} onChange={(e) => set({ interim2025: e.target.checked })} />
          {t("dividends.form.interim")}
        </label>
        <p className="muted small">{t("dividends.form.interimHint")}</p>
      </div>
      <div className="row end">
        <button className="btn primary" disabled={!canAdd} onClick={() => void add()}>
          {t("dividends.form.add")}
        </button>
      </div>
    </section>
  );
}

function YearInput({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  const { t } = useTranslation();
  return (
    <label className="field">
      <span>{t("dividends.decl.year")}</span>
      <input inputMode="numeric" value={value} onChange={(e) => onChange(yearField(e.target.value, value))} />
    </label>
  );
}

function IssueList({ issues }: { issues: ExportOutcome["issues"] }) {
  return issues.length > 0 ? (
    <ul data-testid="duk-issues">
      {issues.map((i) => (
        <li key={`${i.severity}-${i.message}`}>{i.message}</li>
      ))}
    </ul>
  ) : null;
}

function D205Card({ companyId, foreign }: { companyId: string; foreign: number }) {
  const { t } = useTranslation();
  const can = useCan();
  const [year, setYear] = useState(String(new Date().getUTCFullYear() - 1));
  const [rect, setRect] = useState(false);
  const [busy, setBusy] = useState<"" | "export" | "preview">("");
  const [issues, setIssues] = useState<ExportOutcome["issues"]>([]);
  const name = `d205-${year}.xml`;
  const preview = async () => {
    setBusy("preview");
    try {
      const xml = (await api.dividends.previewD205Xml(companyId, Number(year), rect)) as string;
      openXmlViewer({ xml, name, docKey: "D205", declKind: "D205" });
    } catch (err) {
      toast.fail(err, t("dividends.d205.previewFailed"));
    } finally {
      setBusy("");
    }
  };
  const exportXml = async (skipDukOverride: boolean) => {
    try {
      const destPath = await saveDialog({
        title: t("dividends.d205.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      setBusy("export");
      const r = (await api.dividends.exportD205Official(
        companyId,
        Number(year),
        destPath,
        rect,
        skipDukOverride,
      )) as ExportOutcome;
      if (!r.written) {
        setIssues(r.issues);
        return;
      }
      setIssues([]);
      const key = r.dukPassed ? "exportedValid" : r.dukAvailable ? "exportedSkipped" : "exportedNoDuk";
      toast.success(t(`dividends.d205.${key}`, { path: r.path }));
    } catch (err) {
      toast.fail(err, t("dividends.d205.exportFailed"));
    } finally {
      setBusy("");
    }
  };
  const ready = year.length === 4 && busy === "";
  return (
    <section className="card" data-testid="d205-card">
      <h3>{t("dividends.d205.title")}</h3>
      <p className="muted small">{t("dividends.d205.hint")}</p>
      <div className="row wrap">
        <YearInput value={year} onChange={setYear} />
        <label className="check">
          <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
          {t("dividends.decl.rectificative")}
        </label>
      </div>
      {foreign > 0 ? <p className="banner warn">{t("dividends.d205.foreignNote", { count: foreign })}</p> : null}
      <IssueList issues={issues} />
      <div className="row end wrap">
        <button className="btn" disabled={!ready} onClick={() => void preview()}>
          {busy === "preview" ? t("dividends.decl.previewing") : t("dividends.decl.preview")}
        </button>
        {issues.length > 0 && can("export_d205_official") ? (
          <button className="btn danger" disabled={!ready} onClick={() => void exportXml(true)}>
            {t("dividends.d205.exportAnyway")}
          </button>
        ) : null}
        {can("export_d205_official") && (
          <button className="btn primary" disabled={!ready} onClick={() => void exportXml(false)}>
            {busy === "export" ? t("dividends.decl.exporting") : t("dividends.d205.export")}
          </button>
        )}
      </div>
    </section>
  );
}

function D207Card({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const [year, setYear] = useState("");
  const [rect, setRect] = useState(false);
  const [busy, setBusy] = useState<"" | "export" | "preview">("");
  const name = `d207-${year}.xml`;
  const preview = async () => {
    setBusy("preview");
    try {
      const xml = (await api.dividends.previewD207Xml(companyId, Number(year), rect)) as string;
      openXmlViewer({ xml, name });
    } catch (err) {
      toast.fail(err, t("dividends.d207.previewFailed"));
    } finally {
      setBusy("");
    }
  };
  const exportXml = async () => {
    try {
      const destPath = await saveDialog({
        title: t("dividends.d207.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      setBusy("export");
      const r = (await api.dividends.exportD207Official(companyId, Number(year), destPath, rect)) as ExportOutcome;
      if (!r.written) {
        toast.error(r.issues[0]?.message ?? t("dividends.d207.exportFailed"));
        return;
      }
      toast.success(t(`dividends.d207.${d207Outcome(r)}`, { path: r.path }));
    } catch (err) {
      toast.fail(err, t("dividends.d207.exportFailed"));
    } finally {
      setBusy("");
    }
  };
  const ready = year.length === 4 && busy === "";
  return (
    <section className="card" data-testid="d207-card">
      <h3>{t("dividends.d207.title")}</h3>
      <p className="muted small">{t("dividends.d207.hint")}</p>
      <div className="row wrap">
        <YearInput value={year} onChange={setYear} />
        <label className="check">
          <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
          {t("dividends.decl.rectificative")}
        </label>
      </div>
      <p className="banner warn">{t("dividends.d207.treatyWarning")}</p>
      <div className="row end wrap">
        <button className="btn" disabled={!ready} onClick={() => void preview()}>
          {busy === "preview" ? t("dividends.decl.previewing") : t("dividends.decl.preview")}
        </button>
        {can("export_d207_official") && (
          <button className="btn primary" disabled={!ready} onClick={() => void exportXml()}>
            {busy === "export" ? t("dividends.decl.exporting") : t("dividends.d207.export")}
          </button>
        )}
      </div>
    </section>
  );
}

function BeneficiaryEditor({
  companyId,
  dividend,
  onDone,
}: {
  companyId: string;
  dividend: Dividend;
  onDone: (saved: boolean) => Promise<void>;
}) {
  const { t } = useTranslation();
  const [v, setV] = useState<BeneficiaryValues>(() => beneficiaryValues(dividend));
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<BeneficiaryValues>) => setV((old) => ({ ...old, ...patch }));
  const save = async () => {
    setBusy(true);
    try {
      await api.dividends.updateBeneficiary(beneficiaryUpdate(dividend.id, companyId, v));
      toast.success(t("dividends.editor.done"));
      await onDone(true);
    } catch (err) {
      toast.fail(err, t("dividends.editor.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="card" data-testid="beneficiary-editor">
      <h3>
        {t("dividends.editor.title")} — {formatDateShort(dividend.distributionDate)} ·{" "}
        {formatAmount(dividend.grossAmount)}
      </h3>
      <p className="muted small">{t("dividends.editor.hint")}</p>
      <div className="form-grid">
        <div className="field">
          <span>{t("dividends.form.paymentDate")}</span>
          <DateInput
            value={v.paymentDate}
            onChange={(x) => set({ paymentDate: x })}
            ariaLabel={t("dividends.form.paymentDate")}
          />
        </div>
        <label className="field">
          <span>{t("dividends.form.shareholder")}</span>
          <input
            placeholder={t("dividends.form.shareholderHint")}
            value={v.shareholder}
            onChange={(e) => set({ shareholder: e.target.value })}
          />
        </label>
        <TypeSelect value={v.beneficiaryType} onChange={(x) => set({ beneficiaryType: x })} />
        <label className="field">
          <span>{t("dividends.form.cnp")}</span>
          <input
            inputMode="numeric"
            value={v.beneficiaryCnp}
            onChange={(e) => set({ beneficiaryCnp: cnpField(e.target.value) })}
          />
        </label>
        {!v.beneficiaryResident ? (
          <>
            <label className="field">
              <span>{t("dividends.editor.country")}</span>
              <input
                placeholder="GB"
                value={v.beneficiaryCountry}
                onChange={(e) => set({ beneficiaryCountry: countryField(e.target.value) })}
              />
              <small className="muted">{t("dividends.editor.countryHint")}</small>
            </label>
            <label className="field">
              <span>{t("dividends.editor.foreignTaxId")}</span>
              <input
                placeholder="GB123456789"
                maxLength={40}
                value={v.beneficiaryForeignTaxId}
                onChange={(e) => set({ beneficiaryForeignTaxId: e.target.value })}
              />
            </label>
          </>
        ) : null}
      </div>
      <div>
        <label className="check">
          <input
            type="checkbox"
            checked={v.beneficiaryResident}
            onChange={(e) => set({ beneficiaryResident: e.target.checked })}
          />
          {t("dividends.form.resident")}
        </label>
        <p className="muted small">{t("dividends.form.residentHint")}</p>
      </div>
      <div className="row end">
        <button className="btn" onClick={() => void onDone(false)}>
          {t("dividends.editor.cancel")}
        </button>
        <button className="btn primary" disabled={busy} onClick={() => void save()}>
          {t("dividends.editor.save")}
        </button>
      </div>
    </section>
  );
}
