// The one input for money, quantities, prices and rates: typed the Romanian way
// ("1.234,56", "1234,56", "12,5", "5.200"), handed on as the canonical text the back end takes
// ("1234.56"). A text that is no number, or that can be read two ways, is refused under the
// field and handed on so that no screen can mistake it for a value.
import { type InputHTMLAttributes, useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { type NumberKind, formatStoredDecimal, readRoNumber } from "../lib/numbers";

/**
 * The canonical text of a typed number, else the text as typed; an ambiguous one gets a
 * question mark, so that "1.250" is never taken for 1,25 further on.
 */
export function canonicalNumber(typed: string, kind: NumberKind = "amount"): string {
  const read = readRoNumber(typed, kind);
  if (read.ok) return read.canonical;
  return read.ambiguous ? `${typed.trim()}?` : typed.trim();
}

/** The number of a canonical text: 0 when empty, NaN when it is none. */
export function numberOfCanonical(canonical: string): number {
  if (canonical.trim() === "") return 0;
  return /^-?\d+(\.\d+)?$/.test(canonical) ? Number(canonical) : Number.NaN;
}

/**
 * A stored value as the field shows it, the Romanian way, so that it reads back unchanged:
 * an amount grouped ("5.200,00"), a quantity without grouping ("1250", "7,123"), where
 * "1.250" would be ambiguous.
 */
export function numberFieldText(value: string | number | null | undefined, kind: NumberKind = "amount"): string {
  if (value === null || value === undefined || (typeof value === "number" && Number.isNaN(value))) return "";
  const text = String(value).trim();
  if (!/^-?\d+(\.\d+)?$/.test(text)) return text;
  return kind === "amount" ? formatStoredDecimal(text, 0) : text.replace(".", ",");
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
  /** "quantity" for quantities, rates and percentages (default "amount"). */
  kind?: NumberKind;
};

export function NumberInput({ value, onChange, className, onBlur, ownError = true, kind = "amount", ...rest }: Props) {
  const { t } = useTranslation();
  const errorId = useId();
  const [text, setText] = useState(() => numberFieldText(value, kind));
  const [touched, setTouched] = useState(false);
  useEffect(() => {
    // Only an outside change of the value replaces what is typed.
    const read = readRoNumber(text, kind);
    if (typeof value === "number" && (Number.isNaN(value) || value === 0) && !(read.ok && read.canonical === "0")) {
      // A numeric model keeps NaN for a wrong text and 0 for a cleared one: both are what is typed.
      if (text.trim() === "" || !read.ok) return;
    }
    if (!sameNumber(canonicalNumber(text, kind), String(value ?? "").trim())) setText(numberFieldText(value, kind));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  const read = text.trim() === "" ? null : readRoNumber(text, kind);
  const invalid = read !== null && !read.ok;
  // A form's own message says a text is no number; only the field can name both readings.
  const ambiguous = read !== null && !read.ok && read.ambiguous;
  const shown = invalid && touched && (ownError || ambiguous);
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
          onChange(canonicalNumber(e.target.value, kind));
        }}
        onBlur={(e) => {
          setTouched(true);
          onBlur?.(e);
        }}
      />
      {shown ? (
        <small className="field-error" id={errorId} role="alert">
          {read && !read.ok && read.ambiguous
            ? t("shared.number.ambiguous", { typed: text.trim(), decimal: read.decimal, whole: read.whole })
            : t("shared.number.invalid")}
        </small>
      ) : null}
    </>
  );
}
