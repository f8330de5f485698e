// Recurring invoice templates: the back end issues a draft from each on its date.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Trans, useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { LineItemsEditor } from "../../components/LineItemsEditor";
import { newKey, sentLine, type EditorLine } from "../../components/lineItems";
import { Switch, Tabs, useDebounced } from "../../components/list";
import { DateInput } from "../../components/DateInput";
import { ContactCombobox, type PickedContact } from "../../components/pickers";
import { CompanyScreen } from "../../components/register";
import { useCan } from "../../components/useCan";
import { FormFoot, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatDateList, localToday } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import type { Contract } from "../sales/ContractsPage";
import { useCompanyName, useContactNames } from "../../lib/names";
import { clampDay, initialsOf, linesFromJson, nextIssueDate, type RecurringInvoice } from "./rules";
import "../../components/documents.css";

type Tab = "all" | "active" | "inactive";
const recurringKey = (companyId: string) => ["recurring", companyId] as const;

function defaultLine(): EditorLine {
  return { key: newKey(), name: "Servicii", quantity: 1, unit: "buc", unitPrice: 0, vatRate: 21, vatCategory: "S" };
}

export function RecurringPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="recurring" title={t("recurring.title")} notice={t("recurring.noCompany")}>
      {(companyId) => <RecurringList companyId={companyId} />}
    </CompanyScreen>
  );
}

