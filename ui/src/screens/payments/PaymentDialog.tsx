// Records a customer payment, in the invoice's currency with its rate and exchange difference.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useDebounced } from "../../components/list";
import { useCan } from "../../components/useCan";
import { DateInput } from "../../components/DateInput";
import { Modal } from "../../components/ui";
import { compare, formatDec, formatMoneyText, ZERO } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import { owedOf } from "../../lib/invoiceTotals";
import type { Invoice, InvoicePage } from "../../lib/types";
import { invalidatePayments } from "./InvoicePaymentsCard";
import {
  exchangeDifference,
  leftAfter,
  METHODS,
  optionalText,
  proposedAmount,
  rateArg,
  rateText,
  ronEquivalent,
  settles,
  exceedsRemaining,
  utcToday,
  type Row,
} from "./rules";
import { NumberInput } from "../../components/NumberInput";
import { confirmDialog } from "../../lib/dialog";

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
              {inv.fullNumber} · {formatDateList(inv.issueDate)} · {formatMoneyText(owedOf(inv))} {inv.currency}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function PaymentDialog({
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
                {formatDateList(invoice.issueDate)} · {formatMoneyText(owedOf(invoice))} {invoice.currency}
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
                <NumberInput kind="quantity" name="rate" placeholder="ex. 4,9750" value={rate} onChange={setRate} />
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
