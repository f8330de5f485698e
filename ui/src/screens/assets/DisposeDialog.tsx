// The disposal of an asset on a chosen day.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Modal } from "../../components/ui";
import { toast } from "../../lib/toast";
import { DateInput } from "../../components/DateInput";
import type { Asset } from "./assetTypes";
import { DATE } from "./RevalueDialog";

export function DisposeDialog({
  companyId,
  asset,
  defaultDate,
  onClose,
  onDone,
}: {
  companyId: string;
  asset: Asset;
  defaultDate: string;
  onClose: () => void;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [date, setDate] = useState(defaultDate);
  const submit = async () => {
    try {
      await api.assets.dispose(companyId, asset.id, date);
      toast.success(t("assets.dispose.done"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onDone();
    } catch (err) {
      toast.fail(err, t("assets.dispose.failed"));
    }
  };
  return (
    <Modal title={t("assets.dispose.title")} onClose={onClose} width={480}>
      <p className="muted">{t("assets.dispose.sub", { desc: asset.description, code: asset.assetCode })}</p>
      <label>
        {t("assets.dispose.date")} *
        <DateInput value={date} onChange={setDate} />
      </label>
      <div className="actions">
        <button className="btn primary" disabled={!DATE.test(date)} onClick={() => void submit()}>
          {t("assets.dispose.button")}
        </button>
      </div>
    </Modal>
  );
}
