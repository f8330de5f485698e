// The month the dashboard shows, chosen on a small calendar.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { MONTH_NAMES } from "../../lib/format";
import { calendarCells } from "./dashboard";
import { useCloseOutside } from "./useCloseOutside";

export function MonthButton({ selected, onSelect }: { selected: Date; onSelect: (d: Date) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState({ y: selected.getFullYear(), m: selected.getMonth() });
  const box = useCloseOutside(open, setOpen);
  const today = new Date();
  const same = (a: Date, b: Date) =>
    a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  const move = (delta: number) =>
    setShown(({ y, m }) => ({ y: m + delta < 0 ? y - 1 : m + delta > 11 ? y + 1 : y, m: (m + delta + 12) % 12 }));
  return (
    <div className="dash-month" ref={box}>
      <button
        className="btn"
        aria-haspopup="dialog"
        onClick={() => {
          setShown({ y: selected.getFullYear(), m: selected.getMonth() });
          setOpen((o) => !o);
        }}
      >
        {MONTH_NAMES[selected.getMonth()]} {selected.getFullYear()}
      </button>
      {open ? (
        <div className="dash-calendar" role="dialog" aria-label={t("dashboard.calendar.title")}>
          <div className="row between">
            <button className="btn small" aria-label={t("dashboard.calendar.previous")} onClick={() => move(-1)}>
              ‹
            </button>
            <b>
              {MONTH_NAMES[shown.m]} {shown.y}
            </b>
            <button className="btn small" aria-label={t("dashboard.calendar.next")} onClick={() => move(1)}>
              ›
            </button>
          </div>
          <div className="dash-days">
            {["Du", "Lu", "Ma", "Mi", "Jo", "Vi", "Sâ"].map((d) => (
              <span key={d} className="muted">
                {d}
              </span>
            ))}
            {calendarCells(shown.y, shown.m).map(({ date, inMonth }) => (
              <button
                key={date.toISOString()}
                className={[
                  "day",
                  inMonth ? "" : "other",
                  same(date, today) ? "today" : "",
                  same(date, selected) ? "selected" : "",
                ].join(" ")}
                onClick={() => {
                  onSelect(date);
                  setOpen(false);
                }}
              >
                {date.getDate()}
              </button>
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}
