// The revaluation of an asset at its fair value, with the earlier revaluations.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { Modal } from "../../components/ui";
import { formatAmount, formatDateShort } from "../../lib/format";
import { toast } from "../../lib/toast";
import { NumberInput } from "../../components/NumberInput";
import { DateInput } from "../../components/DateInput";
import type { Asset } from "./assetTypes";

export const DATE = /^\d{4}-\d{2}-\d{2}$/;

export function RevalueDialog({
  companyId,
  asset,
  defaultDate,
  onClose,
}: {
  companyId: string;
  asset: Asset;
  defaultDate: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [value, setValue] = useState("");
  const [date, setDate] = useState(defaultDate);
  const earlier = useQuery<{ id: string; revaluationDate: string; fairValue: string }[]>({
    queryKey: ["assets", companyId, "revaluations", asset.id],
    queryFn: () => api.assets.listRevaluations(companyId, asset.id),
  });
  const fair = value.replace(",", ".").trim();
  const ok = DATE.test(date) && Number(fair) > 0;
  const submit = async () => {
    try {
      await api.assets.revalue(companyId, asset.id, fair, date);
      toast.success(t("assets.revalue.done"));
      await qc.invalidateQueries({ queryKey: ["gl"] });
      onClose();
    } catch (err) {
      toast.fail(err, t("assets.revalue.failed"));
    }
  };
  return (
    <Modal title={t("assets.revalue.title")} onClose={onClose} width={480}>
      <p className="muted">{t("assets.revalue.sub", { desc: asset.description, code: asset.assetCode })}</p>
      <label>
        {t("assets.revalue.value")} *
        <NumberInput name="value" value={value} onChange={setValue} />
      </label>
      <label>
        {t("assets.revalue.date")} *
        <DateInput value={date} onChange={setDate} />
      </label>
      {earlier.data && earlier.data.length > 0 ? (
        <>
          <h3>{t("assets.revalue.earlier")}</h3>
          <ul>
            {earlier.data.map((r) => (
              <li key={r.id}>
                {formatDateShort(r.revaluationDate)} · {formatAmount(r.fairValue)}
              </li>
            ))}
          </ul>
        </>
      ) : null}
      <div className="actions">
        <button className="btn primary" disabled={!ok} onClick={() => void submit()}>
          {t("assets.revalue.action")}
        </button>
      </div>
    </Modal>
  );
}
