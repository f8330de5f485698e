// The form recording a distributed dividend with its beneficiary; it posts the note.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { NumberInput } from "../../components/NumberInput";
import { toast } from "../../lib/toast";
import { todayUtc } from "../payroll/deconturi/deconturiRules";
import { cnpField, type DistributionValues, dividendInput, exemptApplies } from "./dividendsRules";
import { TypeSelect } from "./TypeSelect";

const EMPTY_DISTRIBUTION = (): DistributionValues => ({
  distributionDate: todayUtc(),
  paymentDate: "",
  grossAmount: "",
  interim2025: false,
  shareholder: "",
  beneficiaryCnp: "",
  beneficiaryResident: true,
  beneficiaryType: "PF",
  exempt: false,
});

export function DistributionForm({ companyId, onCreated }: { companyId: string; onCreated: () => Promise<void> }) {
  const { t } = useTranslation();
  const [v, setV] = useState<DistributionValues>(EMPTY_DISTRIBUTION);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<DistributionValues>) => setV((old) => ({ ...old, ...patch }));
  const canAdd = v.grossAmount.trim() !== "" && !busy;
  const add = async () => {
    if (!canAdd) return;
    setBusy(true);
    try {
      await api.dividends.create(dividendInput(companyId, v));
      toast.success(t("dividends.form.done"));
      set({ grossAmount: "", shareholder: "", beneficiaryCnp: "", exempt: false });
      await onCreated();
    } catch (err) {
      toast.fail(err, t("dividends.form.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="card" data-testid="dividend-form">
      <h3>{t("dividends.form.title")}</h3>
      <div className="form-grid">
        <div className="field">
          <span>{t("dividends.form.distributionDate")}</span>
          <DateInput
            value={v.distributionDate}
            onChange={(x) => set({ distributionDate: x })}
            ariaLabel={t("dividends.form.distributionDate")}
          />
        </div>
        <label className="field">
          <span>{t("dividends.form.gross")}</span>
          <NumberInput
            name="grossAmount"
            placeholder="0,00"
            value={v.grossAmount}
            onChange={(x) => set({ grossAmount: x })}
          />
        </label>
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
      </div>
      {exemptApplies(v) ? (
        <div>
          <label className="check">
            <input type="checkbox" checked={v.exempt} onChange={(e) => set({ exempt: e.target.checked })} />
            {t("dividends.form.exempt")}
          </label>
          <p className="muted small">{t("dividends.form.exemptHint")}</p>
        </div>
      ) : null}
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
      <div>
        <label className="check">
          <input type="checkbox" checked={v.interim2025} onChange={(e) => set({ interim2025: e.target.checked })} />
          {t("dividends.form.interim")}
        </label>
        <p className="muted small">{t("dividends.form.interimHint")}</p>
      </div>
      <div className="row end">
        <button className="btn primary" disabled={!canAdd} onClick={() => void add()}>
          {t("dividends.form.add")}
        </button>
      </div>
    </section>
  );
}
