// The receipt form's invoice field: a search over the receipt's own company's invoices, so
// a receipt can only name an invoice of its company.
import { type ReactNode, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useDebounced } from "../../components/list";
import { formatDateList } from "../../lib/format";

export interface PickedInvoice {
  id: string;
  fullNumber: string;
  issueDate: string;
}

export function InvoicePicker({
  companyId,
  value,
  onChange,
}: {
  companyId: string;
  value: PickedInvoice | null;
  onChange: (invoice: PickedInvoice | null) => void;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const query = useDebounced(text.trim(), 250);
  const found = useQuery<{ items: PickedInvoice[] }>({
    queryKey: ["receipts", companyId, "invoice-search", query],
    queryFn: () => api.invoices.list({ companyId, ...(query ? { query } : {}), page: { offset: 0, limit: 30 } }),
    enabled: open,
    staleTime: 30_000,
  });
  if (value) {
    return (
      <div className="picker-card" data-testid="invoice-chosen">
        <div>
          <b>{value.fullNumber}</b>
          <div className="muted small">{formatDateList(value.issueDate)}</div>
        </div>
        <button type="button" className="btn small" onClick={() => onChange(null)}>
          {t("zreports.invoicePicker.remove")}
        </button>
      </div>
    );
  }
  const rows = found.data?.items ?? [];
  const pick = (i: PickedInvoice) => {
    onChange({ id: i.id, fullNumber: i.fullNumber, issueDate: i.issueDate });
    setText("");
    setOpen(false);
  };
  let body: ReactNode;
  if (found.isFetching && !found.data)
    body = <div className="picker-note">{t("zreports.invoicePicker.searching")}</div>;
  else if (rows.length === 0)
    body = (
      <div className="picker-note">
        {query ? t("zreports.invoicePicker.noneFor", { q: query }) : t("zreports.invoicePicker.none")}
      </div>
    );
  else
    body = rows.map((i, k) => (
      <div
        key={i.id}
        role="option"
        aria-selected={k === active}
        tabIndex={-1}
        className={k === active ? "picker-row active" : "picker-row"}
        onMouseEnter={() => setActive(k)}
        onMouseDown={(e) => {
          e.preventDefault();
          pick(i);
        }}
      >
        <div>{i.fullNumber}</div>
        <div className="muted small">{formatDateList(i.issueDate)}</div>
      </div>
    ));
  return (
    <div className="picker" onBlur={() => setOpen(false)}>
      <input
        name="invoiceSearch"
        role="combobox"
        aria-expanded={open}
        placeholder={t("zreports.invoicePicker.placeholder")}
        value={text}
        onFocus={() => setOpen(true)}
        onChange={(e) => {
          setText(e.target.value);
          setOpen(true);
          setActive(0);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape" && open) {
            e.stopPropagation();
            setOpen(false);
          } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            if (!open) setOpen(true);
            else if (rows.length > 0) {
              const step = e.key === "ArrowDown" ? 1 : rows.length - 1;
              setActive((a) => (Math.min(a, rows.length - 1) + step) % rows.length);
            }
          } else if (e.key === "Enter" && open && rows.length > 0) {
            e.preventDefault();
            pick(rows[Math.min(active, rows.length - 1)]);
          }
        }}
      />
      {open ? (
        <div className="picker-list" role="listbox">
          {body}
        </div>
      ) : null}
    </div>
  );
}
