// A month field that shows the month's Romanian name ("Decembrie 2026") and reads a typed
// "12.2026" whatever the browser's language; the browser's own month input would write its
// months in the browser's language. Its value stays "YYYY-MM"; a text that is no month is
// marked and leaves the value as it was.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { formatMonthName, parseMonthTyped } from "../lib/format";

export function MonthInput({
  value,
  onChange,
  ariaLabel,
  title,
  name,
}: {
  value: string;
  onChange: (value: string) => void;
  ariaLabel?: string;
  title?: string;
  name?: string;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState(() => formatMonthName(value));
  const reported = useRef(value);
  useEffect(() => {
    if (value !== reported.current) {
      reported.current = value;
      setText(formatMonthName(value));
    }
  }, [value]);
  const invalid = text.trim() !== "" && parseMonthTyped(text) === null;
  return (
    <input
      type="text"
      className={invalid ? "month-input invalid" : "month-input"}
      name={name}
      aria-label={ariaLabel}
      aria-invalid={invalid || undefined}
      title={invalid ? t("shared.monthField.invalid") : title}
      placeholder="ll.aaaa"
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const month = parseMonthTyped(e.target.value);
        if (month && month !== reported.current) {
          reported.current = month;
          onChange(month);
        }
      }}
      onBlur={() => {
        const month = parseMonthTyped(text);
        if (month) setText(formatMonthName(month));
      }}
    />
  );
}
