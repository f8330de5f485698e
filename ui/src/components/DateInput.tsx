// The one date field of every screen: a text field that reads and shows DD.MM.YYYY itself,
// with a month calendar beside it. The browser's own date input follows the browser's
// language (month first in en-US), so a day typed the Romanian way could land as another
// day; this field never depends on it. Its value stays "YYYY-MM-DD", "" while empty or unreadable.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { formatDateShort, MONTH_NAMES, parseDateTyped, localToday } from "../lib/format";

export const DATE_PLACEHOLDER = "zz.ll.aaaa";

const WEEKDAYS = ["Lu", "Ma", "Mi", "Jo", "Vi", "Sâ", "Du"];

function iso(y: number, m: number, d: number): string {
  return `${y}-${String(m + 1).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
}

/** The day `days` after the YYYY-MM-DD `day` (before, when negative). */
function shiftDay(day: string, days: number): string {
  const [y, m, d] = day.split("-").map(Number);
  const next = new Date(y, m - 1, d + days);
  return iso(next.getFullYear(), next.getMonth(), next.getDate());
}

function shiftMonth(day: string, months: number): string {
  const [y, m, d] = day.split("-").map(Number);
  const first = new Date(y, m - 1 + months, 1);
  const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
  return iso(first.getFullYear(), first.getMonth(), Math.min(d, last));
}

function outOfRange(day: string, min?: string, max?: string): boolean {
  return (!!min && day < min) || (!!max && day > max);
}

export function DateInput({
  value,
  onChange,
  name,
  id,
  ariaLabel,
  min,
  max,
  disabled,
}: {
  value: string;
  onChange: (value: string) => void;
  name?: string;
  id?: string;
  ariaLabel?: string;
  min?: string;
  max?: string;
  disabled?: boolean;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState(() => formatDateShort(value));
  // The value this field last reported: a change from outside replaces the typed text, the
  // field's own report of a half-typed date does not.
  const reported = useRef(value);
  useEffect(() => {
    if (value !== reported.current) {
      reported.current = value;
      setText(formatDateShort(value));
    }
  }, [value]);
  const [open, setOpen] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  const report = (next: string) => {
    if (next === reported.current) return;
    reported.current = next;
    onChange(next);
  };
  const typed = (raw: string) => {
    setText(raw);
    report(raw.trim() === "" ? "" : (parseDateTyped(raw) ?? ""));
  };
  const pick = (day: string) => {
    setText(formatDateShort(day));
    report(day);
    setOpen(false);
    input.current?.focus();
  };

  const parsed = text.trim() === "" ? "" : parseDateTyped(text);
  const invalid = parsed === null || (parsed !== "" && outOfRange(parsed, min, max));
  useEffect(() => {
    input.current?.setCustomValidity(invalid ? t("shared.dateField.invalid") : "");
  }, [invalid, t]);

  return (
    <span className={invalid ? "date-input invalid" : "date-input"}>
      <input
        ref={input}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        name={name}
        id={id}
        aria-label={ariaLabel}
        aria-invalid={invalid || undefined}
        title={invalid ? t("shared.dateField.invalid") : undefined}
        placeholder={DATE_PLACEHOLDER}
        maxLength={10}
        value={text}
        disabled={disabled}
        onChange={(e) => typed(e.target.value)}
        onBlur={() => {
          if (parsed) setText(formatDateShort(parsed));
        }}
        onKeyDown={(e) => {
          if ((e.altKey && e.key === "ArrowDown") || e.key === "F4") {
            e.preventDefault();
            setOpen(true);
          }
        }}
      />
      <button
        type="button"
        className="date-input-pick"
        aria-label={t("shared.dateField.pick")}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen(!open)}
      >
        <span aria-hidden="true">▦</span>
      </button>
      {open ? (
        <Calendar
          anchor={input}
          chosen={parsed || ""}
          min={min}
          max={max}
          onPick={pick}
          onClose={() => {
            setOpen(false);
            input.current?.focus();
          }}
        />
      ) : null}
    </span>
  );
}

/** A month of days under the field, Monday first; arrows move the day, Enter picks it. */
function Calendar({
  anchor,
  chosen,
  min,
  max,
  onPick,
  onClose,
}: {
  anchor: React.RefObject<HTMLInputElement | null>;
  chosen: string;
  min?: string;
  max?: string;
  onPick: (day: string) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [focus, setFocus] = useState(chosen || localToday());
  const [y, m] = focus.split("-").map(Number);
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const field = anchor.current?.getBoundingClientRect();
    const own = box.current?.getBoundingClientRect();
    if (!field || !own) return;
    const below = field.bottom + 4;
    const top = below + own.height > window.innerHeight ? Math.max(4, field.top - own.height - 4) : below;
    const left = Math.max(4, Math.min(field.left, window.innerWidth - own.width - 4));
    setPlace({ left, top });
  }, [anchor]);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the focused day's button changes with them
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("button[data-focus=true]")?.focus({ preventScroll: true });
  }, [focus, place]);
  useEffect(() => {
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (box.current?.contains(target) || anchor.current?.parentElement?.contains(target)) return;
      onClose();
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [anchor, onClose]);

  const first = new Date(y, m - 1, 1);
  const lead = (first.getDay() + 6) % 7;
  const days = new Date(y, m, 0).getDate();
  const cells: (string | null)[] = [];
  for (let i = 0; i < lead; i++) cells.push(null);
  for (let d = 1; d <= days; d++) cells.push(iso(y, m - 1, d));

  const onKey = (e: KeyboardEvent) => {
    const moves: Record<string, () => string> = {
      ArrowLeft: () => shiftDay(focus, -1),
      ArrowRight: () => shiftDay(focus, 1),
      ArrowUp: () => shiftDay(focus, -7),
      ArrowDown: () => shiftDay(focus, 7),
      PageUp: () => shiftMonth(focus, -1),
      PageDown: () => shiftMonth(focus, 1),
    };
    if (e.key in moves) {
      e.preventDefault();
      setFocus(moves[e.key]());
    } else if (e.key === "Escape" || e.key === "Tab") {
      // The dialog around the field stays open: Esc only closes the calendar.
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  return createPortal(
    <div
      ref={box}
      className="popover date-calendar"
      role="dialog"
      aria-label={t("shared.dateField.pick")}
      style={{
        position: "fixed",
        left: place?.left ?? 0,
        top: place?.top ?? 0,
        visibility: place ? "visible" : "hidden",
      }}
      onKeyDown={onKey}
      onMouseDown={(e) => e.stopPropagation()}
    >
      <div className="pop-head">
        <button
          type="button"
          className="btn small"
          tabIndex={-1}
          aria-label={t("shared.dateField.prevMonth")}
          onClick={() => setFocus(shiftMonth(focus, -1))}
        >
          ‹
        </button>
        <strong>{`${MONTH_NAMES[m - 1]} ${y}`}</strong>
        <button
          type="button"
          className="btn small"
          tabIndex={-1}
          aria-label={t("shared.dateField.nextMonth")}
          onClick={() => setFocus(shiftMonth(focus, 1))}
        >
          ›
        </button>
      </div>
      <div className="date-calendar-grid">
        {WEEKDAYS.map((d) => (
          <span key={d} className="muted small">
            {d}
          </span>
        ))}
        {cells.map((day, i) =>
          day ? (
            <button
              key={day}
              type="button"
              className={day === chosen ? "pop-item selected" : "pop-item"}
              data-focus={day === focus}
              data-day={day}
              tabIndex={day === focus ? 0 : -1}
              disabled={outOfRange(day, min, max)}
              aria-pressed={day === chosen}
              aria-label={formatDateShort(day)}
              onClick={() => onPick(day)}
            >
              {Number(day.slice(8))}
            </button>
          ) : (
            // biome-ignore lint/suspicious/noArrayIndexKey: the blanks before the first day have no identity
            <span key={`blank-${i}`} />
          ),
        )}
      </div>
    </div>,
    document.body,
  );
}
