// What the D205 and D207 cards share: the year field and the validator's issues.
import { useTranslation } from "react-i18next";
import { type ExportOutcome, yearField } from "./dividendsRules";

export function YearInput({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  const { t } = useTranslation();
  return (
    <label className="field">
      <span>{t("dividends.decl.year")}</span>
      <input inputMode="numeric" value={value} onChange={(e) => onChange(yearField(e.target.value, value))} />
    </label>
  );
}

export function IssueList({ issues }: { issues: ExportOutcome["issues"] }) {
  return issues.length > 0 ? (
    <ul data-testid="duk-issues">
      {issues.map((i) => (
        <li key={`${i.severity}-${i.message}`}>{i.message}</li>
      ))}
    </ul>
  ) : null;
}
