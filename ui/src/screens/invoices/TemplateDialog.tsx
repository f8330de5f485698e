// Turns an issued invoice into a recurring invoice template.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { toast } from "../../lib/toast";
import { nextMonthSameDay, num, type InvoiceDetail } from "./rules";

export function TemplateDialog({
  companyId,
  detail,
  onClose,
}: {
  companyId: string;
  detail: InvoiceDetail;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const inv = detail.invoice;
  const [name, setName] = useState(t("detail.templateName", { nr: inv.fullNumber }));
  const [frequency, setFrequency] = useState("monthly");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const create = async () => {
    if (!name.trim()) {
      toast.warn(t("detail.templateNeedName"));
      return;
    }
    setSaving(true);
    const today = new Date();
    try {
      await api.recurring.create({
        companyId,
        templateName: name.trim(),
        clientId: inv.contactId,
        frequency,
        nextIssueDate: nextMonthSameDay(today),
        dayOfMonth: today.getDate(),
        autoSubmitAnaf: false,
        series: inv.series,
        linesJson: JSON.stringify(
          detail.lines.map((l) => ({
            name: l.name,
            quantity: num(l.quantity),
            unit: l.unit || "buc",
            unitPrice: num(l.unitPrice),
            vatRate: num(l.vatRate),
            vatCategory: l.vatCategory,
          })),
        ),
      });
      toast.success(t("detail.templateCreated"));
      await qc.invalidateQueries({ queryKey: ["recurring"] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("detail.templateFailed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal title={t("detail.templateTitle")} onClose={onClose}>
      <label className="field">
        {t("detail.templateNameLabel")}
        <input name="templateName" value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label className="field">
        {t("detail.templateFrequency")}
        <select name="frequency" value={frequency} onChange={(e) => setFrequency(e.target.value)}>
          <option value="monthly">{t("recurring.freq.monthly")}</option>
          <option value="quarterly">{t("recurring.freq.quarterly")}</option>
          <option value="annual">{t("recurring.freq.annual")}</option>
        </select>
      </label>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <p className="muted small">{t("detail.templateFoot")}</p>
      <FormFoot
        saving={saving}
        closeLabel={t("detail.cancel")}
        onClose={onClose}
        saveLabel={t("detail.templateCreate")}
        onSave={create}
      />
    </Modal>
  );
}
