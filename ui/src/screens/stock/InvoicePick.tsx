// The invoice a stock document is tied to, picked from a list the user knows it by (number,
// partner, date, total) and narrowed by a search, never typed as an internal id.
import { useState } from "react";
import { useTranslation } from "react-i18next";

export interface InvoiceOption {
  id: string;
  label: string;
}

/** The options whose text holds the search; the chosen one always stays in view. */
export function filterOptions(options: InvoiceOption[], search: string, chosen: string): InvoiceOption[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return options;
  return options.filter((o) => o.id === chosen || o.label.toLowerCase().includes(needle));
}

export function InvoicePick({
  name,
  label,
  noneLabel,
  options,
  value,
  onChange,
}: {
  name: string;
  label: string;
  noneLabel: string;
  options: InvoiceOption[];
  value: string;
  onChange: (id: string) => void;
}) {
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const shown = filterOptions(options, search, value);
  return (
    <div className="row">
      <input
        className="search"
        type="search"
        name={`${name}Search`}
        placeholder={t("stock.invoiceSearch")}
        aria-label={t("stock.invoiceSearch")}
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      <label>
        {label}
        <select name={name} value={value} onChange={(e) => onChange(e.target.value)}>
          <option value="">{noneLabel}</option>
          {shown.map((o) => (
            <option key={o.id} value={o.id}>
              {o.label}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}
