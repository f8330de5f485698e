// A new stock-count session: its date, fiscal year, kind, warehouse and committee.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { toast } from "../../lib/toast";
import { committeeJson, currentYear, SESSION_TYPES, type Session, utcToday } from "./inventory";
import { GestiuneSelect, useSubmit } from "./DocumentFrame";

export function NewSession({
  companyId,
  onClose,
  onCreated,
}: {
  companyId: string;
  onClose: () => void;
  onCreated: (id: string) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [date, setDate] = useState(utcToday());
  const [year, setYear] = useState(String(currentYear()));
  const [type, setType] = useState<string>("ANUAL");
  const [gestiuneId, setGestiuneId] = useState("");
  const [committee, setCommittee] = useState("");
  const [notes, setNotes] = useState("");
  const { saving, error, setError, submit } = useSubmit((err) => errorText(err, t("inventory.failed")));
  const save = async () => {
    const fiscalYear = Number(year);
    if (!date || !Number.isInteger(fiscalYear) || fiscalYear < 2000 || fiscalYear > 2100) {
      setError(t("inventory.form.invalid"));
      return;
    }
    await submit(async () => {
      const created = (await api.inventory.createSession({
        companyId,
        referenceDate: date,
        fiscalYear,
        type,
        gestiuneId: gestiuneId || undefined,
        comisieMembers: committeeJson(committee),
        notes: notes.trim() ? notes : undefined,
      })) as Session;
      toast.success(t("inventory.created"));
      await qc.invalidateQueries({ queryKey: ["inventory"] });
      onCreated(created.id);
    });
  };
  return (
    <Modal title={t("inventory.form.title")} onClose={onClose}>
      <div className="form-grid">
        <div className="field">
          <span>{t("inventory.form.date")} *</span>
          <DateInput name="referenceDate" value={date} onChange={setDate} ariaLabel={t("inventory.form.date")} />
        </div>
        <label>
          {t("inventory.form.year")}
          <input
            name="fiscalYear"
            type="number"
            min={2000}
            max={2100}
            value={year}
            onChange={(e) => setYear(e.target.value)}
          />
        </label>
        <label>
          {t("inventory.form.type")}
          <select name="type" value={type} onChange={(e) => setType(e.target.value)}>
            {SESSION_TYPES.map((v) => (
              <option key={v} value={v}>
                {t(`inventory.types.${v}`)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t("inventory.form.gestiune")}
          <GestiuneSelect
            companyId={companyId}
            value={gestiuneId}
            onChange={setGestiuneId}
            none={t("inventory.form.allGestiuni")}
          />
        </label>
        <label>
          {t("inventory.form.committee")}
          <input
            name="comisieMembers"
            placeholder={t("inventory.form.committeeHint")}
            value={committee}
            onChange={(e) => setCommittee(e.target.value)}
          />
        </label>
        <label>
          {t("inventory.form.notes")}
          <input name="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        error={error}
        saving={saving}
        closeLabel={t("inventory.cancel")}
        onClose={onClose}
        busyLabel="…"
        saveLabel={t("inventory.form.create")}
        onSave={save}
      />
    </Modal>
  );
}
