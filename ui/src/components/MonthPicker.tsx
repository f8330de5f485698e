// A month chosen in a pop-over: a year with its arrows over twelve month buttons.
import { type ReactNode, useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { MONTH_NAMES } from "../lib/format";
import "./monthPicker.css";

export function MonthPicker({
  year,
  month,
  open,
  setOpen,
  onYear,
  onPick,
  label,
  mark,
  testId = "decl-month",
}: {
  year: number;
  month: number;
  open: boolean;
  setOpen: (open: boolean) => void;
  onYear: (year: number) => void;
  onPick: (month: number) => void;
  /** The name of the button and its pop-over; "Perioada" unless the screen says otherwise. */
  label?: string;
  /** A mark shown before the month on the button. */
  mark?: ReactNode;
  testId?: string;
}) {
  const { t } = useTranslation();
  const name = label ?? t("shared.monthPicker.period");
  const anchor = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (anchor.current && !anchor.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open, setOpen]);
  return (
    <div className="pop-anchor month-picker" ref={anchor}>
      <button
        className="btn"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={name}
        data-testid={testId}
        onClick={() => setOpen(!open)}
      >
        {mark}
        {mark ? " " : null}
        {`${MONTH_NAMES[month - 1]} ${year}`} <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <div className="popover right" role="dialog" aria-label={name}>
          <div className="pop-head">
            <button
              className="btn small"
              aria-label={t("shared.monthPicker.prevYear")}
              onClick={() => onYear(year - 1)}
            >
              ‹
            </button>
            <strong data-testid={`${testId}-year`}>{year}</strong>
            <button
              className="btn small"
              aria-label={t("shared.monthPicker.nextYear")}
              onClick={() => onYear(year + 1)}
            >
              ›
            </button>
          </div>
          <div className="month-picker-grid">
            {MONTH_NAMES.map((name, i) => {
              const chosen = i + 1 === month;
              return (
                <button
                  key={name}
                  className={chosen ? "pop-item selected" : "pop-item"}
                  aria-pressed={chosen}
                  title={`${name} ${year}`}
                  onClick={() => onPick(i + 1)}
                >
                  {name.slice(0, 3)}
                </button>
              );
            })}
          </div>
        </div>
      ) : null}
    </div>
  );
}
