// Says what taking back an invoice's validation does before it is done.
import { useTranslation } from "react-i18next";
import { FormFoot, Modal } from "../../components/ui";

export function DevalidateDialog({
  number,
  busy,
  onClose,
  onConfirm,
}: {
  number: string;
  busy: boolean;
  onClose: () => void;
  onConfirm: () => void;
}) {
  const { t } = useTranslation();
  return (
    <Modal title={t("detail.devalidateTitle")} onClose={onClose}>
      <p>
        <b>{t("detail.operation")}</b>
      </p>
      <ul>
        <li>{t("detail.devalidate1")}</li>
        <li>{t("detail.devalidate2")}</li>
        <li>{t("detail.devalidate3", { nr: number })}</li>
      </ul>
      <div className="banner warn">{t("detail.devalidateWarn")}</div>
      <FormFoot
        saving={busy}
        closeLabel={t("detail.cancel")}
        onClose={onClose}
        saveLabel={t("detail.devalidate")}
        onSave={onConfirm}
      />
    </Modal>
  );
}
