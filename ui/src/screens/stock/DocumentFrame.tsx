// The frame the stock documents share: the list's states and tabs, the warehouse and product
// fields, a document's line table with its sum rows, the signature boxes and the page actions.
import { type HTMLAttributes, type ReactNode, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs } from "../../components/list";
import { QueryErrorBanner } from "../../components/ui";
import { LIST_LIMIT } from "../../lib/paging";
import { keys } from "../../lib/queryClient";
import type { Product } from "../partners/products/rules";
import { type Gestiune, useGestiuni } from "./GestiuniPage";

/** The company's products, services too; a stock document offers `stockProducts` of them. */
export function useProducts(companyId: string, staleTime?: number) {
  return useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
    staleTime,
  });
}

export const stockProducts = (products: Product[] | undefined) => (products ?? []).filter((p) => !p.isService);

/** After a document moved stock: its own queries, then every product's stock and card. */
export function useStockRefresh(companyId: string) {
  const qc = useQueryClient();
  return async (...documentKeys: unknown[][]) => {
    for (const queryKey of documentKeys) await qc.invalidateQueries({ queryKey });
    await qc.invalidateQueries({ queryKey: ["products", companyId] });
    await qc.invalidateQueries({ queryKey: ["stockLedger", companyId] });
  };
}

/** A dialog's save: its running flag and its error line, the failure put in the screen's words. */
export function useSubmit(failure: (err: unknown) => string) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string>();
  const submit = async (action: () => Promise<void>) => {
    setSaving(true);
    setError(undefined);
    try {
      await action();
    } catch (err) {
      setError(failure(err));
    } finally {
      setSaving(false);
    }
  };
  return { saving, error, setError, submit };
}

interface ListQuery {
  isPending: boolean;
  isError: boolean;
  isSuccess: boolean;
  error: unknown;
  refetch: () => unknown;
}

/** A document list's loading line, failure banner and empty block. */
export function ListStates({
  query,
  total,
  loading,
  errorLabel,
  errorBanner,
  emptyTitle,
  emptyLine,
}: {
  query: ListQuery;
  total: number;
  loading?: string;
  errorLabel?: string;
  /** A failure shown in the screen's own words instead of the query's error banner. */
  errorBanner?: ReactNode;
  emptyTitle: string;
  emptyLine: string;
}) {
  return (
    <>
      {loading && query.isPending ? <p className="muted">{loading}</p> : null}
      {query.isError
        ? (errorBanner ?? (
            <QueryErrorBanner error={query.error} label={errorLabel} onRetry={() => void query.refetch()} />
          ))
        : null}
      {query.isSuccess && total === 0 ? (
        <div className="empty">
          <b>{emptyTitle}</b>
          <p className="muted">{emptyLine}</p>
        </div>
      ) : null}
    </>
  );
}

/** The status tabs with their counts and the search box; a line when the filters leave nothing. */
export function TabsSearch<K extends string>({
  tabs,
  tab,
  onTab,
  search,
  onSearch,
  placeholder,
  total,
  shown,
}: {
  tabs: [K, string, number][];
  tab: K;
  onTab: (k: K) => void;
  search: string;
  onSearch: (text: string) => void;
  placeholder: string;
  total: number;
  shown: number;
}) {
  const { t } = useTranslation();
  if (total === 0) return null;
  return (
    <>
      <Tabs<K> tabs={tabs} value={tab} onChange={onTab}>
        <input
          className="search"
          type="search"
          name="search"
          placeholder={placeholder}
          aria-label={placeholder}
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </Tabs>
      {shown === 0 ? <p className="muted">{t("stock.nir.noneFiltered")}</p> : null}
    </>
  );
}

export const codeAndName = (g: Gestiune) => `${g.cod} — ${g.denumire}`;
export const nameAndCode = (g: Gestiune) => `${g.denumire} (${g.cod})`;

/** A warehouse choice: the empty option, then each warehouse of the company (but the one left out). */
export function GestiuneSelect({
  companyId,
  value,
  onChange,
  none,
  name = "gestiuneId",
  show = (g) => g.denumire,
  except,
}: {
  companyId: string;
  value: string;
  onChange: (id: string) => void;
  none: string;
  name?: string;
  show?: (g: Gestiune) => string;
  except?: string;
}) {
  const gestiuni = useGestiuni(companyId);
  return (
    <select name={name} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{none}</option>
      {(gestiuni.data ?? [])
        .filter((g) => g.id !== except)
        .map((g) => (
          <option key={g.id} value={g.id}>
            {show(g)}
          </option>
        ))}
    </select>
  );
}

