// Settles advance invoices of the same client against a final invoice.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { FormFoot, Modal } from "../../components/ui";
import { formatDec, parseDec, ZERO } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { advanceFigures, type Invoice, type InvoicePage } from "./rules";
import { NumberInput } from "../../components/NumberInput";

export function AdvanceDialog({
  companyId,
  invoice: inv,
  onClose,
}: {
  companyId: string;
  invoice: Invoice;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [chosen, setChosen] = useState("");
  const [base, setBase] = useState("");
  const [error, setError] = useState("");
  const list = useQuery<InvoicePage>({
    queryKey: ["invoices", companyId, "validated-all"],
    queryFn: () => api.invoices.list({ companyId, statuses: ["VALIDATED"], page: { offset: 0, limit: 10000 } }),
  });
  const candidates = (list.data?.items ?? []).filter(
    (i) => i.invoiceKind === "advance" && i.contactId === inv.contactId && i.id !== inv.id,
  );
  const advance = candidates.find((c) => c.id === chosen);
  const save = async () => {
    if (!advance) return setError(t("detail.advanceNeedOne"));
    const f = advanceFigures(advance, base);
    if (!f) return setError(t("shared.number.invalid"));
    try {
      await api.advanceSettlements.create({
        companyId,
        finalInvoiceId: inv.id,
        advanceInvoiceId: advance.id,
        advanceBase: f.base,
        advanceVat: f.vat,
        advanceVatRate: f.rate,
      });
      toast.success(t("detail.advanceDone"));
      await qc.invalidateQueries({ queryKey: ["advance_settlements", companyId, inv.id] });
      onClose();
    } catch (err) {
      setError(errorText(err, t("detail.advanceFailed")));
    }
  };
  return (
    <Modal title={t("detail.advanceTitle")} onClose={onClose}>
      <p className="muted">
        {inv.fullNumber} · {t("detail.advanceSub")}
      </p>
      {list.isSuccess && candidates.length === 0 ? <p className="muted">{t("detail.advanceNone")}</p> : null}
      <label className="field">
        {t("detail.advanceInvoice")}
        <select
          value={chosen}
          onChange={(e) => {
            setChosen(e.target.value);
            const a = candidates.find((c) => c.id === e.target.value);
            if (a) setBase(a.subtotalAmount);
          }}
        >
          <option value="">—</option>
          {candidates.map((a) => (
            <option key={a.id} value={a.id}>
              {a.fullNumber} · {formatDec(parseDec(a.totalAmount) ?? ZERO)}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        {t("detail.advanceBase")}
        <NumberInput name="advanceBase" value={base} onChange={setBase} />
        <small className="muted">{t("detail.advanceHint")}</small>
      </label>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <p className="muted small">{t("detail.advanceFoot")}</p>
      <FormFoot closeLabel={t("detail.cancel")} onClose={onClose} saveLabel={t("detail.advanceSave")} onSave={save} />
    </Modal>
  );
}
