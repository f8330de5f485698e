// A Z report typed in or corrected: register, number, date and the sums by means of payment.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { toast } from "../../lib/toast";
import { utcToday } from "./ReceiptsPage";
import { amountText, zTotal } from "./zreport";
import { NumberInput } from "../../components/NumberInput";
import type { ZReport } from "./zShared";

/** A blank amount of the form is zero. */
const formAmount = (typed: string) => (typed.trim() ? amountText(typed) : "0.00");

export function ZForm({
  companyId,
  report,
  onClose,
  onSaved,
}: {
  companyId: string;
  report: ZReport | null;
  onClose: () => void;
  onSaved: (z: ZReport) => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [serieCasa, setSerieCasa] = useState(report?.serieCasa ?? "CASA1");
  const [nrZ, setNrZ] = useState(String(report?.nrZ ?? 1));
  const [reportDate, setReportDate] = useState(report?.reportDate ?? utcToday());
  const [nrBonuri, setNrBonuri] = useState(String(report?.nrBonuri ?? 0));
  const [numerar, setNumerar] = useState(report?.numerar ?? "0.00");
  const [card, setCard] = useState(report?.card ?? "0.00");
  const [tichete, setTichete] = useState(report?.tichete ?? "0.00");
  const [notes, setNotes] = useState(report?.notes ?? "");
  const [saving, setSaving] = useState(false);
  const total = zTotal(numerar, card, tichete);

  const save = async () => {
    const input = {
      serieCasa: serieCasa.trim(),
      nrZ: Math.max(1, Number.parseInt(nrZ, 10) || 1),
      reportDate,
      nrBonuri: Math.max(0, Number.parseInt(nrBonuri, 10) || 0),
      total,
      numerar: formAmount(numerar),
      card: formAmount(card),
      tichete: formAmount(tichete),
      notes: notes.trim() ? notes.trim() : null,
    };
    setSaving(true);
    try {
      const saved = (
        report
          ? await api.fiscalReceipts.update(report.id, companyId, input)
          : await api.fiscalReceipts.create(companyId, input)
      ) as ZReport;
      toast.success(t(report ? "zreports.updated" : "zreports.created"));
      onClose();
      await onSaved(saved);
    } catch (err) {
      toast.fail(err, t("zreports.saveFailed"));
    } finally {
      setSaving(false);
    }
  };

  const amount = (name: string, label: string, value: string, set: (v: string) => void) => (
    <label className="field">
      {label}
      <NumberInput name={name} value={value} onChange={set} />
    </label>
  );

  return (
    <Modal title={t(report ? "zreports.form.editTitle" : "zreports.form.title")} onClose={onClose} width={640}>
      <div className="form-grid" data-testid="z-form">
        <label className="field">
          {t("zreports.form.serieCasa")}
          <input name="serieCasa" value={serieCasa} onChange={(e) => setSerieCasa(e.target.value)} />
        </label>
        <label className="field">
          {t("zreports.form.nrZ")}
          <input name="nrZ" type="number" min={1} step={1} value={nrZ} onChange={(e) => setNrZ(e.target.value)} />
        </label>
        <div className="field" role="group">
          {t("zreports.form.reportDate")}
          <DateInput name="reportDate" value={reportDate} onChange={setReportDate} />
        </div>
        <label className="field">
          {t("zreports.form.nrBonuri")}
          <input
            name="nrBonuri"
            type="number"
            min={0}
            step={1}
            value={nrBonuri}
            onChange={(e) => setNrBonuri(e.target.value)}
          />
        </label>
        {amount("numerar", t("zreports.form.numerar"), numerar, setNumerar)}
        {amount("card", t("zreports.form.card"), card, setCard)}
        {amount("tichete", t("zreports.form.tichete"), tichete, setTichete)}
        <label className="field">
          {t("zreports.form.total")}
          <input name="total" readOnly value={total} data-testid="z-total" />
        </label>
        <label className="field wide">
          {t("zreports.form.notes")}
          <textarea name="notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      <FormFoot
        saving={saving}
        closeLabel={t("zreports.close")}
        onClose={onClose}
        busyLabel={t("zreports.saving")}
        saveLabel={t("zreports.save")}
        onSave={save}
      />
    </Modal>
  );
}
