// The invoice PDF template: its six settings, a live preview sheet drawn in the page, and
// the real PDF of the back end shown in the PDF viewer.
import { useCan } from "../../components/useCan";
import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Switch } from "../../components/list";
import { Modal } from "../../components/ui";
import { openPdfViewer } from "../../components/viewers/store";
import { formatDateShort, localToday } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { SettingsCard, SettingsRow } from "./parts";
import { useScreenSave } from "./screenSave";
import {
  DEFAULT_TEMPLATE,
  FOOTER_MAX,
  firstLines,
  HEADER_MAX,
  readTemplate,
  ruleColor,
  TEMPLATE_KEYS,
  type TemplateOptions,
  templateSettings,
  titleColor,
  validAccent,
} from "./templateRules";
import "./template.css";

async function loadTemplate(): Promise<TemplateOptions> {
  const entries = await Promise.all(
    (Object.keys(TEMPLATE_KEYS) as (keyof TemplateOptions)[]).map(
      async (k) => [k, (await api.settings.get(TEMPLATE_KEYS[k])) as string | null] as const,
    ),
  );
  return readTemplate(Object.fromEntries(entries));
}

/** Writes the six settings; throws on the first failure. */
async function saveTemplate(o: TemplateOptions): Promise<void> {
  for (const [key, value] of templateSettings(o)) await api.settings.set(key, value);
}

export function TemplateCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const stored = useQuery<TemplateOptions>({ queryKey: ["settings", "invoice_template"], queryFn: loadTemplate });
  const [o, setO] = useState<TemplateOptions>(DEFAULT_TEMPLATE);
  const filled = useRef(false);
  const [saved, setSaved] = useState(false);
  const [preview, setPreview] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  useEffect(() => {
    if (stored.data && !filled.current) {
      filled.current = true;
      setO(stored.data);
    }
  }, [stored.data]);

  // A change typed before the stored values arrive is kept, not overwritten by them.
  const set = (patch: Partial<TemplateOptions>) => {
    filled.current = true;
    setO((prev) => ({ ...prev, ...patch }));
  };
  const save = async (): Promise<boolean> => {
    try {
      await saveTemplate(o);
      await qc.invalidateQueries({ queryKey: ["settings", "invoice_template"] });
      setSaved(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setSaved(false), 3000);
      return true;
    } catch (err) {
      toast.fail(err, t("settings.template.saveError"));
      return false;
    }
  };
  useScreenSave("template", save, can("set_setting"));

  return (
    <SettingsCard
      id="template"
      title={t("settings.template.title")}
      chip={saved ? <span className="muted small">{t("settings.common.saved")}</span> : null}
    >
      <TemplateFields o={o} set={set} />
      <div className="row end">
        <button className="btn" onClick={() => setPreview(true)}>
          {t("settings.template.preview")}
        </button>
        {can("set_setting") ? (
          <button className="btn primary" onClick={() => void save()}>
            {t("settings.template.save")}
          </button>
        ) : null}
      </div>
      {preview ? (
        <PreviewDialog
          o={o}
          set={set}
          onClose={() => setPreview(false)}
          onSave={async () => {
            if (await save()) setPreview(false);
          }}
        />
      ) : null}
    </SettingsCard>
  );
}

function TemplateFields({ o, set }: { o: TemplateOptions; set: (p: Partial<TemplateOptions>) => void }) {
  const { t } = useTranslation();
  return (
    <div className="template-fields" data-testid="template-fields">
      <label className="field">
        {t("settings.template.presetLabel")}
        <select name="preset" value={o.preset} onChange={(e) => set({ preset: e.target.value })}>
          <option value="clasic">{t("settings.template.presets.clasic")}</option>
          <option value="modern">{t("settings.template.presets.modern")}</option>
          <option value="minimal">{t("settings.template.presets.minimal")}</option>
        </select>
      </label>
      <label className="field">
        {t("settings.template.accent")}
        <span className="row">
          <input
            type="color"
            aria-label={t("settings.template.accentPicker")}
            value={validAccent(o.accent)}
            onChange={(e) => set({ accent: e.target.value.toUpperCase() })}
          />
          <input name="accent" value={o.accent} onChange={(e) => set({ accent: e.target.value })} />
        </span>
      </label>
      <label className="field">
        {t("settings.template.headerNote")}
        <textarea
          name="headerNote"
          rows={2}
          maxLength={HEADER_MAX}
          value={o.headerNote}
          onChange={(e) => set({ headerNote: e.target.value })}
        />
      </label>
      <label className="field">
        {t("settings.template.footerNote")}
        <textarea
          name="footerNote"
          rows={3}
          maxLength={FOOTER_MAX}
          value={o.footerNote}
          onChange={(e) => set({ footerNote: e.target.value })}
        />
      </label>
      <SettingsRow title={t("settings.template.words.title")}>
        <Switch
          on={o.showWords}
          label={t("settings.template.words.title")}
          onToggle={async () => set({ showWords: !o.showWords })}
        />
      </SettingsRow>
      <SettingsRow title={t("settings.template.vatDetail.title")}>
        <Switch
          on={o.showVatDetail}
          label={t("settings.template.vatDetail.title")}
          onToggle={async () => set({ showVatDetail: !o.showVatDetail })}
        />
      </SettingsRow>
    </div>
  );
}

