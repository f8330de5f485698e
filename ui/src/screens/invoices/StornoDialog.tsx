// Asks for the reason before a validated invoice is reversed.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../components/ui";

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
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("detail.cancel")}
        </button>
        <button className="btn danger" disabled={!reason.trim()} onClick={() => onConfirm(reason.trim())}>
          {t("detail.stornoConfirm")}
        </button>
      </div>
    </Modal>
  );
}
