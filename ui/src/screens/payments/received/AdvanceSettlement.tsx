// Settles an advance received invoice of the same supplier against this one.
import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../../api";
import { FormFoot, useModalClose } from "../../../components/ui";
import { formatMoneyText } from "../../../lib/decimal";
import { toast } from "../../../lib/toast";
import { advanceSettlement, detailLabel, type ReceivedInvoice } from "./rules";
import { NumberInput } from "../../../components/NumberInput";

export function AdvanceSettlement({
  companyId,
  invoice,
  label,
  onDone,
}: {
  companyId: string;
  invoice: ReceivedInvoice;
  label: string;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const close = useModalClose();
  const [chosen, setChosen] = useState("");
  const [base, setBase] = useState("");
  const [saving, setSaving] = useState(false);
  const candidates = useQuery<ReceivedInvoice[]>({
    queryKey: ["received", companyId, "advance-candidates", invoice.id],
    queryFn: () => api.received.advanceCandidates(companyId, invoice.issuerCui, invoice.id),
  });
  const list = candidates.data ?? [];
  const candidate = list.find((c) => c.id === chosen);
  const submit = async () => {
    if (!candidate) return void toast.error(t("received.detail.advance.pick"));
    const s = advanceSettlement(candidate, base);
    setSaving(true);
    try {
      await api.advanceSettlements.createReceived({
        companyId,
        finalReceivedId: invoice.id,
        advanceReceivedId: candidate.id,
        advanceBase: s.base,
        advanceVat: s.vat,
        advanceVatRate: s.rate,
      });
      await qc.invalidateQueries({ queryKey: ["received", companyId] });
      toast.success(t("received.detail.advance.done"));
      onDone();
    } catch (err) {
      toast.error(errorText(err, t("received.detail.advance.failed")));
    } finally {
      setSaving(false);
    }
  };
  return (
    <>
      <p className="muted">
        {label} · {t("received.detail.advance.subtitle")}
      </p>
      {candidates.isSuccess && list.length === 0 ? <p>{t("received.detail.advance.none")}</p> : null}
      {list.length > 0 ? (
        <>
          <p className="muted small">{t("received.detail.advance.hint")}</p>
          <label className="field">
            {t("received.detail.advance.candidate")}
            <select
              name="advanceCandidate"
              value={chosen}
              onChange={(e) => {
                setChosen(e.target.value);
                const c = list.find((x) => x.id === e.target.value);
                setBase(c?.netAmount ?? "");
              }}
            >
              <option value="" />
              {list.map((c) => (
                <option key={c.id} value={c.id}>
                  {detailLabel(c)} · {formatMoneyText(c.totalAmount)}
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            {t("received.detail.advance.base")}
            <NumberInput name="advanceBase" placeholder="0,00" value={base} onChange={setBase} />
            <span className="muted small">{t("received.detail.advance.baseHint")}</span>
          </label>
        </>
      ) : null}
      <p className="muted small">{t("received.detail.advance.foot")}</p>
      <FormFoot
        saving={saving}
        closeLabel={t("received.detail.advance.cancel")}
        onClose={close}
        saveLabel={t("received.detail.advance.submit")}
        onSave={submit}
      />
    </>
  );
}
