// Search fields for a contact and for a product, and the date input shown as dd.mm.yyyy.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../api";
import { formatAmount } from "../lib/format";
import { useDebounced } from "./list";
import type { PickedProduct } from "./lineItems";
import "./lineItems.css";

export interface PickedContact {
  id: string;
  legalName: string;
  cui: string | null;
  vatPayer: boolean;
  country: string;
  currency: string | null;
  paymentTermDays: number | null;
  contactType?: string;
  [more: string]: unknown;
}

export interface ProductHit extends PickedProduct {
  id: string;
}

/** The list part shared by both fields: the typed text, the answer, keys and outside clicks. */
function useSearchList<T>(kind: string, companyId: string | null | undefined, search: (query: string) => Promise<T[]>) {
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const query = useDebounced(text, 250);
  const enabled = open && query.length >= 2 && !!companyId;
  const answer = useQuery<T[]>({
    queryKey: [kind, "search", companyId, query],
    queryFn: () => search(query),
    enabled,
    staleTime: 30_000,
  });
  const count = answer.data?.length ?? 0;
  useEffect(() => setActive(0), [count]);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);
  return { text, setText, open, setOpen, active, setActive, query, enabled, answer, box };
}

function ResultList<T>({
  list,
  rows,
  noResults,
  render,
  rowKey,
  onPick,
}: {
  list: ReturnType<typeof useSearchList<T>>;
  rows: T[];
  noResults: string;
  render: (row: T) => ReactNode;
  rowKey: (row: T) => string;
  onPick: (row: T) => void;
}) {
  const { t } = useTranslation();
  if (!list.open) return null;
  let body: ReactNode;
  if (list.query.length < 2) body = <div className="picker-note">{t("shared.combobox.minChars")}</div>;
  else if (list.answer.isFetching && !list.answer.data)
    body = <div className="picker-note">{t("shared.combobox.searching")}</div>;
  else if (rows.length === 0) body = <div className="picker-note">{noResults}</div>;
  else
    body = rows.map((row, i) => (
      <div
        key={rowKey(row)}
        role="option"
        tabIndex={-1}
        aria-selected={i === list.active}
        className={i === list.active ? "picker-row active" : "picker-row"}
        onMouseEnter={() => list.setActive(i)}
        onMouseDown={(e) => {
          e.preventDefault();
          onPick(row);
        }}
      >
        {render(row)}
      </div>
    ));
  return (
    <div className="picker-list" role="listbox">
      {body}
    </div>
  );
}

