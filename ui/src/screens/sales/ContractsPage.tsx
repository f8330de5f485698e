// Contracts: an informative register of agreements with partners, with their status and
// the recurring templates that point to each.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { Tabs, useDebounced } from "../../components/list";
import { DateInput } from "../../components/DateInput";
import { CompanyScreen, ListNotices } from "../../components/register";
import { Chip, FormFoot, Modal, PageHead } from "../../components/ui";
import { formatAmount, formatDateList, localToday } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useCompanyName, useContactNames } from "../../lib/names";
import "../../components/documents.css";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";

export interface Contract {
  id: string;
  companyId: string;
  contactId: string | null;
  number: string | null;
  title: string;
  object: string | null;
  value: string | null;
  currency: string;
  startDate: string;
  endDate: string | null;
  status: string;
  paymentTermsDays: number | null;
  autoRenew: boolean;
  renewalNoticeDays: number;
  notes: string | null;
}

interface LinkedTemplate {
  id: string;
  templateName: string;
  frequency: string;
  nextIssueDate: string;
  active: boolean;
}

type Tab = "all" | "active" | "draft" | "expired" | "terminated";
const TONES: Record<string, "ok" | "warn" | "danger" | "muted"> = {
  draft: "muted",
  active: "ok",
  expired: "warn",
  terminated: "danger",
};
const contractKey = (companyId: string) => ["contracts", companyId] as const;

/** "2026-01 — 2026-12", "2026-01 —" without an end, "—" without dates. */
export function contractPeriod(start: string | null, end: string | null): string {
  const ym = (d: string | null) => (d ? d.slice(0, 7) : "");
  if (start && end) return `${ym(start)} — ${ym(end)}`;
  if (start) return `${ym(start)} —`;
  return "—";
}

