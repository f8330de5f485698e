// The one input for money, quantities, prices and rates: typed the Romanian way
// ("1.234,56", "1234,56", "12,5"; "1234.56" too), handed on as the canonical text the back
// end takes ("1234.56"). A text that is no number is refused under the field and handed on
// as typed, so no screen can mistake it for a value.
import { type InputHTMLAttributes, useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { parseRoNumber } from "../lib/numbers";

/** The canonical text of a typed number, or the text as typed when it is none. */
export function canonicalNumber(typed: string): string {
  return parseRoNumber(typed) ?? typed.trim();
}

/** The number of a canonical text: 0 when empty, NaN when it is none. */
export function numberOfCanonical(canonical: string): number {
  if (canonical.trim() === "") return 0;
  return /^-?\d+(\.\d+)?$/.test(canonical) ? Number(canonical) : Number.NaN;
}

/** A stored value as the field shows it: a decimal comma and no grouping, which reads back unchanged. */
export function numberFieldText(value: string | number | null | undefined): string {
  if (value === null || value === undefined || (typeof value === "number" && Number.isNaN(value))) return "";
  const text = String(value).trim();
  return /^-?\d+(\.\d+)?$/.test(text) ? text.replace(".", ",") : text;
}

function sameNumber(a: string, b: string): boolean {
  if (a === b) return true;
  const numeric = /^-?\d+(\.\d+)?$/;
  return numeric.test(a) && numeric.test(b) && Number(a) === Number(b);
}

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> & {
  value: string | number | null | undefined;
  onChange: (canonical: string) => void;
  /** False where the form shows its own message under the field. */
  ownError?: boolean;
};

export function NumberInput({ value, onChange, className, onBlur, ownError = true, ...rest }: Props) {
  const { t } = useTranslation();
  const errorId = useId();
  const [text, setText] = useState(() => numberFieldText(value));
  const [touched, setTouched] = useState(false);
  useEffect(() => {
    // Only an outside change of the value replaces what is typed.
    if (typeof value === "number" && (Number.isNaN(value) || value === 0) && parseRoNumber(text) !== "0") {
      // A numeric model keeps NaN for a wrong text and 0 for a cleared one: both are what is typed.
      if (text.trim() === "" || parseRoNumber(text) === null) return;
    }
    if (!sameNumber(canonicalNumber(text), String(value ?? "").trim())) setText(numberFieldText(value));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  const invalid = text.trim() !== "" && parseRoNumber(text) === null;
  const shown = invalid && touched && ownError;
  return (
    <>
      <input
        {...rest}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        className={["num-input", className, shown ? "invalid" : ""].filter(Boolean).join(" ")}
        aria-invalid={shown || rest["aria-invalid"] || undefined}
        aria-describedby={shown ? errorId : rest["aria-describedby"]}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          onChange(canonicalNumber(e.target.value));
        }}
        onBlur={(e) => {
          setTouched(true);
          onBlur?.(e);
        }}
      />
      {shown ? (
        <small className="field-error" id={errorId} role="alert">
          {t("shared.number.invalid")}
        </small>
      ) : null}
    </>
  );
}
