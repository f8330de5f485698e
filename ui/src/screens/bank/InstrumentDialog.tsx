// A cheque or promissory note typed in or corrected: its kind, direction, partner, amount and dates.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { localToday, trimmedOrNull } from "../../lib/format";
import { draftErrors, type DraftErrors, type PaymentInstrument } from "./instruments";
import { DateRow, AmountInput, Field, useDialogWrite } from "./instrumentDialogParts";

export function InstrumentDialog({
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
      <FormFoot
        saving={saving}
        closeLabel={t("bank.pi.close")}
        onClose={onClose}
        busyLabel={t("bank.pi.saving")}
        saveLabel={t(item ? "bank.pi.saveEdit" : "bank.pi.saveNew")}
        onSave={save}
      />
    </Modal>
  );
}
