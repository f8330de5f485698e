// Payments tracking: the collection state of every issued invoice of the active company,
// with totals, status tabs including the overdue invoices, and a dialog that records
// customer payments, in foreign currency too.
import { useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Tabs, useDebounced } from "../../components/list";
import { useCan } from "../../components/useCan";
import { DateInput } from "../../components/DateInput";
import { Chip, Modal, PageHead, QueryErrorBanner } from "../../components/ui";
import { compare, formatDec, formatMoneyText, ZERO, type Dec } from "../../lib/decimal";
import { formatDateList, localToday } from "../../lib/format";
import { formatPerCurrency, sumPerCurrency } from "../../lib/perCurrency";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { useCompanyName, useContactNames } from "../invoices/InvoicesPage";
import { initialsOf, type Invoice, type InvoicePage } from "../invoices/rules";
import { invalidatePayments } from "./InvoicePaymentsCard";
import {
  dec,
  exchangeDifference,
  isOverdue,
  leftAfter,
  METHODS,
  optionalText,
  proposedAmount,
  rateArg,
  rateText,
  remainingOf,
  ronEquivalent,
  settles,
  exceedsRemaining,
  trackingChip,
  utcToday,
  type PaymentSummary,
} from "./rules";
import "../invoices/invoices.css";
import { NumberInput } from "../../components/NumberInput";
import { confirmDialog } from "../../lib/dialog";

type Tab = "all" | "unpaid" | "partial" | "paid" | "overdue";
const SHOWN_MAX = 1000;
const LIST_PAGE = { offset: 0, limit: SHOWN_MAX + 1 };

interface Row {
  invoice: Invoice;
  summary: PaymentSummary | undefined;
  status: string;
  paid: Dec;
  remaining: Dec;
  overdue: boolean;
}

