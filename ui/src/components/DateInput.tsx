// A native date field whose value stays "YYYY-MM-DD", covered by a label that shows the
// Romanian short form, or "zz.ll.aaaa" while empty. The label copies the field's padding,
// font and alignment, so the text sits where the field's own would.
import { useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { formatDateShort } from "../lib/format";

export const DATE_PLACEHOLDER = "zz.ll.aaaa";

/** The label's text for a field value. */
export function dateLabel(value: string): string {
  return formatDateShort(value) || DATE_PLACEHOLDER;
}

export function DateInput({
  value,
  onChange,
  name,
  ariaLabel,
  min,
  max,
  disabled,
}: {
  value: string;
  onChange: (value: string) => void;
  name?: string;
  ariaLabel?: string;
  min?: string;
  max?: string;
  disabled?: boolean;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [copied, setCopied] = useState<CSSProperties>({});
  useLayoutEffect(() => {
    if (!input.current) return;
    const cs = getComputedStyle(input.current);
    setCopied({
      paddingLeft: cs.paddingLeft,
      paddingRight: cs.paddingRight,
      paddingTop: cs.paddingTop,
      paddingBottom: cs.paddingBottom,
      font: cs.font,
      textAlign: cs.textAlign as CSSProperties["textAlign"],
      borderLeftWidth: cs.borderLeftWidth,
      borderTopWidth: cs.borderTopWidth,
    });
  }, []);
  const shown = dateLabel(value);
  return (
    <span className="date-input">
      <input
        ref={input}
        type="date"
        name={name}
        aria-label={ariaLabel}
        value={value}
        min={min}
        max={max}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
      />
      <span
        className={value ? "date-input-label" : "date-input-label muted"}
        style={copied}
        aria-hidden
        data-testid="date-label"
      >
        {shown}
      </span>
    </span>
  );
}
