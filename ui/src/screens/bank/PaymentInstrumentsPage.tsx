// Cheques and promissory notes of the active company, received from customers or issued to
// suppliers, and the operations that move each through its life; the back end books each
// operation as a ledger note.
import { useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { Chip, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatDateList, localToday, trimmedOrNull } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import {
  draftErrors,
  inTab,
  matchesSearch,
  rowActions,
  type DraftErrors,
  type EventType,
  type PaymentInstrument,
  type Tab,
} from "./instruments";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { formatStoredDecimal } from "../../lib/numbers";

const TABS: Tab[] = ["all", "received", "issued", "active", "settled"];
const CHIP: Record<string, "ok" | "danger" | "muted"> = {
  discounted: "ok",
  collected: "ok",
  paid: "ok",
  dishonored: "danger",
};

type OpDialog = { type: EventType; item: PaymentInstrument } | { type: "discount"; item: PaymentInstrument };

export function PaymentInstrumentsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="payment-instruments">
        <p className="muted">{t("bank.pi.noCompany")}</p>
      </div>
    );
  }
  return <Instruments key={companyId} companyId={companyId} />;
}

function Instruments({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const key = ["paymentInstruments", companyId];
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<PaymentInstrument | "new" | null>(null);
  const [op, setOp] = useState<OpDialog | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const list = useQuery<PaymentInstrument[]>({
    queryKey: key,
    queryFn: () => api.paymentInstruments.list(companyId) as Promise<PaymentInstrument[]>,
  });
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["companies"],
    queryFn: () => api.companies.list() as Promise<{ id: string; legalName: string }[]>,
  });
  const legalName = companies.data?.find((c) => c.id === companyId)?.legalName ?? "";
  const all = list.data ?? [];
  const kindLabel = (k: string) => t(`bank.pi.kind.${k}`, { defaultValue: k });
  const rows = all.filter((p) => inTab(p, tab) && matchesSearch(p, search, kindLabel(p.kind)));
  const changed = () => qc.invalidateQueries({ queryKey: key });

  async function remove(id: string) {
    setDeleting(true);
    try {
      await api.paymentInstruments.delete(id, companyId);
      toast.success(t("bank.pi.deleted"));
      setConfirmDelete(null);
      await changed();
    } catch (e) {
      toast.fail(e, t("bank.pi.deleteError"));
    } finally {
      setDeleting(false);
    }
  }

  return (
    <div className="page" data-testid="payment-instruments">
      <PageHead
        title={t("bank.pi.title")}
        line={`${all.length} ${t("bank.pi.tab.all").toLowerCase()}${legalName ? ` · ${legalName}` : ""}`}
        actions={
          can("create_payment_instrument") ? (
            <button type="button" className="btn primary" onClick={() => setEditing("new")}>
              {t("bank.pi.new")}
            </button>
          ) : null
        }
      />
      <p className="banner info">{t("bank.pi.banner")}</p>
      <div className="row gap" role="tablist">
        {TABS.map((k) => (
          <button
            key={k}
            type="button"
            role="tab"
            aria-selected={tab === k}
            className={`tab${tab === k ? " active" : ""}`}
            onClick={() => setTab(k)}
          >
            {t(`bank.pi.tab.${k}`)} {all.filter((p) => inTab(p, k)).length}
          </button>
        ))}
        <input
          type="search"
          value={search}
          placeholder={t("bank.pi.search")}
          aria-label={t("bank.pi.search")}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {list.isPending ? (
        <p className="muted">Se încarcă…</p>
      ) : list.isError ? (
        <QueryErrorBanner error={list.error} label={t("bank.pi.queryLabel")} onRetry={() => void list.refetch()} />
      ) : rows.length === 0 ? (
        <div className="empty">
          <p>{t("bank.pi.empty")}</p>
          <p className="muted">{t("bank.pi.emptyHint")}</p>
        </div>
      ) : (
        <table className="table" data-testid="instruments-table">
          <thead>
            <tr>
              <th>{t("bank.pi.col.kind")}</th>
              <th>{t("bank.pi.col.direction")}</th>
              <th>{t("bank.pi.col.number")}</th>
              <th>{t("bank.pi.col.partner")}</th>
              <th className="num">{t("bank.pi.col.amount")}</th>
              <th>{t("bank.pi.col.issueDate")}</th>
              <th>{t("bank.pi.col.scadenta")}</th>
              <th>{t("bank.pi.col.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((p) => (
              <tr key={p.id} data-instrument={p.number ?? p.id}>
                <td>
                  <strong>{kindLabel(p.kind)}</strong>
                </td>
                <td>{t(`bank.pi.direction.${p.direction}`, { defaultValue: p.direction })}</td>
                <td>{p.number || "—"}</td>
                <td>{p.partnerCui || "—"}</td>
                <td className="num">
                  {formatStoredDecimal(p.amount)} {p.currency}
                </td>
                <td>{formatDateList(p.issueDate)}</td>
                <td>{formatDateList(p.scadenta)}</td>
                <td>
                  <Chip tone={CHIP[p.status] ?? "muted"}>
                    {t(`bank.pi.status.${p.status}`, { defaultValue: p.status })}
                  </Chip>
                </td>
                <td className="row gap">
                  {confirmDelete === p.id ? (
                    <>
                      <button
                        type="button"
                        className="btn danger"
                        disabled={deleting}
                        onClick={() => void remove(p.id)}
                      >
                        {t("bank.pi.confirmDelete")}
                      </button>
                      <button type="button" className="btn" onClick={() => setConfirmDelete(null)}>
                        ✕
                      </button>
                    </>
                  ) : (
                    <>
                      {rowActions(p)
                        .filter((a) => can(a === "edit" ? "update_payment_instrument" : `${a}_payment_instrument`))
                        .map((a) => (
                          <button
                            key={a}
                            type="button"
                            className="btn"
                            onClick={() =>
                              a === "edit"
                                ? setEditing(p)
                                : setOp(a === "discount" ? { type: a, item: p } : { type: a, item: p })
                            }
                          >
                            {t(`bank.pi.action.${a}`)}
                          </button>
                        ))}
                      {can("delete_payment_instrument") ? (
                        <button type="button" className="btn" onClick={() => setConfirmDelete(p.id)}>
                          {t("bank.pi.action.delete")}
                        </button>
                      ) : null}
                    </>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing ? (
        <InstrumentDialog
          companyId={companyId}
          item={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={changed}
        />
      ) : null}
      {op && op.type === "discount" ? (
        <DiscountDialog companyId={companyId} item={op.item} onClose={() => setOp(null)} onDone={changed} />
      ) : op ? (
        <EventDialog companyId={companyId} type={op.type} item={op.item} onClose={() => setOp(null)} onDone={changed} />
      ) : null}
    </div>
  );
}

function EventDialog({
  companyId,
  type,
  item,
  onClose,
  onDone,
}: {
  companyId: string;
  type: EventType;
  item: PaymentInstrument;
  onClose: () => void;
  onDone: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(localToday());
  const { busy, run } = useDialogWrite(onDone, onClose);
  const confirm = () =>
    run(
      () => api.paymentInstruments[type](item.id, companyId, date),
      t(`bank.pi.event.${type}.ok`),
      t(`bank.pi.event.${type}.error`),
    );
  return (
    <Modal title={t(`bank.pi.event.${type}.title`)} onClose={onClose}>
      <DateRow label={t("bank.pi.opDate")} name="opDate" value={date} onChange={setDate} />
      <DialogButtons
        closeLabel={t("bank.pi.cancel")}
        onClose={onClose}
        confirmLabel={t("bank.pi.confirm")}
        disabled={!date || busy}
        onConfirm={confirm}
      />
    </Modal>
  );
}

function DiscountDialog({
  companyId,
  item,
  onClose,
  onDone,
}: {
  companyId: string;
  item: PaymentInstrument;
  onClose: () => void;
  onDone: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(localToday());
  const [discount, setDiscount] = useState("");
  const [commission, setCommission] = useState("");
  const { busy, run } = useDialogWrite(onDone, onClose);
  const ready = !!date && discount.trim() !== "" && Number(discount) > 0;
  const confirm = () =>
    run(
      () =>
        api.paymentInstruments.discount({
          id: item.id,
          date,
          discountAmount: discount.trim(),
          commissionAmount: commission.trim() === "" ? null : commission.trim(),
          companyId,
        }),
      t("bank.pi.discount.ok"),
      t("bank.pi.discount.error"),
    );
  return (
    <Modal title={t("bank.pi.discount.title")} onClose={onClose}>
      <p className="muted">{t("bank.pi.discount.line")}</p>
      <DateRow label={t("bank.pi.discount.date")} name="discountDate" value={date} onChange={setDate} />
      <Field label={t("bank.pi.discount.amount")}>
        <AmountInput name="discountAmount" min="0.01" placeholder="ex: 50,00" value={discount} onChange={setDiscount} />
      </Field>
      <Field label={t("bank.pi.discount.commission")}>
        <AmountInput
          name="commissionAmount"
          min="0"
          placeholder="ex: 10,00"
          value={commission}
          onChange={setCommission}
        />
      </Field>
      <DialogButtons
        closeLabel={t("bank.pi.cancel")}
        onClose={onClose}
        confirmLabel={t("bank.pi.discount.confirm")}
        disabled={!ready || busy}
        onConfirm={confirm}
      />
    </Modal>
  );
}

function InstrumentDialog({
  companyId,
  item,
  onClose,
  onSaved,
}: {
  companyId: string;
  item: PaymentInstrument | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [kind, setKind] = useState(item?.kind ?? "CEC");
  const [direction, setDirection] = useState(item?.direction ?? "received");
  const [number, setNumber] = useState(item?.number ?? "");
  const [partnerCui, setPartnerCui] = useState(item?.partnerCui ?? "");
  const [amount, setAmount] = useState(item?.amount ?? "");
  const [currency, setCurrency] = useState(item?.currency ?? "RON");
  const [issueDate, setIssueDate] = useState(item?.issueDate ?? localToday());
  const [scadenta, setScadenta] = useState(item?.scadenta ?? "");
  const [notes, setNotes] = useState(item?.notes ?? "");
  const [errors, setErrors] = useState<DraftErrors>({});
  const { busy: saving, run } = useDialogWrite(onSaved, onClose);

  async function save() {
    const found = draftErrors({ kind, amount, issueDate, scadenta });
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    const common = {
      companyId,
      partnerCui: trimmedOrNull(partnerCui),
      number: trimmedOrNull(number),
      amount: amount.trim(),
      currency: currency || "RON",
      issueDate,
      scadenta: kind === "CEC" ? null : trimmedOrNull(scadenta),
      notes: trimmedOrNull(notes),
    };
    await run(
      () =>
        item
          ? api.paymentInstruments.update({ id: item.id, ...common })
          : api.paymentInstruments.create({ ...common, kind, direction }),
      t(item ? "bank.pi.updated" : "bank.pi.created"),
      t(item ? "bank.pi.updateError" : "bank.pi.createError"),
    );
  }
  const err = (k: keyof DraftErrors) =>
    errors[k] ? <small className="field-error">{t(`bank.pi.${errors[k]}`)}</small> : null;

  return (
    <Modal title={t(item ? "bank.pi.editTitle" : "bank.pi.newTitle")} onClose={onClose}>
      <p className="muted">{t("bank.pi.dialogLine")}</p>
      {item ? null : (
        <>
          <Field label={t("bank.pi.f.kind")}>
            <select
              name="kind"
              value={kind}
              onChange={(e) => {
                setKind(e.target.value);
                setScadenta("");
              }}
            >
              <option value="CEC">{t("bank.pi.kind.CEC")}</option>
              <option value="BO">{t("bank.pi.kind.BO")}</option>
            </select>
          </Field>
          <Field label={t("bank.pi.f.direction")}>
            <select name="direction" value={direction} onChange={(e) => setDirection(e.target.value)}>
              <option value="received">{t("bank.pi.f.received")}</option>
              <option value="issued">{t("bank.pi.f.issued")}</option>
            </select>
          </Field>
        </>
      )}
      <Field label={t("bank.pi.f.number")}>
        <input name="number" placeholder="ex: CEC-001" value={number} onChange={(e) => setNumber(e.target.value)} />
      </Field>
      <Field label={t("bank.pi.f.partnerCui")}>
        <input
          name="partnerCui"
          placeholder="ex: RO12345678"
          value={partnerCui}
          onChange={(e) => setPartnerCui(e.target.value)}
        />
      </Field>
      <Field label={`${t("bank.pi.f.amount")} *`}>
        <AmountInput name="amount" min="0.01" placeholder="ex: 5.000,00" value={amount} onChange={setAmount} />
        {err("amount")}
      </Field>
      <Field label={t("bank.pi.f.currency")}>
        <select name="currency" value={currency} onChange={(e) => setCurrency(e.target.value)}>
          {["RON", "EUR", "USD"].map((c) => (
            <option key={c}>{c}</option>
          ))}
        </select>
      </Field>
      <DateRow
        label={`${t("bank.pi.f.issueDate")} *`}
        ariaLabel={t("bank.pi.f.issueDate")}
        name="issueDate"
        value={issueDate}
        onChange={setIssueDate}
      >
        {err("issueDate")}
      </DateRow>
      <div className="field">
        <span>{t("bank.pi.f.scadenta")}</span>
        {kind === "CEC" ? (
          <>
            <input name="scadenta" disabled value="" placeholder="—" readOnly />
            <small className="muted">{t("bank.pi.f.cecNote")}</small>
          </>
        ) : (
          <DateInput value={scadenta} onChange={setScadenta} name="scadenta" ariaLabel={t("bank.pi.f.scadenta")} />
        )}
        {err("scadenta")}
      </div>
      <Field label={t("bank.pi.f.notes")}>
        <textarea
          name="notes"
          rows={2}
          placeholder={t("bank.pi.f.notesPlaceholder")}
          value={notes}
          onChange={(e) => setNotes(e.target.value)}
        />
      </Field>
      <DialogButtons
        closeLabel={t("bank.pi.close")}
        onClose={onClose}
        confirmLabel={saving ? t("bank.pi.saving") : t(item ? "bank.pi.saveEdit" : "bank.pi.saveNew")}
        disabled={saving}
        onConfirm={save}
      />
    </Modal>
  );
}

/**
 * A dialog's write: `busy` while it runs; then the success toast, `onDone` and the close,
 * or the failure's toast with the dialog left open.
 */
function useDialogWrite(onDone: () => Promise<unknown>, onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const run = async (write: () => Promise<unknown>, ok: string, failed: string) => {
    setBusy(true);
    try {
      await write();
      toast.success(ok);
      await onDone();
      onClose();
    } catch (e) {
      toast.fail(e, failed);
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    // biome-ignore lint/a11y/noLabelWithoutControl: the control is the label's child
    <label className="field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/** A date row; the date field carries its own label, so the row is no <label>. */
function DateRow({
  label,
  ariaLabel,
  name,
  value,
  onChange,
  children,
}: {
  label: string;
  ariaLabel?: string;
  name: string;
  value: string;
  onChange: (v: string) => void;
  children?: ReactNode;
}) {
  return (
    <div className="field">
      <span>{label}</span>
      <DateInput value={value} onChange={onChange} name={name} ariaLabel={ariaLabel ?? label} />
      {children}
    </div>
  );
}

function AmountInput({
  name,
  min,
  placeholder,
  value,
  onChange,
}: {
  name: string;
  min: string;
  placeholder: string;
  value: string;
  onChange: (v: string) => void;
}) {
  return <NumberInput name={name} data-min={min} placeholder={placeholder} value={value} onChange={onChange} />;
}

function DialogButtons({
  closeLabel,
  onClose,
  confirmLabel,
  disabled,
  onConfirm,
}: {
  closeLabel: string;
  onClose: () => void;
  confirmLabel: string;
  disabled: boolean;
  onConfirm: () => Promise<void>;
}) {
  return (
    <div className="row gap end">
      <button type="button" className="btn" onClick={onClose}>
        {closeLabel}
      </button>
      <button type="button" className="btn primary" disabled={disabled} onClick={() => void onConfirm()}>
        {confirmLabel}
      </button>
    </div>
  );
}
