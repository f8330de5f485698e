// The editor of a recorded dividend's beneficiary and payment day.
import { useState } from "react";
import { FormFoot } from "../../components/ui";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import {
  type BeneficiaryValues,
  beneficiaryUpdate,
  beneficiaryValues,
  cnpField,
  countryField,
  type Dividend,
} from "./dividendsRules";
import { TypeSelect } from "./TypeSelect";

export function BeneficiaryEditor({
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
      <FormFoot
        saving={busy}
        closeLabel={t("dividends.editor.cancel")}
        onClose={() => void onDone(false)}
        saveLabel={t("dividends.editor.save")}
        onSave={save}
      />
    </section>
  );
}
