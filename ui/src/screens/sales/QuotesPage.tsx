// Quotes (offers and estimates) and customer orders: twin screens with a list, a row menu
// that moves a document along its status workflow, converts an accepted one into a draft
// invoice or deletes it, and a form dialog with the line editor.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { useCan } from "../../components/useCan";
import { Tabs, useDebounced } from "../../components/list";
import { CompanyScreen } from "../../components/register";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatAmount, formatDateList } from "../../lib/format";
import { PAGE_SIZE, pageCount, pageSlice, pageWindow } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { useCompanyName, useContactNames } from "../../lib/names";
import { type Doc, docKey, shownNumber, TONES, type Twin } from "./rules";
import { DocDialog } from "./DocDialog";
import { RowMenu } from "./RowMenu";
import "../../components/documents.css";
import "./quotes.css";

export function QuotesPage() {
  return <TwinPage twin="quotes" />;
}

export function OrdersPage() {
  return <TwinPage twin="orders" />;
}

function TwinPage({ twin }: { twin: Twin }) {
  const { t } = useTranslation();
  return (
    <CompanyScreen testId={twin} title={t(`${twin}.title`)} notice={t(`${twin}.noCompany`)} banner>
      {(companyId) => <TwinList key={twin} twin={twin} companyId={companyId} />}
    </CompanyScreen>
  );
}

type Tab = "all" | "active" | "invoiced";

