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
    body = rows.map((i) => (
      <div
        key={i.id}
        role="option"
        aria-selected={false}
        tabIndex={-1}
        className="picker-row"
        onMouseDown={(e) => {
          e.preventDefault();
          onChange({ id: i.id, fullNumber: i.fullNumber, issueDate: i.issueDate });
          setText("");
          setOpen(false);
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
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape" && open) {
            e.stopPropagation();
            setOpen(false);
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
