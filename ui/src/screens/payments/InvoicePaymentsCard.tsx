// The customer payments of one issued invoice on its detail page: the card with what was
// collected and what is left, and the dialog that records a payment.
import { useState } from "react";
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { DateInput } from "../../components/DateInput";
import { Chip, FormFoot, Modal } from "../../components/ui";
import { formatDec, formatMoneyText as money } from "../../lib/decimal";
import { formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import {
  leftAfter,
  METHODS,
  optionalText,
  exceedsRemaining,
  positive,
  proposedAmount,
  rateArg,
  remainingOf,
  settles,
  utcToday,
  type PaymentSummary,
} from "./rules";
import { NumberInput } from "../../components/NumberInput";
import { confirmDialog } from "../../lib/dialog";
import { owedOf } from "../../lib/invoiceTotals";

export interface IssuedInvoiceRef {
  id: string;
  currency: string;
  totalAmount: string;
  payableAmount?: string;
}

export const summaryKey = (companyId: string, invoiceId: string) => ["payment_summary", companyId, invoiceId] as const;

/** After a payment is added or deleted: every summary and payment list is stale. */
export async function invalidatePayments(qc: QueryClient) {
  await Promise.all([
    qc.invalidateQueries({ queryKey: ["payment_summary"] }),
    qc.invalidateQueries({ queryKey: ["payments"] }),
    qc.invalidateQueries({ queryKey: ["payment_summaries"] }),
  ]);
}

export function usePaymentSummary(companyId: string, invoiceId: string) {
  return useQuery<PaymentSummary>({
    queryKey: summaryKey(companyId, invoiceId),
    queryFn: () => api.payments.summary(invoiceId, companyId),
    retry: false,
  });
}

const CHIP_TONE: Record<string, "ok" | "warn" | "muted"> = { PAID: "ok", PARTIAL: "warn" };

export function InvoicePaymentsCard({ companyId, invoice }: { companyId: string; invoice: IssuedInvoiceRef }) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const summary = usePaymentSummary(companyId, invoice.id);
  const s = summary.data;
  const status = s?.paymentStatus ?? "UNPAID";
  const remove = async (paymentId: string) => {
    try {
      await api.payments.delete(paymentId, companyId);
      toast.success(t("payments.card.deleted"));
      await invalidatePayments(qc);
    } catch (err) {
      toast.fail(err, t("payments.card.deleteFailed"));
    }
  };
  return (
    <section className="card" data-testid="payments-card">
      <div className="card-head">
        <h3>{t("payments.card.title")}</h3>
        <Chip tone={CHIP_TONE[status] ?? "muted"}>
          {t(`payments.card.status.${status}`, { defaultValue: t("payments.card.status.UNPAID") })}
        </Chip>
      </div>
      {s && s.payments.length > 0 ? (
        <ul className="checks">
          {s.payments.map((p) => (
            <li key={p.id} data-payment={p.id}>
              <b>
                {t(`payments.methods.${p.method}`, { defaultValue: p.method })} · {money(p.amount)} {invoice.currency}
              </b>
              <small className="muted">
                {formatDateList(p.paidAt)}
                {p.reference ? ` · ${t("payments.card.ref", { ref: p.reference })}` : ""}
              </small>
              {can("delete_payment") ? (
                <button className="btn small" aria-label={t("payments.card.delete")} onClick={() => void remove(p.id)}>
                  ×
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
      <div className="list-foot" data-testid="payments-balance">
        <span>{t("payments.card.balance")}</span>
        <b>
          {formatDec(remainingOf(owedOf(invoice), s?.paidAmount))} {invoice.currency}
        </b>
      </div>
    </section>
  );
}

/** The sub-line of the timeline's last step. */
export function paidStepLine(
  t: (k: string) => string,
  invoice: IssuedInvoiceRef,
  summary: PaymentSummary | undefined,
): string {
  if (summary?.paymentStatus === "PAID") return t("payments.card.paidInFull");
  return `${t("payments.card.balanceLeft")} ${formatDec(remainingOf(owedOf(invoice), summary?.paidAmount))} ${invoice.currency}`;
}

export function RecordPaymentDialog({
  companyId,
  invoice,
  onClose,
}: {
  companyId: string;
  invoice: IssuedInvoiceRef;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const summary = usePaymentSummary(companyId, invoice.id);
  const remaining = remainingOf(owedOf(invoice), summary.data?.paidAmount);
  const [amount, setAmount] = useState(() => proposedAmount(remaining));
  const [paidAt, setPaidAt] = useState(utcToday());
  const [method, setMethod] = useState("transfer");
  const [reference, setReference] = useState("");
  const [notes, setNotes] = useState("");
  const [rate, setRate] = useState("");
  const [saving, setSaving] = useState(false);
  const cur = invoice.currency;

  const save = async () => {
    if (exceedsRemaining(amount, remaining)) {
      const yes = await confirmDialog(
        t("payments.overConfirm", { amount: money(amount), remaining: formatDec(remaining), currency: cur }),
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
        currency: cur,
        paidAt,
        method,
        reference: optionalText(reference),
        notes: optionalText(notes),
        exchangeRate: rateArg(rate),
      });
      toast.success(t("payments.card.recorded"));
      await invalidatePayments(qc);
      onClose();
    } catch (err) {
      toast.fail(err, t("payments.card.recordFailed"));
    } finally {
      setSaving(false);
    }
  };

  const typed = positive(amount);
  const full = settles(amount, remaining, false);
  return (
    <Modal title={t("payments.card.dialogTitle")} onClose={onClose}>
      <div className="form-grid" data-testid="record-payment">
        <label className="field">
          {t("payments.card.amount", { currency: cur })}
          <NumberInput name="paymentAmount" placeholder="0,00" value={amount} onChange={setAmount} />
        </label>
        <div className="field" role="group">
          {t("payments.card.date")}
          <DateInput name="paymentDate" value={paidAt} onChange={setPaidAt} />
        </div>
        {cur !== "RON" ? (
          <label className="field">
            {t("payments.rateLabel")}
            <NumberInput kind="quantity" name="paymentRate" placeholder="ex. 4,9750" value={rate} onChange={setRate} />
          </label>
        ) : null}
        <label className="field">
          {t("payments.card.method")}
          <select name="paymentMethod" value={method} onChange={(e) => setMethod(e.target.value)}>
            {METHODS.map((m) => (
              <option key={m} value={m}>
                {t(`payments.methods.${m}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          {t("payments.card.reference")}
          <input
            name="paymentReference"
            placeholder="ex. OP 2247"
            value={reference}
            onChange={(e) => setReference(e.target.value)}
          />
        </label>
        <label className="field wide">
          {t("payments.card.notes")}
          <input name="paymentNotes" value={notes} onChange={(e) => setNotes(e.target.value)} />
        </label>
      </div>
      {typed ? (
        <p className="muted small" data-testid="payment-hint">
          {full
            ? t("payments.card.settlesAll")
            : t("payments.card.partial", { amount: formatDec(leftAfter(amount, remaining)), currency: cur })}
        </p>
      ) : null}
      <FormFoot
        saving={saving}
        canSave={!!amount && !!paidAt}
        closeLabel={t("payments.cancel")}
        onClose={onClose}
        saveLabel={t("payments.card.save")}
        onSave={save}
      />
    </Modal>
  );
}
