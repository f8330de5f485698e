// Goods-received notes: the list, a new note (optionally filled from a received invoice),
// and one note in its printable form with its finalization.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatDateShort } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { displayNumber, filterNotes, type NirDocument, type NirTab } from "./nir";
import { LinesTable, ListStates, TabsSearch } from "./DocumentFrame";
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
      <ListStates
        query={list}
        total={all.length}
        loading={t("stock.loading")}
        errorLabel={t("stock.nir.queryLabel")}
        emptyTitle={t("stock.nir.emptyTitle")}
        emptyLine={t("stock.nir.emptyLine")}
      />
      <TabsSearch<NirTab>
        tabs={[
          ["all", t("stock.nir.tabAll"), all.length],
          ["draft", t("stock.nir.tabDraft"), filterNotes(all, "draft", "").length],
          ["finalized", t("stock.nir.tabPosted"), filterNotes(all, "finalized", "").length],
        ]}
        tab={tab}
        onTab={setTab}
        search={search}
        onSearch={setSearch}
        placeholder={t("stock.nir.search")}
        total={all.length}
        shown={rows.length}
      />
      {rows.length > 0 ? (
        <LinesTable<NirDocument>
          testId="nir-table"
          rows={rows}
          rowProps={(d) => ({ className: "clickable", "data-nir": displayNumber(d), onClick: () => setShown(d.id) })}
          columns={[
            { head: t("stock.nir.colNumber"), cell: (d) => displayNumber(d) },
            { head: t("stock.nir.colDate"), cell: (d) => formatDateShort(d.nirDate) },
            { head: t("stock.nir.colSupplier"), cell: (d) => d.supplierName ?? "—" },
            {
              head: t("stock.nir.colValue"),
              cell: (d) => (d.retailMode ? <Chip tone="warn">{t("stock.nir.retail")}</Chip> : null),
            },
            {
              head: t("stock.nir.colStatus"),
              cell: (d) => (
                <Chip tone={d.status === "finalized" ? "accent" : undefined}>
                  {t(d.status === "finalized" ? "stock.nir.finalized" : "stock.nir.draft")}
                </Chip>
              ),
            },
          ]}
        />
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