function RecurringList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [tab, setTab] = useState<Tab>("all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250).toLowerCase();
  const [editing, setEditing] = useState<RecurringInvoice | "new" | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const list = useQuery<RecurringInvoice[]>({
    queryKey: recurringKey(companyId),
    queryFn: () => api.recurring.list(companyId),
  });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const all = list.data ?? [];
  const active = all.filter((r) => r.active);
  const nextDates = active.map((r) => r.nextIssueDate).sort();
  const rows = all
    .filter((r) => (tab === "all" ? true : tab === "active" ? r.active : !r.active))
    .filter(
      (r) =>
        !query || [r.templateName, names.get(r.clientId) ?? "", r.series].some((s) => s.toLowerCase().includes(query)),
    );
  const invalidate = () => qc.invalidateQueries({ queryKey: recurringKey(companyId) });

  const toggleActive = async (r: RecurringInvoice) => {
    try {
      await api.recurring.toggleActive(r.id, companyId, !r.active);
      toast.success(t("recurring.statusUpdated"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("recurring.statusFailed"));
    }
  };
  const toggleAuto = async (r: RecurringInvoice) => {
    try {
      await api.recurring.update(updateArgs(r, { autoSubmitAnaf: !r.autoSubmitAnaf }));
      toast.success(t("recurring.autoUpdated"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("recurring.autoFailed"));
    }
  };
  const remove = async (r: RecurringInvoice) => {
    try {
      await api.recurring.delete(r.id, companyId);
      toast.success(t("recurring.deleted"));
      setConfirming(null);
      await invalidate();
    } catch (err) {
      toast.fail(err, t("recurring.deleteFailed"));
    }
  };

  const line = [
    t("recurring.count", { count: all.length }),
    t("recurring.activeCount", { n: active.length }),
    nextDates[0] ? t("recurring.nextIssue", { date: formatDateList(nextDates[0]) }) : "",
  ]
    .filter(Boolean)
    .join(" · ");
  const tabs: [Tab, string, number][] = [
    ["all", t("recurring.tabAll"), all.length],
    ["active", t("recurring.tabActive"), active.length],
    ["inactive", t("recurring.tabInactive"), all.length - active.length],
  ];
  const freqText = (r: RecurringInvoice) =>
    r.frequency === "monthly"
      ? t("recurring.freqMonthly", { n: r.dayOfMonth })
      : t(`recurring.freq.${r.frequency}`, { defaultValue: r.frequency });

  return (
    <div className="page" data-testid="recurring">
      <PageHead
        title={t("recurring.title")}
        line={[line, companyName].filter(Boolean).join(" · ")}
        actions={
          <button className="btn primary" hidden={!can("create_recurring_invoice")} onClick={() => setEditing("new")}>
            {t("recurring.new")}
          </button>
        }
      />
      <div className="banner">
        <span>
          <Trans i18nKey="recurring.banner" components={{ b: <b /> }} />
        </span>
      </div>
      <div className="toolbar">
        <Tabs tabs={tabs} value={tab} onChange={setTab} />
        <input
          className="search-input"
          placeholder={t("recurring.search")}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </div>
      {list.isPending ? <p className="muted">{t("recurring.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("recurring.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {list.isSuccess && rows.length === 0 ? (
        <p className="muted">{all.length === 0 ? t("recurring.empty") : t("recurring.emptyFiltered")}</p>
      ) : null}
      {rows.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t("recurring.colName")}</th>
              <th>{t("recurring.colClient")}</th>
              <th>{t("recurring.colFrequency")}</th>
              <th>{t("recurring.colNext")}</th>
              <th>{t("recurring.colSeries")}</th>
              <th>{t("recurring.colAuto")}</th>
              <th>{t("recurring.colActive")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} data-template={r.templateName}>
                <td>
                  <span className="avatar small">{initialsOf(r.templateName.slice(0, 2))}</span> <b>{r.templateName}</b>
                  {r.notes ? <div className="muted small">{r.notes}</div> : null}
                </td>
                <td>{names.get(r.clientId) ?? r.clientId}</td>
                <td>{freqText(r)}</td>
                <td>{r.active ? formatDateList(r.nextIssueDate) : t("recurring.inactive")}</td>
                <td className="mono">{r.series}</td>
                <td>
                  <Switch
                    on={r.autoSubmitAnaf}
                    label={t("recurring.colAuto")}
                    disabled={!can("update_recurring_invoice")}
                    onToggle={() => toggleAuto(r)}
                  />
                </td>
                <td>
                  <Switch
                    on={r.active}
                    label={t("recurring.colActive")}
                    disabled={!can("toggle_recurring_active")}
                    onToggle={() => toggleActive(r)}
                  />
                </td>
                <td className="row-actions">
                  {confirming === r.id ? (
                    <>
                      <span>{t("recurring.askDelete")}</span>
                      <button className="btn small danger" onClick={() => void remove(r)}>
                        {t("recurring.confirmDelete")}
                      </button>
                      <button className="btn small" onClick={() => setConfirming(null)}>
                        {t("recurring.cancel")}
                      </button>
                    </>
                  ) : (
                    <>
                      <button
                        className="btn small"
                        hidden={!can("update_recurring_invoice")}
                        onClick={() => setEditing(r)}
                      >
                        {t("recurring.edit")}
                      </button>
                      <button
                        className="btn small danger"
                        hidden={!can("delete_recurring_invoice")}
                        onClick={() => setConfirming(r.id)}
                      >
                        {t("recurring.delete")}
                      </button>
                    </>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {editing ? (
        <TemplateDialog
          companyId={companyId}
          template={editing === "new" ? null : editing}
          clientName={editing === "new" ? undefined : names.get(editing.clientId)}
          onClose={() => setEditing(null)}
          onSaved={invalidate}
        />
      ) : null}
    </div>
  );
}

function updateArgs(r: RecurringInvoice, patch: Partial<RecurringInvoice>) {
  const v = { ...r, ...patch };
  return {
    id: v.id,
    companyId: v.companyId,
    templateName: v.templateName,
    frequency: v.frequency,
    nextIssueDate: v.nextIssueDate,
    dayOfMonth: v.dayOfMonth,
    autoSubmitAnaf: v.autoSubmitAnaf,
    active: v.active,
    series: v.series,
    linesJson: v.linesJson,
    notes: v.notes ?? null,
    contractId: v.contractId ?? null,
  };
}

function TemplateDialog({
  companyId,
  template,
  clientName,
  onClose,
  onSaved,
}: {
  companyId: string;
  template: RecurringInvoice | null;
  clientName?: string;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [name, setName] = useState(template?.templateName ?? "");
  const [client, setClient] = useState<PickedContact | null>(null);
  const [frequency, setFrequency] = useState(template?.frequency ?? "monthly");
  const [day, setDay] = useState(String(template?.dayOfMonth ?? 1));
  const [next, setNext] = useState(template?.nextIssueDate ?? localToday());
  const company = useQuery<Company>({ queryKey: keys.company(companyId), queryFn: () => api.companies.get(companyId) });
  const contracts = useQuery<Contract[]>({
    queryKey: ["contracts", companyId],
    queryFn: () => api.contracts.list(companyId),
  });
  // Blank until typed: the company's own series is used.
  const [seriesTyped, setSeries] = useState(template?.series ?? "");
  const series = seriesTyped || company.data?.invoiceSeries || "";
  const [contractId, setContractId] = useState(template?.contractId ?? "");
  const clientId = template?.clientId ?? client?.id ?? "";
  const clientContracts = (contracts.data ?? []).filter((c) => c.contactId === clientId || c.id === contractId);
  const [auto, setAuto] = useState(template?.autoSubmitAnaf ?? false);
  const [notes, setNotes] = useState(template?.notes ?? "");
  const [lines, setLines] = useState<EditorLine[]>(
    () => (template ? linesFromJson(template.linesJson, newKey) : null) ?? [defaultLine()],
  );
  const [formError, setFormError] = useState("");
  const [linesError, setLinesError] = useState("");
  const [saving, setSaving] = useState(false);

  const recompute = (f: string, d: string) => setNext(nextIssueDate(f, clampDay(Number(d)), new Date()));

  const save = async () => {
    setFormError("");
    setLinesError("");
    const fault = !name.trim()
      ? t("recurring.form.needName")
      : !template && !client
        ? t("recurring.form.needClient")
        : !series.trim()
          ? t("recurring.form.needSeries")
          : "";
    if (fault) {
      setFormError(fault);
      toast.warn(fault);
      return;
    }
    if (lines.length === 0) return setLinesError(t("recurring.form.needLine"));
    const nameless = lines.findIndex((l) => !l.name.trim());
    if (nameless >= 0) return setLinesError(t("recurring.form.lineName", { n: nameless + 1 }));
    const common = {
      companyId,
      templateName: name.trim(),
      frequency,
      nextIssueDate: next,
      dayOfMonth: clampDay(Number(day)),
      autoSubmitAnaf: auto,
      series: series.trim(),
      linesJson: JSON.stringify(lines.map(sentLine)),
      contractId: contractId || null,
    };
    setSaving(true);
    try {
      if (template) {
        await api.recurring.update({
          ...common,
          id: template.id,
          active: template.active,
          notes: notes.trim() || null,
        });
        toast.success(t("recurring.form.updated"));
      } else {
        await api.recurring.create({
          ...common,
          clientId: client!.id,
          ...(notes.trim() ? { notes: notes.trim() } : {}),
        });
        toast.success(t("recurring.form.created"));
      }
      await onSaved();
      onClose();
    } catch (err) {
      setFormError(errorText(err, t(template ? "recurring.form.updateFailed" : "recurring.form.createFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      title={template ? t("recurring.form.titleEdit") : t("recurring.form.titleNew")}
      onClose={() => {
        if (!saving) onClose();
      }}
      width={980}
    >
      <p className="muted">{t("recurring.form.line")}</p>
      <div className="form-grid">
        <label className="field wide">
          {t("recurring.form.name")} *
          <input
            name="templateName"
            placeholder={t("recurring.form.namePlaceholder")}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <div className="field wide" role="group">
          {t("recurring.form.client")} *
          {template ? (
            <>
              <input value={clientName ?? template.clientId} readOnly />
              <small className="muted">{t("recurring.form.clientLocked")}</small>
            </>
          ) : (
            <ContactCombobox value={client} onChange={setClient} companyId={companyId} types={["CUSTOMER", "BOTH"]} />
          )}
        </div>
        <label className="field">
          {t("recurring.form.frequency")}
          <select
            name="frequency"
            value={frequency}
            onChange={(e) => {
              setFrequency(e.target.value);
              recompute(e.target.value, day);
            }}
          >
            <option value="monthly">{t("recurring.freq.monthly")}</option>
            <option value="quarterly">{t("recurring.freq.quarterly")}</option>
            <option value="annual">{t("recurring.freq.annual")}</option>
          </select>
        </label>
        <label className="field">
          {t("recurring.form.day")}
          <input
            name="dayOfMonth"
            type="number"
            min={1}
            max={28}
            value={day}
            onChange={(e) => {
              const v = e.target.value === "" ? "" : String(clampDay(Number(e.target.value)));
              setDay(v);
              if (v) recompute(frequency, v);
            }}
          />
        </label>
        <div className="field" role="group">
          {t("recurring.form.next")}
          <DateInput name="nextIssueDate" value={next} onChange={setNext} />
        </div>
        <label className="field">
          {t("recurring.form.series")} *
          <input
            name="series"
            placeholder={company.data?.invoiceSeries || t("recurring.form.seriesPlaceholder")}
            value={seriesTyped}
            onChange={(e) => setSeries(e.target.value.toUpperCase())}
          />
        </label>
        <label className="field">
          {t("recurring.form.contract")}
          <select name="contractId" value={contractId} onChange={(e) => setContractId(e.target.value)}>
            <option value="">{t("recurring.form.noContract")}</option>
            {clientContracts.map((c) => (
              <option key={c.id} value={c.id}>
                {[c.number, c.title].filter(Boolean).join(" · ")}
              </option>
            ))}
          </select>
        </label>
        <label className="field check wide">
          <span>
            <input type="checkbox" name="autoSubmit" checked={auto} onChange={(e) => setAuto(e.target.checked)} />{" "}
            {t("recurring.form.auto")}
          </span>
        </label>
      </div>
      <h4>{t("recurring.form.items")}</h4>
      <LineItemsEditor lines={lines} onChange={setLines} showTotals={false} companyId={companyId} />
      {linesError ? <p className="error">{linesError}</p> : null}
      <label className="field">
        {t("recurring.form.notes")}
        <textarea name="notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <FormFoot
        error={formError}
        saving={saving}
        closeLabel={t("recurring.cancel")}
        onClose={onClose}
        saveLabel={t("recurring.form.save")}
        onSave={save}
      />
    </Modal>
  );
}
