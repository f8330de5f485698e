// One e-Transport declaration of the active company: filled in, checked, shown as XML and
// sent for its UIT code; below, the register of declarations already sent.
import { useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead } from "../../components/ui";
import { openXmlViewer } from "../../components/viewers/store";
import { formatUnixList } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import {
  DOCUMENT_TYPES,
  OPERATIONS,
  ORGANISER_COUNTRIES,
  declarationOf,
  newDocument,
  newForm,
  newGoodsLine,
  operationLabel,
  partnerInitials,
  previewName,
  validity,
  type EtransportForm,
  type GoodsLine,
  type TransportDocument,
} from "./rules";
import "./etransport.css";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";

interface RegistryRow {
  id: string;
  uit?: string | null;
  testMode: boolean;
  codTipOperatiune: string;
  partnerName: string;
  vehicle: string;
  submittedAt: number;
  expiresAt: number;
}

interface SubmitAnswer {
  UIT?: string | null;
  index_incarcare: string;
}

const registryKey = (companyId: string) => ["etransport", companyId, "declarations"] as const;

export function EtransportPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="etransport" title={t("etransport.title")} notice={t("etransport.noCompany")}>
      {(companyId) => <Etransport companyId={companyId} />}
    </CompanyScreen>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    // biome-ignore lint/a11y/noLabelWithoutControl: the control is the label's child
    <label className="field">
      {label}
      {children}
    </label>
  );
}

