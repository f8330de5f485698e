// The beneficiary's kind: a person or a company.
import { useTranslation } from "react-i18next";

export function TypeSelect({ value, onChange }: { value: "PF" | "PJ"; onChange: (v: "PF" | "PJ") => void }) {
  const { t } = useTranslation();
  return (
    <label className="field">
      <span>{t("dividends.form.type")}</span>
      <select value={value} onChange={(e) => onChange(e.target.value === "PJ" ? "PJ" : "PF")}>
        <option value="PF">{t("dividends.form.typePf")}</option>
        <option value="PJ">{t("dividends.form.typePj")}</option>
      </select>
    </label>
  );
}
