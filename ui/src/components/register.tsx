// The shell of a company's lists: the page shown without an active company, the notices
// around a list (loading, failure, empty), and for the document registers (issued and
// received invoices) their two reads, row selection, head line, bulk bar and foot notes.
//
// `texts` names the block of a screen's locale that holds the keys a piece shows; each
// piece says which keys it reads there.
import { Fragment, useState, type ReactNode } from "react";
import { useQuery, type QueryKey, type UseQueryResult } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { formatInteger } from "../lib/format";
import { LIST_MAX } from "../lib/paging";
import { useAppState } from "../state/appState";
import { PageHead, QueryErrorBanner } from "./ui";

/**
 * A screen of the active company. Without one: the page head (when titled) and the notice,
 * as a banner or a muted line. With one: `children`, started afresh for each company.
 */
export function CompanyScreen({
  testId,
  title,
  notice,
  banner,
  children,
}: {
  testId: string;
  title?: string;
  notice: string;
  banner?: boolean;
  children: (companyId: string) => ReactNode;
}) {
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid={testId}>
        {title ? <PageHead title={title} /> : null}
        {banner ? <div className="banner">{notice}</div> : <p className="muted">{notice}</p>}
      </div>
    );
  }
  return <Fragment key={companyId}>{children(companyId)}</Fragment>;
}

/** Loading and failure of a list's read (`loading`, `queryLabel`), and `empty` once it has read no rows. */
export function ListNotices({
  texts,
  list,
  count,
  empty,
}: {
  texts: string;
  list: UseQueryResult<unknown>;
  count: number;
  empty: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <>
      {list.isPending ? <p className="muted">{t(`${texts}.loading`)}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t(`${texts}.queryLabel`)} onRetry={() => void list.refetch()} />
      ) : null}
      {list.isSuccess && count === 0 ? empty : null}
    </>
  );
}

export interface RegisterPage {
  items: unknown[];
  total: number;
}

export interface Register<P extends RegisterPage> {
  all: UseQueryResult<P>;
  filtered: UseQueryResult<P>;
  total: number;
  refresh: () => void;
}

/** What a register's read may narrow by: the tab's status and a search text. */
export interface RegisterFilter {
  statuses?: string[];
  query?: string;
}

/**
 * A register's two reads: every document (the tab counts and the head line) and those of
 * the chosen status and search, which keep the previous rows on screen until the next come.
 */
export function useRegister<P extends RegisterPage>({
  allKey,
  rowsKey,
  read,
  status,
  query,
}: {
  allKey: QueryKey;
  rowsKey: QueryKey;
  read: (filter: RegisterFilter) => Promise<P>;
  status: string;
  query?: string;
}): Register<P> {
  const all = useQuery<P>({ queryKey: allKey, queryFn: () => read({}) });
  const filtered = useQuery<P>({
    queryKey: rowsKey,
    queryFn: () => read({ ...(status ? { statuses: [status] } : {}), ...(query ? { query } : {}) }),
    placeholderData: (previous) => previous,
  });
  const refresh = () => {
    void all.refetch();
    void filtered.refetch();
  };
  return { all, filtered, total: all.data?.total ?? 0, refresh };
}

/** `countOf` ("12 din 40 facturi") while a filter hides some, else `count`; then the company. */
export function useRegisterHeadLine(texts: string, shown: number, total: number, companyName?: string) {
  const { t } = useTranslation();
  return [
    shown !== total
      ? t(`${texts}.countOf`, { shown: formatInteger(shown), total: formatInteger(total), count: total })
      : t(`${texts}.count`, { n: formatInteger(total), count: total }),
    companyName,
  ]
    .filter(Boolean)
    .join(" · ");
}

/**
 * The register's lines above its table: `loading`, the failure (`queryLabel`), `empty` or
 * `emptyFiltered`, and `truncated` when the read stopped short of every match.
 */
export function RegisterNotices({
  texts,
  register: { all, filtered, total, refresh },
  rows,
}: {
  texts: string;
  register: Register<RegisterPage>;
  rows: number;
}) {
  const { t } = useTranslation();
  return (
    <>
      {all.isPending || filtered.isPending ? <p className="muted">{t(`${texts}.loading`)}</p> : null}
      {filtered.isError ? (
        <QueryErrorBanner error={filtered.error} label={t(`${texts}.queryLabel`)} onRetry={refresh} />
      ) : null}
      {all.isSuccess && filtered.isSuccess && rows === 0 ? (
        <p className="muted">{total === 0 ? t(`${texts}.empty`) : t(`${texts}.emptyFiltered`)}</p>
      ) : null}
      {filtered.data && filtered.data.total > filtered.data.items.length ? (
        <p className="muted">
          {t(`${texts}.truncated`, {
            shown: formatInteger(filtered.data.items.length),
            total: formatInteger(filtered.data.total),
          })}
        </p>
      ) : null}
    </>
  );
}

/** The foot's notes on rows beyond the table's limit and in another currency (`foot.*`). */
export function RegisterFootNotes({
  texts,
  rows,
  otherCurrency,
}: {
  texts: string;
  rows: number;
  otherCurrency: number;
}) {
  const { t } = useTranslation();
  return (
    <>
      {rows > LIST_MAX ? <span>{t(`${texts}.foot.shownFirst`, { shown: LIST_MAX, total: rows })}</span> : null}
      {otherCurrency > 0 ? <span>{t(`${texts}.foot.otherCurrency`, { count: otherCurrency })}</span> : null}
    </>
  );
}

export type Selection = ReturnType<typeof useSelection>;

/** The ticked rows of a register; "all" means every row the filters leave. */
export function useSelection(rows: { id: string }[]) {
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const allSelected = rows.length > 0 && rows.every((r) => selected.has(r.id));
  const toggle = (id: string, on: boolean) => {
    const next = new Set(selected);
    if (on) next.add(id);
    else next.delete(id);
    setSelected(next);
  };
  const toggleAll = () => setSelected(allSelected ? new Set() : new Set(rows.map((r) => r.id)));
  const clear = () => setSelected(new Set());
  return { selected, allSelected, toggle, toggleAll, clear };
}

export function SelectAllHead({ label, selection }: { label: string; selection: Selection }) {
  return (
    <th>
      <input type="checkbox" aria-label={label} checked={selection.allSelected} onChange={selection.toggleAll} />
    </th>
  );
}

/** A row's tick box; its click does not open the row. */
export function SelectCell({ id, label, selection }: { id: string; label?: string; selection: Selection }) {
  return (
    <td onClick={(e) => e.stopPropagation()}>
      <input
        type="checkbox"
        aria-label={label}
        checked={selection.selected.has(id)}
        onChange={(e) => selection.toggle(id, e.target.checked)}
      />
    </td>
  );
}

/** `bulk.selected`, the register's bulk actions, then `bulk.clear`; nothing while none is ticked. */
export function BulkBar({ texts, selection, children }: { texts: string; selection: Selection; children: ReactNode }) {
  const { t } = useTranslation();
  if (selection.selected.size === 0) return null;
  return (
    <div className="bulk-bar" data-testid="bulk-bar">
      <b>{t(`${texts}.bulk.selected`, { n: selection.selected.size })}</b>
      {children}
      <button className="btn small" onClick={selection.clear}>
        {t(`${texts}.bulk.clear`)}
      </button>
    </div>
  );
}
