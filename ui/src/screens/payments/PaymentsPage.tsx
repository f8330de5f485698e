// Payments tracking: the collection state of every issued invoice of the active company,
// with totals, status tabs including the overdue invoices, and a dialog that records
// customer payments, in foreign currency too.
import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs, useDebounced } from "../../components/list";
import { useCan } from "../../components/useCan";
import { PageHead, QueryErrorBanner } from "../../components/ui";
import { compare, ZERO, type Dec } from "../../lib/decimal";
import { localToday } from "../../lib/format";
import { formatPerCurrency, sumPerCurrency } from "../../lib/perCurrency";
import { useAppState } from "../../state/appState";
import { useCompanyName, useContactNames } from "../../lib/names";
import { owedOf } from "../../lib/invoiceTotals";
import type { Invoice, InvoicePage } from "../../lib/types";
import { dec, isOverdue, remainingOf, type PaymentSummary, type Row } from "./rules";
import "../../components/documents.css";
import { PaymentDialog } from "./PaymentDialog";
import { PaymentsTable } from "./PaymentsTable";

type Tab = "all" | "unpaid" | "partial" | "paid" | "overdue";
const SHOWN_MAX = 1000;
const LIST_PAGE = { offset: 0, limit: SHOWN_MAX + 1 };

export function PaymentsPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  if (!companyId) {
    return (
      <div className="page" data-testid="payments">
        <PageHead title={t("payments.title")} />
        <p className="muted">{t("payments.noCompany")}</p>
      </div>
    );
  }
  return <Tracking key={companyId} companyId={companyId} />;
}