function TwinList({ twin, companyId }: { twin: Twin; companyId: string }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const isQuote = twin === "quotes";
  const ops = isQuote ? api.quotes : api.orders;
  const can = useCan();
  const may = (verb: string) => can(`${verb}_${isQuote ? "quote" : "order"}`);
  const mayStatus = can(`set_${isQuote ? "quote" : "order"}_status`);
  const [tab, setTab] = useState<Tab>("all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250).toLowerCase();
  const [editing, setEditing] = useState<Doc | "new" | null>(null);
  const [menu, setMenu] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [page, setPage] = useState(1);
  const list = useQuery<Doc[]>({ queryKey: docKey(twin, companyId), queryFn: () => ops.list(companyId) });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const all = list.data ?? [];
  const isActive = (d: Doc) => !["invoiced", "cancelled", "expired"].includes(d.status);
  const rows = all
    .filter((d) => (tab === "all" ? true : tab === "active" ? isActive(d) : d.status === "invoiced"))
    .filter((d) => !query || `${d.fullNumber ?? ""} ${d.notes ?? ""}`.toLowerCase().includes(query));
  // A long list is drawn one page at a time; tabs and search still see every document.
  const pages = pageCount(rows.length);
  const current = Math.min(page, pages);
  const shown = pageSlice(rows, current);
  const invalidate = () => qc.invalidateQueries({ queryKey: [twin, companyId] });

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    window.addEventListener("scroll", close, true);
    return () => window.removeEventListener("scroll", close, true);
  }, [menu]);

  const setStatus = async (d: Doc, status: string) => {
    setMenu(null);
    try {
      await ops.setStatus(d.id, companyId, status);
      toast.success(t(`${twin}.statusUpdated`));
      await invalidate();
    } catch (err) {
      toast.error(`${t(`${twin}.statusFailed`)} ${errorText(err)}`);
    }
  };
  const convert = async (d: Doc) => {
    setMenu(null);
    try {
      const invoice = (await ops.convertToInvoice(companyId, d.id)) as { id: string };
      toast.success(t(`${twin}.converted`));
      await invalidate();
      await qc.invalidateQueries({ queryKey: ["invoices"] });
      await navigate({ to: "/invoices/$id", params: { id: invoice.id } });
    } catch (err) {
      toast.error(`${t(`${twin}.convertFailed`)} ${errorText(err)}`);
    }
  };
  const remove = async (d: Doc) => {
    setMenu(null);
    setConfirming(null);
    try {
      await ops.delete(d.id, companyId);
      toast.success(t(`${twin}.deleted`));
      await invalidate();
    } catch (err) {
      toast.error(`${t(`${twin}.deleteFailed`)} ${errorText(err)}`);
    }
  };

  const tabs: [Tab, string, number][] = [
    ["all", t(`${twin}.tabAll`), all.length],
    ["active", t(`${twin}.tabActive`), all.filter(isActive).length],
    ["invoiced", t(`${twin}.tabInvoiced`), all.filter((d) => d.status === "invoiced").length],
  ];
  const money = (d: Doc) => `${formatAmount(d.totalAmount)}${d.currency !== "RON" ? ` ${d.currency}` : ""}`;
  const deletable = (s: string) => s === "draft" || s === "cancelled" || (isQuote && s === "expired");

  return (
    <div className="page" data-testid={twin}>
      <PageHead
        title={t(`${twin}.title`)}
        line={[`${all.length} ${t(`${twin}.title`).toLowerCase()}`, companyName].filter(Boolean).join(" · ")}
        actions={
          may("create") ? (
            <button className="btn primary" onClick={() => setEditing("new")}>
              {t(`${twin}.new`)}
            </button>
          ) : null
        }
      />
      <div className="banner">{t(`${twin}.banner`)}</div>
      <div className="toolbar">
        <Tabs
          tabs={tabs}
          value={tab}
          onChange={(v) => {
            setTab(v);
            setPage(1);
          }}
        />
        <input
          className="search-input"
          placeholder={t(`${twin}.search`)}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setPage(1);
          }}
        />
      </div>
      {list.isPending ? <p className="muted">{t(`${twin}.loading`)}</p> : null}
      {list.isError ? (
        <QueryErrorBanner error={list.error} label={t(`${twin}.queryLabel`)} onRetry={() => void list.refetch()} />
      ) : null}
      {list.isSuccess && all.length === 0 ? (
        <div className="empty">
          <p>{t(`${twin}.empty`)}</p>
          <p className="muted">{t(`${twin}.emptyHint`)}</p>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t(`${twin}.colNumber`)}</th>
              <th>{t(`${twin}.colDate`)}</th>
              <th>{t(`${twin}.colClient`)}</th>
              {isQuote ? <th>{t("quotes.colKind")}</th> : null}
              <th>{t(`${twin}.colSecondDate`)}</th>
              <th className="num">{t(`${twin}.colTotal`)}</th>
              <th>{t(`${twin}.colStatus`)}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((d) => (
              <tr key={d.id} data-doc={shownNumber(twin, d)}>
                <td className="mono">{shownNumber(twin, d)}</td>
                <td>{formatDateList(isQuote ? d.issueDate : d.orderDate) || "—"}</td>
                <td>{d.contactId ? (names.get(d.contactId) ?? "—") : "—"}</td>
                {isQuote ? (
                  <td>
                    <Chip tone="accent">{t(`quotes.kind.${d.kind ?? "quote"}`)}</Chip>
                  </td>
                ) : null}
                <td>{formatDateList(isQuote ? d.validUntil : d.expectedDelivery) || "—"}</td>
                <td className="num">{money(d)}</td>
                <td>
                  <Chip tone={TONES[d.status] ?? "muted"}>
                    {t(`${twin}.status.${d.status}`, { defaultValue: d.status })}
                  </Chip>
                </td>
                <td className="menu-cell">
                  {!may("update") &&
                  !mayStatus &&
                  !may("delete") &&
                  !can(`convert_${isQuote ? "quote" : "order"}_to_invoice`) ? null : (
                    <RowMenu
                      open={menu === d.id}
                      onToggle={() => setMenu(menu === d.id ? null : d.id)}
                      onClose={() => setMenu(null)}
                      label={t(`${twin}.actions`)}
                    >
                      {d.status === "draft" && may("update") ? (
                        <button role="menuitem" onClick={() => (setMenu(null), setEditing(d))}>
                          {t(`${twin}.menu.edit`)}
                        </button>
                      ) : null}
                      {d.status === "draft" && mayStatus ? (
                        <button role="menuitem" onClick={() => void setStatus(d, "sent")}>
                          {t(`${twin}.menu.sent`)}
                        </button>
                      ) : null}
                      {(d.status === "draft" || d.status === "sent") && mayStatus ? (
                        <button role="menuitem" onClick={() => void setStatus(d, "accepted")}>
                          {t(`${twin}.menu.accepted`)}
                        </button>
                      ) : null}
                      {d.status === "accepted" && can(`convert_${isQuote ? "quote" : "order"}_to_invoice`) ? (
                        <button role="menuitem" onClick={() => void convert(d)}>
                          {t(`${twin}.menu.convert`)}
                        </button>
                      ) : null}
                      {isQuote && d.status === "sent" && mayStatus ? (
                        <button role="menuitem" onClick={() => void setStatus(d, "expired")}>
                          {t("quotes.menu.expired")}
                        </button>
                      ) : null}
                      {["draft", "sent", "accepted"].includes(d.status) && mayStatus ? (
                        <button role="menuitem" onClick={() => void setStatus(d, "cancelled")}>
                          {t(`${twin}.menu.cancel`)}
                        </button>
                      ) : null}
                      {deletable(d.status) && may("delete") ? (
                        confirming === d.id ? (
                          <button role="menuitem" className="danger" onClick={() => void remove(d)}>
                            {t(`${twin}.menu.confirmDelete`)}
                          </button>
                        ) : (
                          <button role="menuitem" className="danger" onClick={() => setConfirming(d.id)}>
                            {t(`${twin}.menu.delete`)}
                          </button>
                        )
                      ) : null}
                    </RowMenu>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {rows.length > PAGE_SIZE ? (
        <div className="pager" data-testid="pager">
          <span className="muted">
            {(current - 1) * PAGE_SIZE + 1}–{Math.min(current * PAGE_SIZE, rows.length)} / {rows.length}
          </span>
          {pageWindow(current, pages).map((n) => (
            <button key={n} className={n === current ? "btn small primary" : "btn small"} onClick={() => setPage(n)}>
              {n}
            </button>
          ))}
        </div>
      ) : null}
      {editing ? (
        <DocDialog
          twin={twin}
          companyId={companyId}
          doc={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={invalidate}
        />
      ) : null}
    </div>
  );
}
