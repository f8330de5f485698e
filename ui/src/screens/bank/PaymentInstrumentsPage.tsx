// Cheques and promissory notes of the active company, received from customers or issued to
// suppliers, and the operations that move each through its life; the back end books each
// operation as a ledger note.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Chip, PageHead, QueryErrorBanner } from "../../components/ui";
import { formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { inTab, matchesSearch, rowActions, type EventType, type PaymentInstrument, type Tab } from "./instruments";
import { useCan } from "../../components/useCan";
import { formatStoredDecimal } from "../../lib/numbers";
import { DiscountDialog } from "./DiscountDialog";
import { EventDialog } from "./EventDialog";
import { InstrumentDialog } from "./InstrumentDialog";

const TABS: Tab[] = ["all", "received", "issued", "active", "settled"];
const CHIP: Record<string, "ok" | "danger" | "muted"> = {
  discounted: "ok",
  collected: "ok",
  paid: "ok",
  dishonored: "danger",
};

type OpDialog = { type: EventType; item: PaymentInstrument } | { type: "discount"; item: PaymentInstrument };

export function PaymentInstrumentsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="payment-instruments">
        <p className="muted">{t("bank.pi.noCompany")}</p>
      </div>
    );
  }
  return <Instruments key={companyId} companyId={companyId} />;
}

function Instruments({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const key = ["paymentInstruments", companyId];
  const [tab, setTab] = useState<Tab>("all");
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<PaymentInstrument | "new" | null>(null);
  const [op, setOp] = useState<OpDialog | null>(null);
  const [confirmDelete, setConfirmDelete] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const list = useQuery<PaymentInstrument[]>({
    queryKey: key,
    queryFn: () => api.paymentInstruments.list(companyId) as Promise<PaymentInstrument[]>,
  });
  const companies = useQuery<{ id: string; legalName: string }[]>({
    queryKey: ["companies"],
    queryFn: () => api.companies.list() as Promise<{ id: string; legalName: string }[]>,
  });
  const legalName = companies.data?.find((c) => c.id === companyId)?.legalName ?? "";
  const all = list.data ?? [];
  const kindLabel = (k: string) => t(`bank.pi.kind.${k}`, { defaultValue: k });
  const rows = all.filter((p) => inTab(p, tab) && matchesSearch(p, search, kindLabel(p.kind)));
  const changed = () => qc.invalidateQueries({ queryKey: key });

  async function remove(id: string) {
    setDeleting(true);
    try {
      await api.paymentInstruments.delete(id, companyId);
      toast.success(t("bank.pi.deleted"));
      setConfirmDelete(null);
      await changed();
    } catch (e) {
      toast.fail(e, t("bank.pi.deleteError"));
    } finally {
      setDeleting(false);
    }
  }

  return (
    <div className="page" data-testid="payment-instruments">
      <PageHead
        title={t("bank.pi.title")}
        line={`${all.length} ${t("bank.pi.tab.all").toLowerCase()}${legalName ? ` · ${legalName}` : ""}`}
        actions={
          can("create_payment_instrument") ? (
            <button type="button" className="btn primary" onClick={() => setEditing("new")}>
              {t("bank.pi.new")}
            </button>
          ) : null
        }
      />
      <p className="banner info">{t("bank.pi.banner")}</p>
      <div className="row gap" role="tablist">
        {TABS.map((k) => (
          <button
            key={k}
            type="button"
            role="tab"
            aria-selected={tab === k}
            className={`tab${tab === k ? " active" : ""}`}
            onClick={() => setTab(k)}
          >
            {t(`bank.pi.tab.${k}`)} {all.filter((p) => inTab(p, k)).length}
          </button>
        ))}
        <input
          type="search"
          value={search}
          placeholder={t("bank.pi.search")}
          aria-label={t("bank.pi.search")}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {list.isPending ? (
        <p className="muted">{t("shared.common.loading")}</p>
      ) : list.isError ? (
        <QueryErrorBanner error={list.error} label={t("bank.pi.queryLabel")} onRetry={() => void list.refetch()} />
      ) : rows.length === 0 ? (
        <div className="empty">
          <p>{t("bank.pi.empty")}</p>
          <p className="muted">{t("bank.pi.emptyHint")}</p>
        </div>
      ) : (
        <table className="table" data-testid="instruments-table">
          <thead>
            <tr>
              <th>{t("bank.pi.col.kind")}</th>
              <th>{t("bank.pi.col.direction")}</th>
              <th>{t("bank.pi.col.number")}</th>
              <th>{t("bank.pi.col.partner")}</th>
              <th className="num">{t("bank.pi.col.amount")}</th>
              <th>{t("bank.pi.col.issueDate")}</th>
              <th>{t("bank.pi.col.scadenta")}</th>
              <th>{t("bank.pi.col.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((p) => (
              <tr key={p.id} data-instrument={p.number ?? p.id}>
                <td>
                  <strong>{kindLabel(p.kind)}</strong>
                </td>
                <td>{t(`bank.pi.direction.${p.direction}`, { defaultValue: p.direction })}</td>
                <td>{p.number || "—"}</td>
                <td>{p.partnerCui || "—"}</td>
                <td className="num">
                  {formatStoredDecimal(p.amount)} {p.currency}
                </td>
                <td>{formatDateList(p.issueDate)}</td>
                <td>{formatDateList(p.scadenta)}</td>
                <td>
                  <Chip tone={CHIP[p.status] ?? "muted"}>
                    {t(`bank.pi.status.${p.status}`, { defaultValue: p.status })}
                  </Chip>
                </td>
                <td className="row gap">
                  {confirmDelete === p.id ? (
                    <>
                      <button
                        type="button"
                        className="btn danger"
                        disabled={deleting}
                        onClick={() => void remove(p.id)}
                      >
                        {t("bank.pi.confirmDelete")}
                      </button>
                      <button type="button" className="btn" onClick={() => setConfirmDelete(null)}>
                        ✕
                      </button>
                    </>
                  ) : (
                    <>
                      {rowActions(p)
                        .filter((a) => can(a === "edit" ? "update_payment_instrument" : `${a}_payment_instrument`))
                        .map((a) => (
                          <button
                            key={a}
                            type="button"
                            className="btn"
                            onClick={() =>
                              a === "edit"
                                ? setEditing(p)
                                : setOp(a === "discount" ? { type: a, item: p } : { type: a, item: p })
                            }
                          >
                            {t(`bank.pi.action.${a}`)}
                          </button>
                        ))}
                      {can("delete_payment_instrument") ? (
                        <button type="button" className="btn" onClick={() => setConfirmDelete(p.id)}>
                          {t("bank.pi.action.delete")}
                        </button>
                      ) : null}
                    </>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing ? (
        <InstrumentDialog
          companyId={companyId}
          item={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={changed}
        />
      ) : null}
      {op && op.type === "discount" ? (
        <DiscountDialog companyId={companyId} item={op.item} onClose={() => setOp(null)} onDone={changed} />
      ) : op ? (
        <EventDialog companyId={companyId} type={op.type} item={op.item} onClose={() => setOp(null)} onDone={changed} />
      ) : null}
    </div>
  );
}
