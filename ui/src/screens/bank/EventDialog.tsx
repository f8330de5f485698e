// One operation on a cheque or promissory note (collected, paid, dishonoured ...), booked on the
// date the user picks.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { localToday } from "../../lib/format";
import type { EventType, PaymentInstrument } from "./instruments";
import { DateRow, useDialogWrite } from "./instrumentDialogParts";

export function EventDialog({
  companyId,
  type,
  item,
  onClose,
  onDone,
}: {
  companyId: string;
  type: EventType;
  item: PaymentInstrument;
  onClose: () => void;
  onDone: () => Promise<unknown>;
}) {
  const { t } = useTranslation();
  const [date, setDate] = useState(localToday());
  const { busy, run } = useDialogWrite(onDone, onClose);
  const confirm = () =>
    run(
      () => api.paymentInstruments[type](item.id, companyId, date),
      t(`bank.pi.event.${type}.ok`),
      t(`bank.pi.event.${type}.error`),
    );
  return (
    <Modal title={t(`bank.pi.event.${type}.title`)} onClose={onClose}>
      <DateRow label={t("bank.pi.opDate")} name="opDate" value={date} onChange={setDate} />
      <FormFoot
        saving={busy}
        canSave={!!date}
        closeLabel={t("bank.pi.cancel")}
        onClose={onClose}
        saveLabel={t("bank.pi.confirm")}
        onSave={confirm}
      />
    </Modal>
  );
}
