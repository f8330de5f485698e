// The supplier payments of one received invoice: what was paid, what is left, a form that
// records a payment and, for bank transfers, the printable payment order.
import { useState } from "react";
import { useCan } from "../../components/useCan";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Trans, useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { Chip } from "../../components/ui";
import { formatDateList } from "../../lib/format";
import { formatMoneyText, formatDec } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { exceedsRemaining, remainingOf, SUPPLIER_METHODS, utcToday, type PaymentSummary } from "./rules";
import {
  paymentOrderFragment,
  printablePage,
  printsPaymentOrder,
  receivedPaymentArgs,
  type PaymentOrderData,
} from "./supplierPayments";
import { NumberInput } from "../../components/NumberInput";
import { confirmDialog } from "../../lib/dialog";

export interface ReceivedInvoiceRef {
  id: string;
  currency: string;
  totalAmount: string;
}

export const receivedSummaryKey = (companyId: string, id: string) =>
  ["received_payment_summary", companyId, id] as const;

const STATUS_TONE: Record<string, "ok" | "warn" | "muted"> = { PAID: "ok", PARTIAL: "warn" };

export function SupplierPaymentsCard({
  companyId,
  invoice,
}: {
  companyId: string | null;
  invoice: ReceivedInvoiceRef;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const [amount, setAmount] = useState("");
  const [paidAt, setPaidAt] = useState(utcToday());
  const [method, setMethod] = useState("transfer");
  const [rate, setRate] = useState("");
  const [saving, setSaving] = useState(false);
  const summary = useQuery<PaymentSummary>({
    queryKey: receivedSummaryKey(companyId ?? "", invoice.id),
    queryFn: () => api.receivedPayments.summary(invoice.id, companyId),
    enabled: !!companyId,
  });
  const invalidate = async () => {
    await qc.invalidateQueries({ queryKey: receivedSummaryKey(companyId ?? "", invoice.id) });
    await qc.invalidateQueries({ queryKey: ["received"] });
  };
  const needCompany = () => {
    toast.error(t("payments.supplier.noCompany"));
  };

  const add = async () => {
    if (!companyId) return needCompany();
    if (exceedsRemaining(amount, rest)) {
      const yes = await confirmDialog(
        t("payments.overConfirm", {
          amount: formatMoneyText(amount),
          remaining: formatDec(rest),
          currency: invoice.currency,
        }),
        t("payments.overTitle"),
      );
      if (!yes) return;
    }
    setSaving(true);
    try {
      await api.receivedPayments.add(receivedPaymentArgs(invoice.id, companyId, { amount, paidAt, method, rate }));
      setAmount("");
      setRate("");
      toast.success(t("payments.supplier.added"));
      await invalidate();
    } catch (err) {
      toast.fail(err, t("payments.supplier.addFailed"));
    } finally {
      setSaving(false);
    }
  };
  const remove = async (id: string) => {
    if (!companyId) return needCompany();
    try {
      await api.receivedPayments.delete(id, companyId);
      await invalidate();
    } catch (err) {
      toast.fail(err, t("payments.supplier.deleteFailed"));
    }
  };
  const printOrder = async (paymentId: string) => {
    if (!companyId) return needCompany();
    try {
      const data = (await api.ordinPlata.getData({ paymentId, companyId })) as PaymentOrderData;
      const html = printablePage("Ordin de Plată", paymentOrderFragment(data));
      await api.declarations.openDocInBrowser(html, `ordin-de-plata-${data.opNumber}.html`);
    } catch (err) {
      toast.error(errorText(err, t("payments.supplier.orderFailed")));
    }
  };

  const s = summary.data;
  const total = s?.totalAmount ?? invoice.totalAmount;
  const rest = remainingOf(total, s?.paidAmount);
  const status = s?.paymentStatus ?? "UNPAID";
  return (
    <section className="card" data-testid="supplier-payments">
      <div className="card-head">
        <h3>{t("payments.supplier.title")}</h3>
        <Chip tone={STATUS_TONE[status] ?? "muted"}>
          {t(`payments.supplier.status.${status}`, { defaultValue: t("payments.supplier.status.UNPAID") })}
        </Chip>
      </div>
      <p className="muted small">
        <Trans i18nKey="payments.supplier.cashVatNote" components={{ b: <b /> }} />
      </p>
      {summary.isPending && companyId ? <p className="muted">{t("payments.supplier.loading")}</p> : null}
      {s && s.payments.length === 0 ? <p className="muted">{t("payments.supplier.none")}</p> : null}
      {s && s.payments.length > 0 ? (
        <ul className="checks" data-testid="supplier-payment-rows">
          {s.payments.map((p) => (
            <li key={p.id}>
              <b>
                {t(`payments.supplierMethods.${p.method}`, { defaultValue: p.method })} · {formatDateList(p.paidAt)} ·{" "}
                {formatMoneyText(p.amount)} {invoice.currency}
              </b>
              <span className="row">
                {printsPaymentOrder(p.method) ? (
                  <button className="btn small" onClick={() => void printOrder(p.id)}>
                    {t("payments.supplier.printOrder")}
                  </button>
                ) : null}
                {can("delete_received_payment") ? (
                  <button className="btn small" onClick={() => void remove(p.id)}>
                    {t("payments.supplier.delete")}
                  </button>
                ) : null}
              </span>
            </li>
          ))}
        </ul>
      ) : null}
      <div className="list-foot" data-testid="supplier-payments-foot">
        <span>
          {t("payments.supplier.paid")} {formatMoneyText(s?.paidAmount ?? "0")} {t("payments.supplier.of")}{" "}
          {formatMoneyText(total)}
        </span>
        <b>
          {t("payments.supplier.rest")} {formatDec(rest)} {invoice.currency}
        </b>
      </div>
      {can("add_received_payment") ? (
        <>
          <div className="form-grid">
            <label className="field">
              {t("payments.supplier.amount")}
              <NumberInput name="supplierAmount" placeholder="0,00" value={amount} onChange={setAmount} />
            </label>
            <div className="field" role="group">
              {t("payments.supplier.date")}
              <DateInput name="supplierPaidAt" value={paidAt} onChange={setPaidAt} />
            </div>
            <label className="field">
              {t("payments.supplier.method")}
              <select name="supplierMethod" value={method} onChange={(e) => setMethod(e.target.value)}>
                {SUPPLIER_METHODS.map((m) => (
                  <option key={m} value={m}>
                    {t(`payments.supplierMethods.${m}`)}
                  </option>
                ))}
              </select>
            </label>
            {invoice.currency !== "RON" ? (
              <label className="field">
                {t("payments.supplier.rate")}
                <NumberInput
                  kind="quantity"
                  name="supplierRate"
                  placeholder="ex. 4,9750"
                  value={rate}
                  onChange={setRate}
                />
              </label>
            ) : null}
          </div>
          <div className="row end">
            <button className="btn primary" disabled={saving || !amount.trim()} onClick={() => void add()}>
              {saving ? t("payments.supplier.saving") : t("payments.supplier.add")}
            </button>
          </div>
        </>
      ) : null}
    </section>
  );
}