function withCurrency(amount: Dec | string, currency: string): string {
  const text = typeof amount === "string" ? formatMoneyText(amount) : formatDec(amount);
  return currency && currency !== "RON" ? `${text} ${currency}` : text;
}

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
      remaining: remainingOf(invoice.totalAmount, summary?.paidAmount),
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
          <div className="muted small">{t("payments.figureOpenLine", { n: open.length })}</div>
        </section>
        <section className="card" data-figure="overdue">
          <div className="muted small">{t("payments.figureOverdue")}</div>
          <b className={overdueSums.some((x) => compare(x.amount, ZERO) > 0) ? "danger" : undefined}>
            {formatPerCurrency(overdueSums)}
          </b>
          <div className="muted small">{t("payments.figureOverdueLine", { n: overdue.length })}</div>
        </section>
        <section className="card" data-figure="collected">
          <div className="muted small">{t("payments.figureCollected")}</div>
          <b>{formatPerCurrency(collectedSums)}</b>
          <div className="muted small">
            {t("payments.figureCollectedLine", { n: count((r) => r.status === "PAID") })}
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
        <table className="table" data-testid="payments-table">
          <thead>
            <tr>
              <th>{t("payments.colNumber")}</th>
              <th>{t("payments.colClient")}</th>
              <th>{t("payments.colIssued")}</th>
              <th>{t("payments.colDue")}</th>
              <th className="num">{t("payments.colTotal")}</th>
              <th className="num">{t("payments.colPaid")}</th>
              <th className="num">{t("payments.colRest")}</th>
              <th>{t("payments.colStatus")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((r) => {
              const inv = r.invoice;
              const chip = trackingChip(r.status, r.overdue);
              const client = names.get(inv.contactId);
              return (
                <tr key={inv.id} data-invoice={inv.fullNumber}>
                  <td>
                    <Link to="/invoices/$id" params={{ id: inv.id }}>
                      {inv.fullNumber}
                    </Link>
                  </td>
                  <td>
                    {client ? (
                      <>
                        <span className="avatar">{initialsOf(client)}</span> {client}
                      </>
                    ) : (
                      "—"
                    )}
                  </td>
                  <td>{formatDateList(inv.issueDate)}</td>
                  <td>{formatDateList(inv.dueDate)}</td>
                  <td className="num">{withCurrency(inv.totalAmount, inv.currency)}</td>
                  <td className="num">{withCurrency(r.paid, inv.currency)}</td>
                  <td className="num">
                    <b>{withCurrency(r.remaining, inv.currency)}</b>
                  </td>
                  <td>
                    <Chip tone={chip.tone}>{t(`payments.chip.${chip.key}`)}</Chip>
                  </td>
                  <td>
                    <button className="btn small" onClick={() => setDialog({ invoice: inv })}>
                      {r.status === "PAID" || !can("add_payment") ? t("payments.viewPayments") : t("payments.add")}
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ) : null}
      <div className="list-foot muted" data-testid="payments-foot">
        <span>
          {t("payments.footTotal")} {full.length} {t("payments.footInvoices")} · {t("payments.footUnpaid")}{" "}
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

function InvoicePicker({ companyId, onPick }: { companyId: string; onPick: (inv: Invoice) => void }) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const query = useDebounced(text, 250);
  const hits = useQuery<InvoicePage>({
    queryKey: ["invoices", "list", companyId, "picker", query],
    queryFn: () => api.invoices.list({ companyId, query: query || undefined, page: { offset: 0, limit: 30 } }),
    staleTime: 30_000,
    enabled: open,
  });
  const items = hits.data?.items ?? [];
  return (
    <div className="picker">
      <input
        name="invoicePicker"
        placeholder={t("payments.pickerSearch")}
        value={text}
        onFocus={() => setOpen(true)}
        onChange={(e) => {
          setText(e.target.value);
          setOpen(true);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape" && open) {
            e.stopPropagation();
            setOpen(false);
          }
          if (e.key === "Enter" && items[0]) onPick(items[0]);
        }}
      />
      {open ? (
        <div role="listbox" className="picker-list">
          {hits.isFetching ? <div className="muted small">{t("payments.pickerSearching")}</div> : null}
          {!hits.isFetching && items.length === 0 ? (
            <div className="muted small">
              {query ? t("payments.pickerNoneFor", { q: query }) : t("payments.pickerNone")}
            </div>
          ) : null}
          {items.map((inv) => (
            <button key={inv.id} role="option" aria-selected={false} className="pop-item" onClick={() => onPick(inv)}>
              {inv.fullNumber} · {formatDateList(inv.issueDate)} · {formatMoneyText(inv.totalAmount)} {inv.currency}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

function PaymentDialog({
  companyId,
  initial,
  rowOf,
  clientOf,
  onClose,
}: {
  companyId: string;
  initial: Invoice | null;
  rowOf: (inv: Invoice) => Row;
  clientOf: (inv: Invoice) => string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [invoice, setInvoice] = useState<Invoice | null>(initial);
  const row = invoice ? rowOf(invoice) : null;
  const [amount, setAmount] = useState(() => (row ? proposedAmount(row.remaining) : ""));
  const [paidAt, setPaidAt] = useState(utcToday());
  const [method, setMethod] = useState("transfer");
  const [reference, setReference] = useState("");
  const [rate, setRate] = useState("");
  const [fetching, setFetching] = useState(false);
  const [saving, setSaving] = useState(false);
  const picking = initial === null;
  const cur = invoice?.currency || "RON";
  const foreign = cur !== "RON";

  const fetchRate = async () => {
    setFetching(true);
    try {
      const answer = (await api.bnr.fetchRate(cur, paidAt)) as number | { rate: number };
      const value = typeof answer === "number" ? answer : answer?.rate;
      if (!(typeof value === "number" && value > 0)) throw new Error("no rate");
      setRate(String(value));
    } catch {
      toast.error(t("payments.rateFailed"));
    } finally {
      setFetching(false);
    }
  };
  const save = async () => {
    if (!invoice) return;
    if (row && exceedsRemaining(amount, row.remaining)) {
      const yes = await confirmDialog(
        t("payments.overConfirm", {
          amount: formatMoneyText(amount),
          remaining: formatDec(row.remaining),
          currency: cur,
        }),
        t("payments.overTitle"),
      );
      if (!yes) return;
    }
    setSaving(true);
    try {
      await api.payments.add({
        invoiceId: invoice.id,
        companyId,
        amount,
        paidAt,
        method,
        reference: optionalText(reference),
        exchangeRate: foreign ? rateArg(rate) : undefined,
      });
      toast.success(t("payments.added"));
      await invalidatePayments(qc);
      onClose();
    } catch (err) {
      toast.fail(err, t("payments.addFailed"));
    } finally {
      setSaving(false);
    }
  };
  const remove = async (paymentId: string) => {
    try {
      await api.payments.delete(paymentId, companyId);
      toast.success(t("payments.deleted"));
      await invalidatePayments(qc);
    } catch (err) {
      toast.fail(err, t("payments.deleteFailed"));
    }
  };

  const diff = foreign ? exchangeDifference(amount, rate, invoice?.exchangeRate) : null;
  const favourable = diff ? compare(diff, ZERO) >= 0 : false;
  const equivalent = ronEquivalent(amount, rate);
  const full = row ? settles(amount, row.remaining) : null;
  const payments = row?.summary?.payments ?? [];
  return (
    <Modal title={foreign ? t("payments.dialogTitleForeign") : t("payments.dialogTitle")} onClose={onClose}>
      <div data-testid="payment-dialog">
        <p className="muted" data-testid="payment-subtitle">
          {invoice && row
            ? t("payments.dialogSub", {
                number: invoice.fullNumber,
                client: clientOf(invoice),
                amount: formatDec(row.remaining),
                cur,
              }) +
              (foreign && invoice.exchangeRate
                ? t("payments.issuedAtRate", { rate: rateText(invoice.exchangeRate) })
                : "")
            : t("payments.dialogChoose")}
        </p>
        {picking ? (
          invoice ? (
            <div className="row" data-testid="picked-invoice">
              <b>{invoice.fullNumber}</b>
              <span className="muted small">
                {formatDateList(invoice.issueDate)} · {formatMoneyText(invoice.totalAmount)} {invoice.currency}
              </span>
              <button className="icon-btn" aria-label={t("payments.pickerClear")} onClick={() => setInvoice(null)}>
                ×
              </button>
            </div>
          ) : (
            <InvoicePicker
              companyId={companyId}
              onPick={(inv) => {
                setInvoice(inv);
                setAmount(proposedAmount(rowOf(inv).remaining));
              }}
            />
          )
        ) : null}
        {payments.length > 0 ? (
          <>
            <h4>{t("payments.recorded")}</h4>
            <ul className="checks" data-testid="dialog-payments">
              {payments.map((p) => (
                <li key={p.id}>
                  <span>
                    {formatDateList(p.paidAt)} · {t(`payments.methods.${p.method}`, { defaultValue: p.method })}
                    {p.reference ? ` · #${p.reference}` : ""} · {formatMoneyText(p.amount)} {p.currency}
                  </span>
                  <button className="btn small" hidden={!can("delete_payment")} onClick={() => void remove(p.id)}>
                    {t("payments.deletePayment")}
                  </button>
                </li>
              ))}
            </ul>
          </>
        ) : null}
        <div className="form-grid">
          <label className="field">
            {t("payments.amount", { cur })}
            <NumberInput name="amount" placeholder="0,00" value={amount} onChange={setAmount} />
          </label>
          <div className="field" role="group">
            {t("payments.date")}
            <DateInput name="paidAt" value={paidAt} onChange={setPaidAt} />
          </div>
          {foreign ? (
            <>
              <label className="field">
                {t("payments.rateLabel")}
                <NumberInput name="rate" placeholder="ex. 4,9750" value={rate} onChange={setRate} />
                <span className="muted small">
                  {t("payments.rateHint", { date: formatDateList(paidAt) })} ·{" "}
                  <button className="link" disabled={fetching} onClick={() => void fetchRate()}>
                    {fetching ? t("payments.rateFetching") : t("payments.rateFetch")}
                  </button>
                </span>
              </label>
              <label className="field">
                {t("payments.equivalent")}
                <input name="equivalent" readOnly value={equivalent ? formatDec(equivalent) : "—"} />
              </label>
            </>
          ) : null}
          <label className="field">
            {t("payments.method")}
            <select name="method" value={method} onChange={(e) => setMethod(e.target.value)}>
              {METHODS.map((m) => (
                <option key={m} value={m}>
                  {t(`payments.methods.${m}`)}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            {t("payments.reference")}
            <input
              name="reference"
              placeholder={foreign ? "ex. SWIFT 99-2210" : "ex. OP 2248"}
              value={reference}
              onChange={(e) => setReference(e.target.value)}
            />
          </label>
        </div>
        {diff && invoice?.exchangeRate ? (
          <div className={favourable ? "banner ok" : "banner warn"} data-testid="fx-difference">
            <span>
              <b>
                {favourable
                  ? t("payments.fxGain", { amount: formatDec(diff) })
                  : t("payments.fxLoss", { amount: formatDec({ digits: -diff.digits, scale: diff.scale }) })}
              </b>{" "}
              · {amount} × ({rateText(Number(rate))} − {rateText(invoice.exchangeRate)}). {t("payments.fxBooked")}{" "}
              {favourable ? t("payments.fxGainAccount") : t("payments.fxLossAccount")}.
            </span>
          </div>
        ) : null}
        {row && full !== null ? (
          <p className="muted small" data-testid="payment-hint">
            {full
              ? t("payments.settlesAll")
              : t("payments.partial", { amount: formatDec(leftAfter(amount, row.remaining)) })}
          </p>
        ) : null}
        <div className="row end">
          <button className="btn" onClick={onClose}>
            {t("payments.cancel")}
          </button>
          <button
            className="btn primary"
            hidden={!can("add_payment")}
            disabled={saving || !amount || !paidAt || !invoice}
            onClick={() => void save()}
          >
            {saving ? t("payments.saving") : t("payments.save")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