export function ContractsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="contracts" title={t("contracts.title")} notice={t("contracts.noCompany")} banner>
      {(companyId) => <ContractList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ContractList({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [tab, setTab] = useState<Tab>("all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250).toLowerCase();
  const [editing, setEditing] = useState<Contract | "new" | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const can = useCan();
  const list = useQuery<Contract[]>({ queryKey: contractKey(companyId), queryFn: () => api.contracts.list(companyId) });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const all = list.data ?? [];
  const rows = all
    .filter((c) => tab === "all" || c.status === tab)
    .filter(
      (c) => !query || [c.title, c.number ?? "", c.object ?? "", c.notes ?? ""].join(" ").toLowerCase().includes(query),
    );
  const invalidate = () => qc.invalidateQueries({ queryKey: ["contracts", companyId] });

  const setStatus = async (c: Contract, status: string) => {
    try {
      await api.contracts.setStatus(c.id, companyId, status);
      toast.success(t("contracts.statusUpdated"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("contracts.statusFailed"));
    }
  };
  const remove = async (c: Contract) => {
    try {
      await api.contracts.delete(c.id, companyId);
      setConfirming(null);
      toast.success(t("contracts.deleted"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("contracts.deleteFailed"));
    }
  };

  const count = (s: string) => all.filter((c) => c.status === s).length;
  const tabs: [Tab, string, number][] = [
    ["all", t("contracts.tabAll"), all.length],
    ["active", t("contracts.tabActive"), count("active")],
    ["draft", t("contracts.tabDraft"), count("draft")],
    ["expired", t("contracts.tabExpired"), count("expired")],
    ["terminated", t("contracts.tabTerminated"), count("terminated")],
  ];

  return (
    <div className="page" data-testid="contracts">
      <PageHead
        title={t("contracts.title")}
        line={[t("contracts.count", { count: all.length }), companyName].filter(Boolean).join(" · ")}
        actions={
          can("create_contract") ? (
            <button className="btn primary" onClick={() => setEditing("new")}>
              {t("contracts.new")}
            </button>
          ) : null
        }
      />
      <div className="banner">{t("contracts.banner")}</div>
      <div className="toolbar">
        <Tabs tabs={tabs} value={tab} onChange={setTab} />
        <input
          className="search-input"
          placeholder={t("contracts.search")}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </div>
      <ListNotices
        texts="contracts"
        list={list}
        count={all.length}
        empty={
          <div className="empty">
            <p>{t("contracts.empty")}</p>
            <p className="muted">{t("contracts.emptyHint")}</p>
          </div>
        }
      />
      {rows.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t("contracts.colContract")}</th>
              <th>{t("contracts.colPartner")}</th>
              <th className="num">{t("contracts.colValue")}</th>
              <th>{t("contracts.colPeriod")}</th>
              <th>{t("contracts.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((c) => (
              <tr key={c.id} data-contract={c.title}>
                <td>
                  <b>{c.title}</b>
                  {c.number ? <div className="muted small mono">{c.number}</div> : null}
                </td>
                <td>{c.contactId ? (names.get(c.contactId) ?? "—") : "—"}</td>
                <td className="num">{c.value ? `${formatAmount(c.value)} ${c.currency}` : "—"}</td>
                <td>{contractPeriod(c.startDate, c.endDate)}</td>
                <td>
                  <Chip tone={TONES[c.status] ?? "muted"}>
                    {t(`contracts.status.${c.status}`, { defaultValue: c.status })}
                  </Chip>
                </td>
                <td className="row-actions">
                  {c.status === "active" && can("set_contract_status") ? (
                    <button className="btn small" onClick={() => void setStatus(c, "terminated")}>
                      {t("contracts.terminate")}
                    </button>
                  ) : null}
                  {c.status === "draft" && can("set_contract_status") ? (
                    <button className="btn small" onClick={() => void setStatus(c, "active")}>
                      {t("contracts.activate")}
                    </button>
                  ) : null}
                  {can("update_contract") ? (
                    <button className="btn small" onClick={() => setEditing(c)}>
                      {t("contracts.edit")}
                    </button>
                  ) : null}
                  {!can("delete_contract") ? null : confirming === c.id ? (
                    <>
                      <button className="btn small danger" onClick={() => void remove(c)}>
                        {t("contracts.confirmDelete")}
                      </button>
                      <button className="btn small" onClick={() => setConfirming(null)}>
                        {t("contracts.cancel")}
                      </button>
                    </>
                  ) : (
                    <button className="btn small danger" onClick={() => setConfirming(c.id)}>
                      {t("contracts.delete")}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {editing ? (
        <ContractDialog
          companyId={companyId}
          contract={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={invalidate}
        />
      ) : null}
    </div>
  );
}

function ContractDialog({
  companyId,
  contract,
  onClose,
  onSaved,
}: {
  companyId: string;
  contract: Contract | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [number, setNumber] = useState(contract?.number ?? "");
  const [title, setTitle] = useState(contract?.title ?? "");
  const [object, setObject] = useState(contract?.object ?? "");
  const [contactId, setContactId] = useState(contract?.contactId ?? "");
  const [value, setValue] = useState(contract?.value ?? "");
  const [currency, setCurrency] = useState(contract?.currency ?? "RON");
  const [start, setStart] = useState(contract?.startDate ?? localToday());
  const [end, setEnd] = useState(contract?.endDate ?? "");
  const [status, setStatus] = useState("active");
  const [terms, setTerms] = useState(contract?.paymentTermsDays != null ? String(contract.paymentTermsDays) : "");
  const [autoRenew, setAutoRenew] = useState(contract?.autoRenew ?? false);
  const [notice, setNotice] = useState(String(contract?.renewalNoticeDays ?? 30));
  const [notes, setNotes] = useState(contract?.notes ?? "");
  const [titleError, setTitleError] = useState("");
  const [startError, setStartError] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const [showLinked, setShowLinked] = useState(false);
  const contacts = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["contacts", companyId, "all-for-docs"],
    queryFn: () => api.contacts.list({ companyId }),
  });
  const linked = useQuery<LinkedTemplate[]>({
    queryKey: ["contracts", companyId, "recurring", contract?.id],
    queryFn: () => api.contracts.listRecurring(contract!.id, companyId),
    enabled: showLinked && !!contract,
  });

  const save = async () => {
    setError("");
    let bad = false;
    if (!title.trim()) {
      setTitleError(t("contracts.form.needTitle"));
      bad = true;
    }
    if (!start) {
      setStartError(t("contracts.form.needStart"));
      bad = true;
    }
    if (bad) return;
    const fields = {
      companyId,
      contactId: contactId || null,
      number: number.trim() || null,
      title: title.trim(),
      object: object.trim() || null,
      value: value.trim() || null,
      currency,
      startDate: start,
      endDate: end || null,
      paymentTermsDays: terms.trim() ? Math.trunc(Number(terms)) : null,
      autoRenew,
      renewalNoticeDays: notice.trim() ? Math.max(1, Math.trunc(Number(notice))) : 30,
      notes: notes.trim() || null,
    };
    setSaving(true);
    try {
      if (contract) {
        await api.contracts.update({ id: contract.id, ...fields });
        toast.success(t("contracts.form.updated"));
      } else {
        await api.contracts.create({ ...fields, status });
        toast.success(t("contracts.form.created"));
      }
      await onSaved();
      onClose();
    } catch (err) {
      setError(errorText(err, t(contract ? "contracts.form.updateFailed" : "contracts.form.createFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title={t(contract ? "contracts.form.titleEdit" : "contracts.form.titleNew")} onClose={onClose} width={760}>
      <p className="muted">{t("contracts.form.line")}</p>
      <div className="form-grid" data-testid="contract-form">
        <label className="field">
          {t("contracts.form.number")}
          <input
            name="number"
            placeholder={t("contracts.form.numberPlaceholder")}
            value={number}
            onChange={(e) => setNumber(e.target.value)}
          />
        </label>
        <label className="field">
          {t("contracts.form.title")} *
          <input
            name="title"
            placeholder={t("contracts.form.titlePlaceholder")}
            value={title}
            onChange={(e) => {
              setTitle(e.target.value);
              setTitleError("");
            }}
          />
          {titleError ? <small className="error">{titleError}</small> : null}
        </label>
        <label className="field wide">
          {t("contracts.form.object")}
          <input
            name="object"
            placeholder={t("contracts.form.objectPlaceholder")}
            value={object}
            onChange={(e) => setObject(e.target.value)}
          />
        </label>
        <label className="field wide">
          {t("contracts.form.partner")}
          <select name="contactId" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">{t("contracts.form.choosePartner")}</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.legalName}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("contracts.form.value")}
          <NumberInput name="value" placeholder="ex: 12.000,00" value={value} onChange={setValue} />
        </label>
        <label className="field">
          {t("contracts.form.currency")}
          <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {["RON", "EUR", "USD", "GBP", "CHF"].map((c) => (
              <option key={c}>{c}</option>
            ))}
          </select>
        </label>
        <div className="field" role="group">
          {t("contracts.form.start")} *
          <DateInput
            name="startDate"
            value={start}
            onChange={(v) => {
              setStart(v);
              setStartError("");
            }}
          />
          {startError ? <small className="error">{startError}</small> : null}
        </div>
        <div className="field" role="group">
          {t("contracts.form.end")}
          <DateInput name="endDate" value={end} onChange={setEnd} />
        </div>
        {!contract ? (
          <label className="field">
            {t("contracts.form.status")}
            <select name="status" value={status} onChange={(e) => setStatus(e.target.value)}>
              <option value="draft">{t("contracts.status.draft")}</option>
              <option value="active">{t("contracts.status.active")}</option>
            </select>
          </label>
        ) : null}
        <label className="field">
          {t("contracts.form.terms")}
          <input
            name="paymentTermsDays"
            type="number"
            placeholder="ex: 30"
            value={terms}
            onChange={(e) => setTerms(e.target.value)}
          />
        </label>
        <label className="field">
          {t("contracts.form.notice")}
          <input
            name="renewalNoticeDays"
            type="number"
            min={1}
            value={notice}
            onChange={(e) => setNotice(e.target.value)}
          />
        </label>
        <label className="field check">
          <span>
            <input
              type="checkbox"
              name="autoRenew"
              checked={autoRenew}
              onChange={(e) => setAutoRenew(e.target.checked)}
            />{" "}
            {t("contracts.form.autoRenew")}
          </span>
        </label>
        <label className="field wide">
          {t("contracts.form.notes")}
          <textarea name="notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      {contract ? (
        <section data-testid="contract-recurring">
          <h4>
            <button className="btn small" onClick={() => setShowLinked(true)}>
              {t("contracts.linked.title")}
            </button>
          </h4>
          {showLinked && linked.isSuccess ? (
            linked.data.length === 0 ? (
              <p className="muted">{t("contracts.linked.none")}</p>
            ) : (
              <table className="table">
                <thead>
                  <tr>
                    <th>{t("contracts.linked.name")}</th>
                    <th>{t("contracts.linked.frequency")}</th>
                    <th>{t("contracts.linked.next")}</th>
                    <th>{t("contracts.linked.active")}</th>
                  </tr>
                </thead>
                <tbody>
                  {linked.data.map((r) => (
                    <tr key={r.id}>
                      <td>{r.templateName}</td>
                      <td>{t(`recurring.freq.${r.frequency}`, { defaultValue: r.frequency })}</td>
                      <td>{formatDateList(r.nextIssueDate)}</td>
                      <td>{r.active ? t("contracts.linked.yes") : t("contracts.linked.no")}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )
          ) : null}
        </section>
      ) : null}
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("contracts.cancel")}
        onClose={onClose}
        busyLabel={t("contracts.form.saving")}
        saveLabel={t("contracts.form.save")}
        onSave={save}
      />
    </Modal>
  );
}