function keyHandler<T>(list: ReturnType<typeof useSearchList<T>>, rows: T[], onPick: (row: T) => void) {
  return (e: React.KeyboardEvent) => {
    if (!list.open) {
      if (e.key === "ArrowDown" || e.key === "Enter") {
        e.preventDefault();
        list.setOpen(true);
      }
      return;
    }
    if (e.key === "ArrowDown") {
      e.preventDefault();
      list.setActive(Math.min(list.active + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      list.setActive(Math.max(list.active - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (rows[list.active]) onPick(rows[list.active]);
    } else if (e.key === "Escape") {
      // The open list takes the key: the form around it does not close.
      e.preventDefault();
      e.stopPropagation();
      list.setOpen(false);
    }
  };
}

export function ContactCombobox({
  value,
  onChange,
  companyId,
  placeholder,
  disabled,
  types,
  width = 320,
  inputId,
}: {
  value: PickedContact | null;
  onChange: (c: PickedContact | null) => void;
  companyId: string | null | undefined;
  placeholder?: string;
  disabled?: boolean;
  types?: string[];
  width?: number;
  inputId?: string;
}) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const clear = useRef<HTMLButtonElement>(null);
  const refocus = useRef(false);
  const picked = useRef(false);
  const list = useSearchList<PickedContact>("contacts", companyId, (q) => api.contacts.search(q, companyId));
  const rows = (list.answer.data ?? []).filter((c) => !types || !c.contactType || types.includes(c.contactType));
  useEffect(() => {
    if (!value && refocus.current) {
      refocus.current = false;
      input.current?.focus();
    }
    // A contact taken from the list keeps the focus in the field, on its card's clear button.
    if (value && picked.current) {
      picked.current = false;
      clear.current?.focus();
    }
  }, [value]);
  const pick = (c: PickedContact) => {
    picked.current = true;
    onChange(c);
    list.setText("");
    list.setOpen(false);
  };
  if (value) {
    return (
      <div className="picker-card" style={{ width }} data-testid="contact-chosen">
        <div>
          <b>{value.legalName}</b>
          <div className="muted small">{value.cui || "—"}</div>
        </div>
        {!disabled ? (
          <button
            ref={clear}
            type="button"
            className="icon-btn"
            aria-label={t("shared.combobox.clear")}
            title={t("shared.combobox.change")}
            onClick={() => {
              refocus.current = true;
              onChange(null);
            }}
          >
            ×
          </button>
        ) : null}
      </div>
    );
  }
  return (
    <div className="picker" ref={list.box} style={{ width }}>
      <input
        ref={input}
        id={inputId}
        role="combobox"
        aria-expanded={list.open}
        disabled={disabled}
        placeholder={placeholder ?? t("shared.combobox.contactPlaceholder")}
        value={list.text}
        onFocus={() => list.setOpen(true)}
        onChange={(e) => {
          list.setText(e.target.value);
          list.setOpen(true);
        }}
        onKeyDown={keyHandler(list, rows, pick)}
      />
      <ResultList
        list={list}
        rows={rows}
        noResults={t("shared.combobox.noResults", { query: list.query })}
        onPick={pick}
        rowKey={(c) => c.id}
        render={(c) => (
          <>
            <div>{c.legalName}</div>
            <div className="muted small">
              {c.cui || "—"}
              {c.country && c.country !== "RO" ? ` · ${c.country}` : ""}
            </div>
          </>
        )}
      />
    </div>
  );
}

export function ProductCombobox({
  companyId,
  onSelect,
  placeholder,
  disabled,
  autoFocus,
}: {
  companyId: string | null | undefined;
  onSelect: (p: ProductHit) => void;
  placeholder?: string;
  disabled?: boolean;
  autoFocus?: boolean;
}) {
  const { t } = useTranslation();
  const list = useSearchList<ProductHit>("products", companyId, (q) => api.products.search(companyId, q));
  const rows = list.answer.data ?? [];
  const pick = (p: ProductHit) => {
    onSelect(p);
    list.setText("");
    list.setOpen(false);
  };
  return (
    <div className="picker" ref={list.box}>
      <input
        role="combobox"
        aria-expanded={list.open}
        autoFocus={autoFocus}
        disabled={disabled}
        placeholder={placeholder ?? t("shared.combobox.productPlaceholder")}
        value={list.text}
        onFocus={() => list.setOpen(true)}
        onChange={(e) => {
          list.setText(e.target.value);
          list.setOpen(true);
        }}
        onKeyDown={keyHandler(list, rows, pick)}
      />
      <ResultList
        list={list}
        rows={rows}
        noResults={t("shared.combobox.noProducts", { query: list.query })}
        onPick={pick}
        rowKey={(p) => p.id}
        render={(p) => (
          <>
            <div>
              {p.name} <span className="muted">{formatAmount(p.unitPrice)} RON</span>
            </div>
            <div className="muted small">
              {p.code ? `${p.code} · ` : ""}
              {p.unit} · {t("shared.combobox.vat", { rate: p.vatRate })}
              {p.stockQty !== null && p.stockQty !== undefined && p.stockQty !== ""
                ? ` · ${t("shared.combobox.stock", { n: p.stockQty })}`
                : ""}
            </div>
          </>
        )}
      />
    </div>
  );
}
