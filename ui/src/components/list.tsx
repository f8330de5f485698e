// Pieces of the paged catalogue lists: tabs with counts, the pager, a switch, and the
// debounced search text.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { formatInteger } from "../lib/format";
import { PAGE_SIZE, pageCount, pageWindow } from "../lib/paging";
import { nextSort, type SortState } from "../lib/sorting";

/** The trimmed value, taken `ms` after its last change. */
export function useDebounced(value: string, ms = 250): string {
  const [settled, setSettled] = useState(value.trim());
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value.trim()), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

/** Tabs with their counts; `value` null selects none. `children` follow in the same row. */
export function Tabs<K extends string>({
  tabs,
  value,
  onChange,
  children,
}: {
  tabs: [K, string, number][];
  value: K | null;
  onChange: (k: K) => void;
  children?: ReactNode;
}) {
  return (
    <div className="tabs" role="tablist">
      {tabs.map(([k, label, n]) => (
        <button
          key={k}
          role="tab"
          aria-selected={value === k}
          className={value === k ? "tab active" : "tab"}
          onClick={() => onChange(k)}
        >
          {label} <span className="badge muted">{formatInteger(n)}</span>
        </button>
      ))}
      {children}
    </div>
  );
}

/** "Afișezi 1–50 din 51 contacte" with previous/next and at most five page numbers. */
export function Pager({
  page,
  total,
  noun,
  onPage,
}: {
  page: number;
  total: number;
  noun: string;
  onPage: (p: number) => void;
}) {
  const { t } = useTranslation();
  const pages = pageCount(total);
  if (total === 0) return null;
  const first = (page - 1) * PAGE_SIZE + 1;
  const last = Math.min(total, page * PAGE_SIZE);
  return (
    <nav className="pager" data-testid="pager">
      <span className="muted">
        {t("shared.list.shown")} {formatInteger(first)}–{formatInteger(last)} {t("shared.list.of")}{" "}
        {formatInteger(total)} {noun}
      </span>
      <span className="row">
        <button
          className="btn small"
          aria-label={t("shared.list.prev")}
          title={t("shared.list.prev")}
          disabled={page <= 1}
          onClick={() => onPage(page - 1)}
        >
          ‹
        </button>
        {pageWindow(page, pages).map((p) => (
          <button
            key={p}
            className={p === page ? "btn small primary" : "btn small"}
            aria-current={p === page ? "page" : undefined}
            onClick={() => onPage(p)}
          >
            {p}
          </button>
        ))}
        <button
          className="btn small"
          aria-label={t("shared.list.next")}
          title={t("shared.list.next")}
          disabled={page >= pages}
          onClick={() => onPage(page + 1)}
        >
          ›
        </button>
      </span>
    </nav>
  );
}

/**
 * An on/off switch whose change is asynchronous: while one change is pending, further
 * clicks are ignored, so a quick double click sends one change.
 */
export function Switch({
  on,
  label,
  onToggle,
  disabled,
}: {
  on: boolean;
  label: string;
  onToggle: () => Promise<unknown>;
  /** Shown, not changeable (a role the gate would refuse). */
  disabled?: boolean;
}) {
  const pending = useRef(false);
  const [busy, setBusy] = useState(false);
  const toggle = async () => {
    if (pending.current || disabled) return;
    pending.current = true;
    setBusy(true);
    try {
      await onToggle();
    } finally {
      pending.current = false;
      setBusy(false);
    }
  };
  return (
    <span
      role="switch"
      tabIndex={disabled ? -1 : 0}
      aria-disabled={disabled || undefined}
      aria-checked={on}
      aria-label={label}
      aria-busy={busy}
      title={label}
      className={on ? "switch on" : "switch"}
      onClick={(e) => {
        e.stopPropagation();
        void toggle();
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          void toggle();
        }
      }}
    />
  );
}

/** A column head that sorts its list; aria-sort tells which way. */
export function SortHeader<K extends string>({
  label,
  column,
  sort,
  onSort,
}: {
  label: string;
  column: K;
  sort: SortState<K> | null;
  onSort: (s: SortState<K>) => void;
}) {
  const active = sort?.key === column;
  return (
    <th aria-sort={active ? (sort.dir === "asc" ? "ascending" : "descending") : "none"}>
      <button type="button" className="sort-head" onClick={() => onSort(nextSort(sort, column))}>
        {label}
        <span aria-hidden className="sort-mark">
          {active ? (sort.dir === "asc" ? "▲" : "▼") : ""}
        </span>
      </button>
    </th>
  );
}
