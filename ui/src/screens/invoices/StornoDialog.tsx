// Asks for the reason before a validated invoice is reversed.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { FormFoot, Modal } from "../../components/ui";

export function StornoDialog({
  number,
  onClose,
  onConfirm,
}: {
  number: string;
  onClose: () => void;
  onConfirm: (reason: string) => void;
}) {
  const { t } = useTranslation();
  const [reason, setReason] = useState("");
  return (
    <Modal title={t("detail.stornoTitle")} onClose={onClose}>
      <p className="muted">
        {number} · {t("detail.stornoSub")}
      </p>
      <label className="field">
        {t("detail.stornoReason")} *
        <textarea name="reason" rows={3} value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      <p className="muted small">{t("detail.stornoFoot")}</p>
      <FormFoot
        canSave={reason.trim() !== ""}
        closeLabel={t("detail.cancel")}
        onClose={onClose}
        saveLabel={t("detail.stornoConfirm")}
        onSave={() => onConfirm(reason.trim())}
        tone="danger"
      />
    </Modal>
  );
}