/** A product choice among the ones given, by name (and code when asked). */
export function ProductSelect({
  products,
  value,
  onChange,
  none,
  name = "productId",
  withCode = false,
}: {
  products: Pick<Product, "id" | "name" | "code">[];
  value: string;
  onChange: (id: string) => void;
  none: string;
  name?: string;
  withCode?: boolean;
}) {
  return (
    <select name={name} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{none}</option>
      {products.map((p) => (
        <option key={p.id} value={p.id}>
          {withCode && p.code ? `${p.name} (${p.code})` : p.name}
        </option>
      ))}
    </select>
  );
}

export interface Column<T> {
  head: ReactNode;
  cell: (row: T, index: number) => ReactNode;
  num?: boolean;
  /** The cells' class, in place of the number alignment. */
  className?: string;
  /** Marks the column's cells for the tests and the print styles. */
  dataCol?: string;
  /** A click in the cell (its own buttons) does not reach the row. */
  ownClick?: boolean;
}

/** A document's lines as a table, its sum rows in the foot. */
export function LinesTable<T extends { id: string }>({
  columns,
  rows,
  foot,
  testId,
  footTestId,
  head = true,
  rowProps,
}: {
  columns: (Column<T> | null | false)[];
  rows: T[];
  foot?: ReactNode;
  testId?: string;
  footTestId?: string;
  head?: boolean;
  /** A row's own attributes: its click, its class, its data marks. */
  rowProps?: (row: T) => HTMLAttributes<HTMLTableRowElement> & Record<`data-${string}`, string>;
}) {
  const shown = columns.filter((c): c is Column<T> => !!c);
  const cls = (c: Column<T>) => c.className ?? (c.num ? "num" : undefined);
  return (
    <table className="table" data-testid={testId}>
      {head ? (
        <thead>
          <tr>
            {shown.map((c, k) => (
              // biome-ignore lint/suspicious/noArrayIndexKey: a table's columns are fixed
              <th key={k} className={c.num ? "num" : undefined}>
                {c.head}
              </th>
            ))}
          </tr>
        </thead>
      ) : null}
      <tbody>
        {rows.map((r, i) => (
          <tr key={r.id} {...rowProps?.(r)}>
            {shown.map((c, k) => (
              <td
                // biome-ignore lint/suspicious/noArrayIndexKey: a table's columns are fixed
                key={k}
                className={cls(c)}
                data-col={c.dataCol}
                onClick={c.ownClick ? (e) => e.stopPropagation() : undefined}
              >
                {c.cell(r, i)}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
      {foot ? <tfoot data-testid={footTestId}>{foot}</tfoot> : null}
    </table>
  );
}

/** A sum row: its label across the first columns, then the sums. */
export function SumRow({
  span,
  label = <b>TOTAL</b>,
  children,
}: {
  span: number;
  label?: ReactNode;
  children: ReactNode;
}) {
  return (
    <tr>
      <td colSpan={span}>{label}</td>
      {children}
    </tr>
  );
}

/** Titled blocks side by side: a document's parties, or (boxed) its signature boxes. */
export function Blocks({
  blocks,
  boxed = true,
  testId,
}: {
  blocks: { title: string; lines?: ReactNode[] }[];
  boxed?: boolean;
  testId?: string;
}) {
  return (
    <div className="form-grid" data-testid={testId}>
      {blocks.map((b) => (
        <div key={b.title} className={boxed ? "card" : undefined}>
          <b>{b.title}</b>
          {(b.lines ?? []).map((l, k) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: a block's lines are fixed
            <p key={k}>{l}</p>
          ))}
        </div>
      ))}
    </div>
  );
}

export function BackButton({ onBack, label }: { onBack: () => void; label?: string }) {
  const { t } = useTranslation();
  return (
    <button className="btn" onClick={onBack}>
      ← {label ?? t("stock.transfer.back")}
    </button>
  );
}

export function PrintButton({ label, primary = false }: { label: string; primary?: boolean }) {
  return (
    <button className={primary ? "btn primary" : "btn"} onClick={() => window.print()}>
      {label}
    </button>
  );
}

/** The ✕ that drops an edited line; the last line stays. */
export function RemoveRowButton({ only, onRemove, label }: { only: boolean; onRemove: () => void; label?: string }) {
  return (
    <button className="btn small" aria-label={label} disabled={only} onClick={onRemove}>
      ✕
    </button>
  );
}
