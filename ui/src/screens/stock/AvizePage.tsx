// Delivery notes: the list, a new draft, and one note with its issue from stock and its
// link to the invoice issued on its basis.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs } from "../../components/list";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { useCan } from "../../components/useCan";
import { formatMoneyText } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import "../invoices/invoices.css";
import { type Aviz, type AvizLine, type AvizTab, avizNumber, filterAvize, useContacts } from "./avize";
import { AvizMenu } from "./AvizMenu";
import { AvizPrint } from "./AvizPrint";
import { AvizDialog } from "./AvizDialog";
import { AvizDetail } from "./AvizDetail";

export function AvizePage() {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId="avize" title={t("stock.avize.title")} notice={t("stock.transfer.noCompany")}>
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
      {list.isPending ? <p className="muted">{t("stock.avize.loading")}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t("stock.avize.queryLabel")} onRetry={() => void list.refetch()} />
      ) : null}
      {all.length > 0 ? (
        <Tabs<AvizTab>
          tabs={[
            ["all", t("stock.avize.tabAll"), all.length],
            ["draft", t("stock.avize.tabDraft"), filterAvize(all, "draft", "", clientName).length],
            ["invoiced", t("stock.avize.tabInvoiced"), filterAvize(all, "invoiced", "", clientName).length],
          ]}
          value={tab}
          onChange={setTab}
        >
          <input
            className="search"
            type="search"
            name="search"
            placeholder={t("stock.avize.search")}
            aria-label={t("stock.avize.search")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </Tabs>
      ) : null}
      {list.isSuccess && all.length === 0 ? (
        <div className="empty">
          <b>{t("stock.avize.empty")}</b>
          <p className="muted">{t("stock.avize.emptyLine")}</p>
        </div>
      ) : null}
      {all.length > 0 && rows.length === 0 ? <p className="muted">{t("stock.nir.noneFiltered")}</p> : null}
      {rows.length > 0 ? (
        <table className="table" data-testid="avize-table">
          <thead>
            <tr>
              <th>{t("stock.avize.colNumber")}</th>
              <th>{t("stock.avize.colDate")}</th>
              <th>{t("stock.avize.customer")}</th>
              <th className="num">{t("stock.avize.colTotal")}</th>
              <th>{t("stock.avize.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((a) => (
              <tr key={a.id} className="clickable" data-aviz={avizNumber(a)} onClick={() => setShown(a.id)}>
                <td>{avizNumber(a)}</td>
                <td>{formatDateList(a.avizDate)}</td>
                <td>{clientName(a)}</td>
                <td className="num">
                  {formatMoneyText(a.totalAmount)}
                  {a.currency !== "RON" ? ` ${a.currency}` : ""}
                </td>
                <td>
                  <StatusChip status={a.status} />
                </td>
                <td onClick={(e) => e.stopPropagation()}>
                  <button
                    className="btn small"
                    aria-label={t("stock.avize.actions")}
                    title={t("stock.avize.actions")}
                    onClick={(e) => setMenu({ aviz: a, rect: e.currentTarget.getBoundingClientRect() })}
                  >
                    ⋯
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {menu ? (
        <AvizMenu
          companyId={companyId}
          aviz={menu.aviz}
          rect={menu.rect}
          onClose={() => setMenu(null)}
          onOpen={setShown}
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
