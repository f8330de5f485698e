// Delivery notes: the list, a new draft, and one note with its issue from stock and its
// link to the invoice issued on its basis.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import "../../components/documents.css";
import { type Aviz, type AvizLine, type AvizTab, avizNumber, filterAvize, useContacts } from "./avize";
import { LinesTable, ListStates, TabsSearch } from "./DocumentFrame";
import { AvizMenu } from "./AvizMenu";
import { AvizPrint } from "./AvizPrint";
import { AvizDialog } from "./AvizDialog";
import { AvizDetail } from "./AvizDetail";

export function AvizePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="avize" title={t("stock.avize.title")} notice={t("stock.avize.noCompany")} banner>
      {(companyId) => <AvizeScreen companyId={companyId} />}
    </CompanyScreen>
  );
}

function StatusChip({ status }: { status: string }) {
  const { t } = useTranslation();
  const known = ["DRAFT", "ISSUED", "INVOICED"].includes(status);
  return (
    <Chip tone={status === "ISSUED" || status === "INVOICED" ? "ok" : "accent"}>
      {known ? t(`stock.avize.status.${status}`) : status}
    </Chip>
  );
}

function AvizeScreen({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const list = useQuery<Aviz[]>({ queryKey: ["avize", companyId], queryFn: () => api.avize.list(companyId) });
  const contacts = useContacts(companyId);
  const company = useQuery<{ legalName: string }>({
    queryKey: keys.company(companyId),
    queryFn: () => api.companies.get(companyId),
  });
  const [creating, setCreating] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const [tab, setTab] = useState<AvizTab>("all");
  const [search, setSearch] = useState("");
  const [menu, setMenu] = useState<{ aviz: Aviz; rect: DOMRect } | null>(null);
  const [printed, setPrinted] = useState<{ aviz: Aviz; lines: AvizLine[] } | null>(null);
  const clientName = (a: Aviz) => (contacts.data ?? []).find((c) => c.id === a.contactId)?.legalName ?? a.contactId;
  const all = list.data ?? [];
  const rows = filterAvize(all, tab, search, clientName);
  if (shown) return <AvizDetail companyId={companyId} avizId={shown} onBack={() => setShown(null)} />;
  return (
    <div className="page" data-testid="avize">
      <PageHead
        title={t("stock.avize.title")}
        line={[t("stock.avize.line"), company.data?.legalName].filter(Boolean).join(" · ")}
        actions={
          can("create_aviz") ? (
            <button className="btn primary" onClick={() => setCreating(true)}>
              {t("stock.avize.new")}
            </button>
          ) : null
        }
      />
      <ListStates
        query={list}
        total={all.length}
        loading={t("stock.avize.loading")}
        errorLabel={t("stock.avize.queryLabel")}
        emptyTitle={t("stock.avize.empty")}
        emptyLine={t("stock.avize.emptyLine")}
      />
      <TabsSearch<AvizTab>
        tabs={[
          ["all", t("stock.avize.tabAll"), all.length],
          ["draft", t("stock.avize.tabDraft"), filterAvize(all, "draft", "", clientName).length],
          ["invoiced", t("stock.avize.tabInvoiced"), filterAvize(all, "invoiced", "", clientName).length],
        ]}
        tab={tab}
        onTab={setTab}
        search={search}
        onSearch={setSearch}
        placeholder={t("stock.avize.search")}
        total={all.length}
        shown={rows.length}
      />
      {rows.length > 0 ? (
        <LinesTable<Aviz>
          testId="avize-table"
          rows={rows}
          rowProps={(a) => ({ className: "clickable", "data-aviz": avizNumber(a), onClick: () => setShown(a.id) })}
          columns={[
            { head: t("stock.avize.colNumber"), cell: (a) => avizNumber(a) },
            { head: t("stock.avize.colDate"), cell: (a) => formatDateList(a.avizDate) },
            { head: t("stock.avize.customer"), cell: (a) => clientName(a) },
            {
              head: t("stock.avize.colTotal"),
              num: true,
              cell: (a) => `${formatMoneyText(a.totalAmount)}${a.currency !== "RON" ? ` ${a.currency}` : ""}`,
            },
            { head: t("stock.avize.colStatus"), cell: (a) => <StatusChip status={a.status} /> },
            {
              head: null,
              ownClick: true,
              cell: (a) => (
                <button
                  className="btn small"
                  aria-label={t("stock.avize.actions")}
                  title={t("stock.avize.actions")}
                  onClick={(e) => setMenu({ aviz: a, rect: e.currentTarget.getBoundingClientRect() })}
                >
                  ⋯
                </button>
              ),
            },
          ]}
        />
      ) : null}
      {menu ? (
        <AvizMenu
          companyId={companyId}
          aviz={menu.aviz}
          rect={menu.rect}
          onClose={() => setMenu(null)}
          onPrint={setPrinted}
        />
      ) : null}
      {printed ? (
        <AvizPrint
          data={printed}
          companyName={company.data?.legalName ?? ""}
          clientName={clientName(printed.aviz)}
          onClose={() => setPrinted(null)}
        />
      ) : null}
      {creating ? <AvizDialog companyId={companyId} onClose={() => setCreating(false)} /> : null}
    </div>
  );
}