function Etransport({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [form, setForm] = useState<EtransportForm>(newForm);
  const [issues, setIssues] = useState<string[]>([]);
  const [running, setRunning] = useState({ validate: false, generate: false, preview: false, submit: false });
  const [launch, setLaunch] = useState(0);
  const [result, setResult] = useState<{ uit: string; index: string } | null>(null);
  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  const registry = useQuery<RegistryRow[]>({
    queryKey: registryKey(companyId),
    queryFn: () => api.etransport.listDeclarations(companyId),
  });

  const set = (patch: Partial<EtransportForm>) => setForm((f) => ({ ...f, ...patch }));
  const setGood = (i: number, patch: Partial<GoodsLine>) =>
    setForm((f) => ({ ...f, goods: f.goods.map((g, j) => (j === i ? { ...g, ...patch } : g)) }));
  const setDoc = (i: number, patch: Partial<TransportDocument>) =>
    setForm((f) => ({ ...f, documents: f.documents.map((d, j) => (j === i ? { ...d, ...patch } : d)) }));
  const declaration = () => declarationOf(form, company.data);
  const run = async (which: keyof typeof running, body: () => Promise<void>) => {
    setRunning((r) => ({ ...r, [which]: true }));
    try {
      await body();
    } finally {
      setRunning((r) => ({ ...r, [which]: false }));
    }
  };

  const validate = () =>
    run("validate", async () => {
      try {
        const list = (await api.etransport.validate(declaration())) as string[];
        setIssues(list);
        if (list.length === 0) toast.success(t("etransport.msg.valid"));
      } catch (err) {
        toast.error(errorText(err, t("etransport.msg.validateFailed")));
      }
    });
  const generate = () =>
    run("generate", async () => {
      try {
        await api.etransport.generateXml(declaration());
        toast.success(t("etransport.msg.generated"));
      } catch (err) {
        const text = errorText(err, t("etransport.msg.generateFailed"));
        setIssues([text]);
        toast.error(text);
      }
    });
  const preview = () =>
    run("preview", async () => {
      try {
        const xml = String(await api.etransport.generateXml(declaration()));
        openXmlViewer({ xml, name: previewName(form) });
      } catch (err) {
        toast.error(
          err instanceof Error && err.message ? err.message : errorText(err, t("etransport.msg.generateFailed")),
        );
      }
    });
  const submit = () => {
    setLaunch((n) => n + 1);
    setResult(null);
    return run("submit", async () => {
      try {
        const answer = (await api.etransport.submit(companyId, declaration(), false)) as SubmitAnswer;
        if (answer.UIT) {
          toast.success(t("etransport.msg.uit", { uit: answer.UIT }));
          setResult({ uit: answer.UIT, index: answer.index_incarcare });
        } else {
          toast.success(t("etransport.msg.sent", { index: answer.index_incarcare }));
        }
        await qc.invalidateQueries({ queryKey: registryKey(companyId) });
      } catch (err) {
        toast.error(errorText(err, t("etransport.msg.submitFailed")));
      }
    });
  };

  const rows = Array.isArray(registry.data) ? registry.data : [];
  const now = Math.floor(Date.now() / 1000);
  const info = ["p1", "b1", "p2", "b2", "p3", "b3", "p4", "b4", "p5", "b5", "p6"];

  return (
    <div className="page" data-testid="etransport">
      <PageHead
        title={
          <>
            {t("etransport.title")} <Chip tone="accent">{t("etransport.schema")}</Chip>
          </>
        }
        line={t("etransport.subtitle")}
      />
      <div className="banner info" data-testid="etransport-info">
        <span>
          {info.map((k, i) => {
            const text = t(`etransport.info.${k}`);
            const sep = i < info.length - 2 ? " " : "";
            return k.startsWith("b") ? (
              <span key={k}>
                <b>{text}</b>
                {sep}
              </span>
            ) : (
              <span key={k}>
                {text}
                {sep}
              </span>
            );
          })}
        </span>
      </div>
      <section className="card" data-testid="etransport-form">
        <div className="card-head">
          <h3>{t("etransport.form.title")}</h3>
        </div>
        <div className="form-grid">
          <Field label={t("etransport.form.declarant")}>
            <input name="codDeclarant" readOnly value={company.data?.cui ?? ""} />
          </Field>
          <Field label={t("etransport.form.operation")}>
            <select
              name="codTipOperatiune"
              value={form.codTipOperatiune}
              onChange={(e) => set({ codTipOperatiune: e.target.value })}
            >
              {OPERATIONS.map(([code, label]) => (
                <option key={code} value={code}>
                  {label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        <div className="row between">
          <h4>{t("etransport.form.goods")}</h4>
          <button className="btn link" onClick={() => set({ goods: [...form.goods, newGoodsLine()] })}>
            {t("etransport.form.add")}
          </button>
        </div>
        {form.goods.map((g, i) => (
          <div className="etransport-line goods" key={i} data-testid="goods-line">
            <input
              name="denumireMarfa"
              placeholder={t("etransport.form.goodsName")}
              value={g.denumireMarfa}
              onChange={(e) => setGood(i, { denumireMarfa: e.target.value })}
            />
            <input
              name="codTarifar"
              placeholder={t("etransport.form.tariff")}
              value={g.codTarifar}
              onChange={(e) => setGood(i, { codTarifar: e.target.value })}
            />
            <NumberInput
              kind="quantity"
              name="cantitate"
              placeholder={t("etransport.form.quantity")}
              value={g.cantitate}
              onChange={(v) => setGood(i, { cantitate: v })}
            />
            <input
              name="codUnitateMasura"
              placeholder={t("etransport.form.unit")}
              value={g.codUnitateMasura}
              onChange={(e) => setGood(i, { codUnitateMasura: e.target.value })}
            />
            <NumberInput
              kind="quantity"
              name="greutateBruta"
              placeholder={t("etransport.form.weight")}
              value={g.greutateBruta}
              onChange={(v) => setGood(i, { greutateBruta: v })}
            />
            <button
              className="btn small"
              disabled={form.goods.length <= 1}
              style={form.goods.length <= 1 ? { opacity: 0.4 } : undefined}
              onClick={() => set({ goods: form.goods.filter((_, j) => j !== i) })}
            >
              {t("etransport.form.remove")}
            </button>
          </div>
        ))}
        <h4>{t("etransport.form.partner")}</h4>
        <div className="form-grid">
          <Field label={t("etransport.form.partnerName")}>
            <input
              name="partnerName"
              value={form.partner.denumire}
              onChange={(e) => set({ partner: { ...form.partner, denumire: e.target.value } })}
            />
          </Field>
          <Field label={t("etransport.form.partnerCountry")}>
            <input
              name="partnerCountry"
              value={form.partner.codTara}
              onChange={(e) => set({ partner: { ...form.partner, codTara: e.target.value.toUpperCase() } })}
            />
          </Field>
          <Field label={t("etransport.form.partnerCode")}>
            <input
              name="partnerCode"
              value={form.partner.cod}
              onChange={(e) => set({ partner: { ...form.partner, cod: e.target.value } })}
            />
          </Field>
        </div>
        <h4>{t("etransport.form.transport")}</h4>
        <div className="form-grid">
          <Field label={t("etransport.form.vehicle")}>
            <input
              name="nrVehicul"
              value={form.nrVehicul}
              onChange={(e) => set({ nrVehicul: e.target.value.toUpperCase() })}
            />
          </Field>
          <div className="field" role="group">
            {t("etransport.form.date")}
            <DateInput name="dataTransport" value={form.dataTransport} onChange={(v) => set({ dataTransport: v })} />
          </div>
          <Field label={t("etransport.form.orgCountry")}>
            <select
              name="codTaraOrgTransport"
              value={form.codTaraOrgTransport}
              onChange={(e) => set({ codTaraOrgTransport: e.target.value })}
            >
              {ORGANISER_COUNTRIES.map(([code, name]) => (
                <option key={code} value={code}>
                  {name} ({code})
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("etransport.form.orgName")}>
            <input
              name="denumireOrgTransport"
              value={form.denumireOrgTransport ?? company.data?.legalName ?? ""}
              onChange={(e) => set({ denumireOrgTransport: e.target.value })}
            />
          </Field>
          <Field label={t("etransport.form.countyStart")}>
            <input
              name="judetStart"
              inputMode="numeric"
              value={form.judetStart}
              onChange={(e) => set({ judetStart: e.target.value })}
            />
          </Field>
          <Field label={t("etransport.form.countyEnd")}>
            <input
              name="judetFinal"
              inputMode="numeric"
              value={form.judetFinal}
              onChange={(e) => set({ judetFinal: e.target.value })}
            />
          </Field>
          <Field label={t("etransport.form.placeStart")}>
            <input
              name="localitateStart"
              value={form.localitateStart}
              onChange={(e) => set({ localitateStart: e.target.value })}
            />
          </Field>
          <Field label={t("etransport.form.placeEnd")}>
            <input
              name="localitateFinal"
              value={form.localitateFinal}
              onChange={(e) => set({ localitateFinal: e.target.value })}
            />
          </Field>
          <Field label={t("etransport.form.streetStart")}>
            <input name="stradaStart" value={form.stradaStart} onChange={(e) => set({ stradaStart: e.target.value })} />
          </Field>
          <Field label={t("etransport.form.streetEnd")}>
            <input name="stradaFinal" value={form.stradaFinal} onChange={(e) => set({ stradaFinal: e.target.value })} />
          </Field>
        </div>
        <div className="row between">
          <h4>{t("etransport.form.documents")}</h4>
          <button className="btn link" onClick={() => set({ documents: [...form.documents, newDocument()] })}>
            {t("etransport.form.add")}
          </button>
        </div>
        {form.documents.map((d, i) => (
          <div className="etransport-line docs" key={i} data-testid="document-line">
            <select
              name="tipDocument"
              aria-label={t("etransport.form.docType")}
              value={d.tipDocument}
              onChange={(e) => setDoc(i, { tipDocument: e.target.value })}
            >
              {DOCUMENT_TYPES.map(([code, label]) => (
                <option key={code} value={code}>
                  {label}
                </option>
              ))}
            </select>
            <input
              name="numarDocument"
              placeholder={t("etransport.form.docNumber")}
              value={d.numarDocument}
              onChange={(e) => setDoc(i, { numarDocument: e.target.value })}
            />
            <DateInput name="dataDocument" value={d.dataDocument} onChange={(v) => setDoc(i, { dataDocument: v })} />
            <button
              className="btn small"
              disabled={form.documents.length <= 1}
              style={form.documents.length <= 1 ? { opacity: 0.4 } : undefined}
              onClick={() => set({ documents: form.documents.filter((_, j) => j !== i) })}
            >
              {t("etransport.form.remove")}
            </button>
          </div>
        ))}
        {issues.length > 0 ? (
          <div className="banner danger" role="alert" data-testid="etransport-issues">
            <ul>
              {issues.map((m, i) => (
                <li key={i}>{m}</li>
              ))}
            </ul>
          </div>
        ) : null}
        <div className="row end">
          {can("etransport_validate") ? (
            <button className="btn" disabled={running.validate} onClick={() => void validate()}>
              {t("etransport.actions.validate")}
            </button>
          ) : null}
          {can("etransport_generate_xml") ? (
            <>
              <button className="btn" disabled={running.generate} onClick={() => void generate()}>
                {t("etransport.actions.generate")}
              </button>
              <button className="btn" disabled={running.preview} onClick={() => void preview()}>
                {running.preview ? t("etransport.actions.previewing") : t("etransport.actions.preview")}
              </button>
            </>
          ) : null}
          {can("etransport_submit") ? (
            <button className="btn primary" disabled={running.submit} onClick={() => void submit()}>
              <span key={launch} className="launch" aria-hidden>
                ➤
              </span>{" "}
              {running.submit ? t("etransport.actions.submitting") : t("etransport.actions.submit")}
            </button>
          ) : null}
        </div>
        {result ? (
          <div className="banner ok" role="status" data-testid="uit-banner">
            <span>
              {t("etransport.msg.bannerUit")} <b>{result.uit}</b> {t("etransport.msg.bannerIndex")}{" "}
              <b>{result.index}</b> {t("etransport.msg.bannerEnd")}
            </span>
          </div>
        ) : null}
      </section>
      <section className="card" data-testid="etransport-registry">
        <div className="card-head">
          <h3>{t("etransport.registry.title")}</h3>
          <span className="muted small">{t("etransport.registry.note")}</span>
        </div>
        {rows.length === 0 ? (
          <p className="muted">{t("etransport.registry.empty")}</p>
        ) : (
          <table className="table">
            <thead>
              <tr>
                <th>{t("etransport.registry.uit")}</th>
                <th>{t("etransport.registry.operation")}</th>
                <th>{t("etransport.registry.partner")}</th>
                <th>{t("etransport.registry.vehicle")}</th>
                <th>{t("etransport.registry.submitted")}</th>
                <th>{t("etransport.registry.expires")}</th>
                <th>{t("etransport.registry.status")}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => {
                const state = validity(r.expiresAt, now);
                return (
                  <tr key={r.id} data-uit={r.uit ?? ""} style={state === "expired" ? { opacity: 0.6 } : undefined}>
                    <td className="mono">
                      {r.uit || "—"}
                      {r.testMode ? t("etransport.registry.test") : ""}
                    </td>
                    <td>{operationLabel(r.codTipOperatiune)}</td>
                    <td>
                      {r.partnerName ? (
                        <span className="row">
                          <span className="avatar small">{partnerInitials(r.partnerName)}</span>
                          {r.partnerName}
                        </span>
                      ) : (
                        <span className="muted">—</span>
                      )}
                    </td>
                    <td>{r.vehicle || <span className="muted">—</span>}</td>
                    <td>{formatUnixList(r.submittedAt)}</td>
                    <td>{formatUnixList(r.expiresAt)}</td>
                    <td>
                      <Chip tone={state === "expired" ? "muted" : state === "soon" ? "warn" : "ok"}>
                        {t(`etransport.registry.${state}`)}
                      </Chip>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>
    </div>
  );
}