function Tracking({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const can = useCan();
  const [tab, setTab] = useState<Tab>("all");
  const [text, setText] = useState("");
  const query = useDebounced(text, 250);
  const [dialog, setDialog] = useState<{ invoice: Invoice | null } | null>(null);
  const all = useQuery<InvoicePage>({
    queryKey: ["invoices", "list", companyId, "payments"],
    queryFn: () => api.invoices.list({ companyId, page: LIST_PAGE }),
  });
  const searched = useQuery<InvoicePage>({
    queryKey: ["invoices", "list", companyId, "payments", query],
    queryFn: () => api.invoices.list({ companyId, query, page: LIST_PAGE }),
    enabled: !!query,
    placeholderData: keepPreviousData,
  });
  const summaries = useQuery<PaymentSummary[]>({
    queryKey: ["payment_summaries", companyId],
    queryFn: () => api.payments.listSummaries(companyId),
  });
  const names = useContactNames(companyId);
  const companyName = useCompanyName(companyId);
  const today = localToday();

  const byId = new Map((summaries.data ?? []).map((s) => [s.invoiceId ?? "", s]));
  const rowOf = (invoice: Invoice): Row => {
    const summary = byId.get(invoice.id);
    const status = summary?.paymentStatus ?? "UNPAID";
    return {
      invoice,
      summary,
      status,
      paid: dec(summary?.paidAmount ?? "0"),
      remaining: remainingOf(owedOf(invoice), summary?.paidAmount),
      overdue: isOverdue(invoice.dueDate, status, today),
    };
  };
  const full = (all.data?.items ?? []).map(rowOf);
  const source = query ? (searched.data?.items ?? []).map(rowOf) : full;
  const inTab = (r: Row) =>
    tab === "all"
      ? true
      : tab === "overdue"
        ? r.overdue
        : r.status === { unpaid: "UNPAID", partial: "PARTIAL", paid: "PAID" }[tab];
  const rows = source.filter(inTab);
  const shown = rows.slice(0, SHOWN_MAX);

  const count = (f: (r: Row) => boolean) => full.filter(f).length;
  // Drafts are not owed yet; each currency is summed on its own.
  const owed = full.filter((r) => r.invoice.status !== "DRAFT");
  const open = owed.filter((r) => r.status !== "PAID");
  const overdue = owed.filter((r) => r.overdue);
  const byCurrency = (list: Row[], f: (r: Row) => Dec) => sumPerCurrency(list, (r) => r.invoice.currency, f);
  const openSums = byCurrency(open, (r) => r.remaining);
  const overdueSums = byCurrency(overdue, (r) => r.remaining);
  const collectedSums = byCurrency(owed, (r) => r.paid);
  const tabs: [Tab, string, number][] = [
    ["all", t("payments.tabAll"), full.length],
    ["unpaid", t("payments.tabUnpaid"), count((r) => r.status === "UNPAID")],
    ["partial", t("payments.tabPartial"), count((r) => r.status === "PARTIAL")],
    ["paid", t("payments.tabPaid"), count((r) => r.status === "PAID")],
    ["overdue", t("payments.tabOverdue"), overdue.length],
  ];
  const listTotal = all.data?.total ?? 0;
  const searchedCut = !!query && (searched.data?.items.length ?? 0) > SHOWN_MAX;

  return (
    <div className="page" data-testid="payments">
      <PageHead
        title={t("payments.title")}
        line={[t("payments.line"), companyName].filter(Boolean).join(" · ")}
        actions={
          <button className="btn primary" hidden={!can("add_payment")} onClick={() => setDialog({ invoice: null })}>
            {t("payments.add")}
          </button>
        }
      />
      <div className="cards" data-testid="payment-figures">
        <section className="card" data-figure="open">
          <div className="muted small">{t("payments.figureOpen")}</div>
          <b>{formatPerCurrency(openSums)}</b>
          <div className="muted small">{t("payments.figureOpenLine", { count: open.length })}</div>
        </section>
        <section className="card" data-figure="overdue">
          <div className="muted small">{t("payments.figureOverdue")}</div>
          <b className={overdueSums.some((x) => compare(x.amount, ZERO) > 0) ? "danger" : undefined}>
            {formatPerCurrency(overdueSums)}
          </b>
          <div className="muted small">{t("payments.figureOverdueLine", { count: overdue.length })}</div>
        </section>
        <section className="card" data-figure="collected">
          <div className="muted small">{t("payments.figureCollected")}</div>
          <b>{formatPerCurrency(collectedSums)}</b>
          <div className="muted small">
            {t("payments.figureCollectedLine", { count: count((r) => r.status === "PAID") })}
          </div>
        </section>
      </div>
      <div className="toolbar">
        <Tabs tabs={tabs} value={tab} onChange={setTab} />
        <input
          className="search-input"
          placeholder={t("payments.search")}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </div>
      {all.isPending || summaries.isPending ? <p className="muted">{t("payments.loading")}</p> : null}
      {all.isError ? (
        <QueryErrorBanner error={all.error} label={t("payments.labelInvoices")} onRetry={() => void all.refetch()} />
      ) : null}
      {searched.isError ? (
        <QueryErrorBanner
          error={searched.error}
          label={t("payments.labelInvoices")}
          onRetry={() => void searched.refetch()}
        />
      ) : null}
      {summaries.isError ? (
        <QueryErrorBanner
          error={summaries.error}
          label={t("payments.labelPayments")}
          onRetry={() => void summaries.refetch()}
        />
      ) : null}
      {searchedCut ? (
        <p className="muted small">{t("payments.searchCut", { shown: SHOWN_MAX, total: searched.data?.total ?? 0 })}</p>
      ) : null}
      {all.isSuccess && rows.length === 0 ? (
        <p className="muted">{full.length === 0 ? t("payments.empty") : t("payments.emptyFiltered")}</p>
      ) : null}
      {rows.length > 0 ? (
        <PaymentsTable rows={shown} names={names} onOpen={(inv) => setDialog({ invoice: inv })} />
      ) : null}
      <div className="list-foot muted" data-testid="payments-foot">
        <span>
          {t("payments.footTotal")} {t("payments.footInvoices", { count: full.length })} · {t("payments.footUnpaid")}{" "}
          {count((r) => r.status === "UNPAID")} ·{" "}
          <span className="danger">
            {t("payments.footOverdue")} {overdue.length}
          </span>
        </span>
        {listTotal > SHOWN_MAX ? <span>{t("payments.footCut", { shown: SHOWN_MAX, total: listTotal })}</span> : null}
      </div>
      {dialog ? (
        <PaymentDialog
          companyId={companyId}
          initial={dialog.invoice}
          rowOf={rowOf}
          clientOf={(inv) => names.get(inv.contactId) ?? "—"}
          onClose={() => setDialog(null)}
        />
      ) : null}
    </div>
  );
}
