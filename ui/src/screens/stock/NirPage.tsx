// Goods-received notes: the list, a new note (optionally filled from a received invoice),
// and one note in its printable form with its finalization.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs } from "../../components/list";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatDateShort } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { displayNumber, filterNotes, type NirDocument, type NirTab } from "./nir";
import { NirDialog } from "./NirDialog";
import { NirDetailView } from "./NirDetail";

export function NirPage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="nir" title={t("stock.nir.title")} notice={t("stock.transfer.noCompany")}>
      {(companyId) => <NirScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function NirScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<NirDocument[]>({ queryKey: ["nir", companyId], queryFn: () => api.nir.list(companyId) });
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: keys.companies,
    queryFn: () => api.companies.list(),
  });
  // The first company stands in when the active one is not listed.
  const companyName = (companies.data?.find((c) => c.id === companyId) ?? companies.data?.[0])?.legalName;
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const [tab, setTab] = useState<NirTab>("all");
  const [search, setSearch] = useState("");
  const all = list.data ?? [];
  const rows = filterNotes(all, tab, search);
  if (shown) return <NirDetailView companyId={companyId} nirId={shown} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="nir">
      <PageHead
        title={t("stock.nir.title")}
        line={[t("stock.nir.line"), companyName].filter(Boolean).join(" · ")}
        actions={
          can("create_nir") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.nir.new")}
            </button>
          ) : null
        }
      />
      {list.isPending ? <p className="muted">{t("stock.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("stock.nir.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {all.length > 0 ? (
        <Tabs<NirTab>
          tabs={[
            ["all", t("stock.nir.tabAll"), all.length],
            ["draft", t("stock.nir.tabDraft"), filterNotes(all, "draft", "").length],
            ["finalized", t("stock.nir.tabPosted"), filterNotes(all, "finalized", "").length],
          ]}
          value={tab}
          onChange={setTab}
        >
          <input
            className="search"
            type="search"
            name="search"
            placeholder={t("stock.nir.search")}
            aria-label={t("stock.nir.search")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </Tabs>
      ) : null}
      {list.isSuccess && all.length === 0 ? (
        <div className="empty">
          <b>{t("stock.nir.emptyTitle")}</b>
          <p className="muted">{t("stock.nir.emptyLine")}</p>
        </div>
      ) : null}
      {all.length > 0 && rows.length === 0 ? <p className="muted">{t("stock.nir.noneFiltered")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="nir-table">
          <thead>
            <tr>
              <th>{t("stock.nir.colNumber")}</th>
              <th>{t("stock.nir.colDate")}</th>
              <th>{t("stock.nir.colSupplier")}</th>
              <th>{t("stock.nir.colValue")}</th>
              <th>{t("stock.nir.colStatus")}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((d) => (
              <tr key={d.id} className="clickable" data-nir={displayNumber(d)} onClick={() => setShown(d.id)}>
                <td>{displayNumber(d)}</td>
                <td>{formatDateShort(d.nirDate)}</td>
                <td>{d.supplierName ?? "—"}</td>
                <td>{d.retailMode ? <Chip tone="warn">{t("stock.nir.retail")}</Chip> : null}</td>
                <td>
                  <Chip tone={d.status === "finalized" ? "accent" : undefined}>
                    {t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}
                  </Chip>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {creating ? (
        <NirDialog
          companyId={companyId}
          onClose={() => setCreating(false)}
          onSaved={(id) => {
            setCreating(false);
            setShown(id);
          }}
        />
      ) : null}
    </div>
  );
}