function PreviewDialog({
  o,
  set,
  onClose,
  onSave,
}: {
  o: TemplateOptions;
  set: (p: Partial<TemplateOptions>) => void;
  onClose: () => void;
  onSave: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const company = useQuery<Company>({
    queryKey: keys.company(companyId ?? ""),
    queryFn: () => api.companies.get(companyId),
    enabled: !!companyId,
  });
  const [running, setRunning] = useState(false);
  const c = companyId ? company.data : undefined;
  const number = `${c?.invoiceSeries || "FAC"}-DEMO-0001`;

  const openReal = async () => {
    if (!companyId) return;
    setRunning(true);
    try {
      const path = await api.ubl.previewInvoiceTemplate(
        companyId,
        o.preset,
        o.accent,
        o.headerNote,
        o.footerNote,
        o.showWords,
        o.showVatDetail,
      );
      await openPdfViewer(String(path), `${t("viewers.pdf.previewTitle")}.pdf`);
    } catch (err) {
      toast.fail(err, t("settings.template.previewFailed"));
    } finally {
      setRunning(false);
    }
  };

  return (
    <Modal title={t("settings.template.modal.title")} onClose={onClose} width={980}>
      <p className="muted">
        {number} · {t("settings.template.modal.live")}
      </p>
      <div className="template-preview">
        <TemplateFields o={o} set={set} />
        <MockSheet o={o} company={c} number={number} />
      </div>
      <p className="muted small">{t("settings.template.modal.liveNote")}</p>
      <div className="row end">
        <button className="btn" disabled={!companyId || running} onClick={() => void openReal()}>
          {running ? t("settings.template.modal.generating") : t("settings.template.modal.openReal")}
        </button>
        <button className="btn" onClick={onClose}>
          {t("settings.template.modal.close")}
        </button>
        <button className="btn primary" onClick={() => void onSave()}>
          {t("settings.template.modal.saveTemplate")}
        </button>
      </div>
    </Modal>
  );
}

const SAMPLE_LINES = [
  ["Servicii consultanță (demo)", "10", "100,00", "21%", "1.000,00"],
  ["Materiale tipărite (demo)", "5", "40,00", "11%", "200,00"],
];

function MockSheet({ o, company, number }: { o: TemplateOptions; company?: Company; number: string }) {
  const { t } = useTranslation();
  const rule = ruleColor(o);
  const section = (title: string) => (
    <h5 className="mock-section" style={rule ? { borderBottom: `1px solid ${rule}` } : undefined}>
      {title}
    </h5>
  );
  const cui = company ? `${company.vatPayer ? "RO " : ""}${company.cui}` : "RO 00000000";
  return (
    <div className="mock-sheet" data-testid="template-sheet" data-preset={o.preset}>
      <div className="mock-head">
        <div className="mock-logo">{t("settings.template.modal.mock.logo")}</div>
        <div>
          <b>{company ? company.legalName : t("settings.template.modal.mock.company")}</b>
          <div>
            {cui}
            {company?.registryNumber ? ` · ${company.registryNumber}` : ""}
          </div>
          <div>
            {company
              ? [company.address, company.city].filter(Boolean).join(", ")
              : t("settings.template.modal.mock.address")}
          </div>
        </div>
        <div className="mock-title">
          <h3 style={{ color: titleColor(o) }} data-testid="mock-title">
            {t("settings.template.modal.mock.invoiceTitle")}
          </h3>
          <div>
            Nr. {number} · {formatDateShort(localToday())}
          </div>
        </div>
      </div>
      {firstLines(o.headerNote, 2).map((l, i) => (
        <p key={`h${i}`} className="mock-note" data-testid="mock-header">
          {l}
        </p>
      ))}
      {section(t("settings.template.modal.mock.buyer"))}
      <p>Client Demo SRL · RO12345674 · Cluj-Napoca</p>
      {section(t("settings.template.modal.mock.items"))}
      <table className="mock-table">
        <tbody>
          {SAMPLE_LINES.map((l) => (
            <tr key={l[0]}>
              <td>{l[0]}</td>
              <td className="num">
                {l[1]} × {l[2]}
              </td>
              <td>{l[3]}</td>
              <td className="num">{l[4]}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {o.showVatDetail ? (
        <div data-testid="mock-vat">
          {section(t("settings.template.modal.mock.vatDetail"))}
          <table className="mock-table">
            <tbody>
              <tr>
                <td>21%</td>
                <td className="num">1.000,00</td>
                <td className="num">210,00</td>
              </tr>
              <tr>
                <td>11%</td>
                <td className="num">200,00</td>
                <td className="num">22,00</td>
              </tr>
            </tbody>
          </table>
        </div>
      ) : null}
      <table className="mock-table mock-totals">
        <tbody>
          <tr>
            <td>{t("settings.template.modal.mock.net")}</td>
            <td className="num">1.200,00 RON</td>
          </tr>
          <tr>
            <td>{t("settings.template.modal.mock.vat")}</td>
            <td className="num">232,00 RON</td>
          </tr>
          <tr>
            <th>{t("settings.template.modal.mock.total")}</th>
            <th className="num">1.432,00 RON</th>
          </tr>
        </tbody>
      </table>
      {o.showWords ? (
        <p className="mock-words" data-testid="mock-words">
          {t("settings.template.modal.mock.words")}
        </p>
      ) : null}
      {firstLines(o.footerNote, 3).map((l, i) => (
        <p key={`f${i}`} className="mock-note" data-testid="mock-footer">
          {l}
        </p>
      ))}
    </div>
  );
}
