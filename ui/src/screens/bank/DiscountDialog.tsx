// The discount of a received instrument at the bank: the date and the bank's fee.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import type { PaymentInstrument } from "./instruments";
import { DateRow, AmountInput, Field, useDialogWrite } from "./instrumentDialogParts";

export function DiscountDialog({
  companyId,
  item,
  onClose,
  onDone,
}: {
  companyId: string;
  item: PaymentInstrument;
  onClose: () => void;
  onDone: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(localToday());
  const [discount, setDiscount] = useState("");
  const [commission, setCommission] = useState("");
  const { busy, run } = useDialogWrite(onDone, onClose);
  const ready = !!date && discount.trim() !== "" && Number(discount) > 0;
  const confirm = () =>
    run(
      () =>
        api.paymentInstruments.discount({
          id: item.id,
          date,
          discountAmount: discount.trim(),
          commissionAmount: commission.trim() === "" ? null : commission.trim(),
          companyId,
        }),
      t("bank.pi.discount.ok"),
      t("bank.pi.discount.error"),
    );
  return (
    <Modal title={t("bank.pi.discount.title")} onClose={onClose}>
      <p className="muted">{t("bank.pi.discount.line")}</p>
      <DateRow label={t("bank.pi.discount.date")} name="discountDate" value={date} onChange={setDate} />
      <Field label={t("bank.pi.discount.amount")}>
        <AmountInput name="discountAmount" min="0.01" placeholder="ex: 50,00" value={discount} onChange={setDiscount} />
      </Field>
      <Field label={t("bank.pi.discount.commission")}>
        <AmountInput
          name="commissionAmount"
          min="0"
          placeholder="ex: 10,00"
          value={commission}
          onChange={setCommission}
        />
      </Field>
      <FormFoot
        saving={busy}
        canSave={ready}
        closeLabel={t("bank.pi.cancel")}
        onClose={onClose}
        saveLabel={t("bank.pi.discount.confirm")}
        onSave={confirm}
      />
    </Modal>
  );
}
