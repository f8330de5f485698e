import { useEffect, useState } from "react";
import { type SortState, sortRows } from "../../../lib/sorting";
import { useCan } from "../../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { Pager, SortHeader, Tabs, useDebounced } from "../../../components/list";
import { CompanyScreen } from "../../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../../components/ui";
import { confirmDialog } from "../../../lib/dialog";
import { formatInteger } from "../../../lib/format";
import { formatStoredDecimal } from "../../../lib/numbers";
import { LIST_LIMIT, LIST_MAX, initials, pageCount, pageSlice } from "../../../lib/paging";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { ProductDialog } from "./ProductDialog";
import { StockCard } from "./StockCard";
import {
  ART331_CODES,
  art331Shown,
  formatQty,
  headLine,
  isNegativeStock,
  methodOf,
  negativeStockText,
  stockAccountOf,
  tracksStock,
  type Product,
  type ProductGroup,
} from "./rules";
import { formatRate } from "../../../lib/numbers";

type Tab = "all" | "active";

export function ProductsPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="products" title={t("products.list.title")} notice={t("products.list.noCompany")}>
      {(companyId) => <ProductsList companyId={companyId} />}
    </CompanyScreen>
  );
}

function ProductsList({ companyId }: { companyId: string }) {
  const can = useCan();
  const [sort, setSort] = useState<SortState<"name" | "code" | "unitPrice" | "stockQty"> | null>(null);
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const query = useDebounced(search, 250);
  const [page, setPage] = useState(1);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editing, setEditing] = useState<Product | "new" | null>(null);

  const full = useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
  const found = useQuery<Product[]>({
    queryKey: keys.products(companyId, query),
    queryFn: () => api.products.list(companyId, query, LIST_LIMIT, 0),
    enabled: query !== "",
    placeholderData: (previous) => previous,
  });
  const groups = useQuery<ProductGroup[]>({
    queryKey: keys.productGroups(companyId),
    queryFn: () => api.productGroups.list(companyId),
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const companyName = companies.data?.find((c) => c.id === companyId)?.legalName;

  useEffect(() => setPage(1), [query, tab]);

  const all = full.data ?? [];
  const source = query ? (found.data ?? []) : all;
  const cut = source.length > LIST_MAX;
  const rows = sortRows(
    source.slice(0, LIST_MAX).filter((p) => tab === "all" || p.active),
    sort,
    (p, k) => (k === "unitPrice" || k === "stockQty" ? (p[k] == null || p[k] === "" ? null : Number(p[k])) : p[k]),
  );
  const current = Math.min(page, pageCount(rows.length));
  const shown = pageSlice(rows, current);
  const card = shown.find((p) => p.id === selectedId) ?? shown.find(tracksStock) ?? shown[0];
  const negative = negativeStockText(all, t);
  const pending = full.isPending || (query !== "" && found.isPending);
  const failed = full.isError ? full : query && found.isError ? found : null;
  const retry = () => {
    void full.refetch();
    if (query) void found.refetch();
  };

  const remove = async (p: Product) => {
    const yes = await confirmDialog(t("products.confirm.delete", { name: p.name }), t("products.confirm.deleteTitle"));
    if (!yes) return;
    try {
      await api.products.delete(p.id, companyId);
      toast.success(t("products.list.deleted"));
      await qc.invalidateQueries({ queryKey: keys.products(companyId) });
    } catch (err) {
      toast.fail(err, t("products.list.deleteFailed"));
    }
  };

  const tabs: [Tab, string, number][] = [
    ["all", t("products.list.tabAll"), all.length],
    ["active", t("products.list.tabActive"), all.filter((p) => p.active).length],
  ];

  return (
    <div className="page" data-testid="products">
      <PageHead
        title={t("products.list.title")}
        line={full.isSuccess ? headLine(rows.length, Math.min(all.length, LIST_MAX), companyName, t) : undefined}
        actions={
          <>
            <button className="btn" onClick={retry}>
              {t("products.list.refresh")}
            </button>
            {can("create_product") && (
              <button className="btn primary" onClick={() => setEditing("new")}>
                {t("products.list.add")}
              </button>
            )}
          </>
        }
      />
      {negative ? (
        <div className="banner danger" role="alert" data-testid="negative-stock">
          {negative}
        </div>
      ) : null}
      <div className="toolbar">
        <Tabs tabs={tabs} value={tab} onChange={setTab} />
        <input
          className="search-input"
          placeholder={t("products.list.search")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {pending ? <p className="muted">{t("products.list.loading")}</p> : null}
      {failed ? <QueryErrorBanner error={failed.error} label={t("products.list.queryLabel")} onRetry={retry} /> : null}
      {!pending && !failed && rows.length === 0 ? (
        <p className="muted">{all.length === 0 ? t("products.list.empty") : t("products.list.emptyFiltered")}</p>
      ) : null}
      {shown.length > 0 && (
        <table className="table products-table">
          <thead>
            <tr>
              <SortHeader label={t("products.list.colName")} column="name" sort={sort} onSort={setSort} />
              <SortHeader label={t("products.list.colCode")} column="code" sort={sort} onSort={setSort} />
              <th>{t("products.list.colUnit")}</th>
              <SortHeader label={t("products.list.colPrice")} column="unitPrice" sort={sort} onSort={setSort} />
              <th className="num">{t("products.list.colVat")}</th>
              <th>{t("products.list.colMethod")}</th>
              <th>{t("products.list.colAccount")}</th>
              <SortHeader label={t("products.list.colStock")} column="stockQty" sort={sort} onSort={setSort} />
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((p) => (
              <ProductRow
                key={p.id}
                product={p}
                onCard={p.id === card?.id}
                onSelect={() => setSelectedId(p.id)}
                onEdit={() => setEditing(p)}
                onDelete={() => void remove(p)}
              />
            ))}
          </tbody>
        </table>
      )}
      <Pager page={current} total={rows.length} noun={t("products.list.noun")} onPage={setPage} />
      {cut ? <p className="muted">{t("products.list.capped", { max: formatInteger(LIST_MAX) })}</p> : null}
      {card ? <StockCard key={card.id} product={card} companyId={companyId} /> : null}
      {editing && (
        <ProductDialog
          companyId={companyId}
          product={editing === "new" ? null : editing}
          groups={groups.data ?? []}
          onClose={() => setEditing(null)}
        />
      )}
    </div>
  );
}

function ProductRow({
  product: p,
  onCard,
  onSelect,
  onEdit,
  onDelete,
}: {
  product: Product;
  onCard: boolean;
  onSelect: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const tracked = tracksStock(p);
  const art331 = art331Shown(p);
  return (
    <tr className="clickable" data-product={p.name} onClick={onSelect}>
      <td>
        <span className="avatar small">{initials(p.name, true)}</span> {onCard ? <b>{p.name}</b> : p.name}
        {art331 ? (
          <>
            {" "}
            <Chip tone="warn">
              {t("products.list.art331")} · {art331}
              {ART331_CODES.includes(art331) ? ` ${t(`products.art331Codes.${art331}`)}` : ""}
            </Chip>
          </>
        ) : null}
        {!p.active ? (
          <>
            {" "}
            <Chip>{t("products.list.inactive")}</Chip>
          </>
        ) : null}
      </td>
      <td className="mono">{p.code || "—"}</td>
      <td>{p.unit}</td>
      <td className="num">{formatStoredDecimal(p.unitPrice)}</td>
      <td className="num">{formatRate(p.vatRate)}</td>
      <td>{tracked ? <Chip tone="accent">{methodOf(p)}</Chip> : "—"}</td>
      <td className="mono">{tracked ? stockAccountOf(p) : "—"}</td>
      <td className="num">
        {!tracked ? (
          "—"
        ) : isNegativeStock(p) ? (
          <Chip tone="danger">{formatQty(p.stockQty)}</Chip>
        ) : (
          formatQty(p.stockQty)
        )}
      </td>
      <td onClick={(e) => e.stopPropagation()}>
        <div className="row-actions">
          {can("update_product") && (
            <button className="btn small" onClick={onEdit}>
              {t("products.list.edit")}
            </button>
          )}
          <button className="btn small" onClick={onSelect}>
            {t("products.list.stockCard")}
          </button>
          {can("delete_product") && (
            <button className="btn small danger" onClick={onDelete}>
              {t("products.list.delete")}
            </button>
          )}
        </div>
      </td>
    </tr>
  );
}
