// A Romanian county chosen from the official codes (Bucharest is "B"). A stored value
// that is not a code stays visible, marked unknown, until another is chosen.
import { useTranslation } from "react-i18next";
import { COUNTIES, isCountyCode } from "../lib/counties";

export function CountySelect({
  name = "county",
  value,
  onChange,
  onBlur,
  invalid,
  label,
}: {
  /** The field's visible label, given to the select by name. */
  label: string;
  name?: string;
  value: string;
  onChange: (code: string) => void;
  onBlur?: () => void;
  invalid?: boolean;
}) {
  const { t } = useTranslation();
  const current = value.trim();
  const unknown = current !== "" && !isCountyCode(current);
  return (
    <select
      name={name}
      aria-label={label}
      value={unknown ? current : current.toUpperCase()}
      aria-invalid={invalid || unknown || undefined}
      onChange={(e) => onChange(e.target.value)}
      onBlur={onBlur}
    >
      <option value="">{t("shared.county.countyPick")}</option>
      {unknown && <option value={current}>{t("shared.county.countyUnknown", { value: current })}</option>}
      {COUNTIES.map(([code, label]) => (
        <option key={code} value={code}>
          {code} — {label}
        </option>
      ))}
    </select>
  );
}
