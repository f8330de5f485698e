// The advances a final invoice settles, each one undoable while the invoice allows it.
import { timeText } from "./rules";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { confirmDialog } from "../../lib/dialog";
import { formatMoneyText } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { useCan } from "../../components/useCan";
import { formatRate } from "../../lib/numbers";

export interface Settlement {
  id: string;
  createdAt: number;
  advanceInvoiceId: string;
  advanceBase: string;
  advanceVat: string;
  advanceVatRate: string;
}

export function SettlementsCard({
  companyId,
  invoiceId,
  settlements,
  onError: setError,
}: {
  companyId: string;
  invoiceId: string;
  settlements: Settlement[];
  onError: (text: string) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const undoSettlement = async (s: Settlement) => {
    const yes = await confirmDialog(t("detail.undoConfirm"), t("detail.settlementsCard"));
    if (!yes) return;
    try {
      await api.advanceSettlements.delete(s.id, companyId);
      toast.success(t("detail.undone"));
      await qc.invalidateQueries({ queryKey: ["advance_settlements", companyId, invoiceId] });
    } catch (err) {
      setError(errorText(err, t("detail.undoFailed")));
    }
  };
  return (
    <section className="card" data-testid="settlements-card">
      <div className="card-head">
        <h3>{t("detail.settlementsCard")}</h3>
      </div>
      <ul className="checks">
        {settlements.map((s) => (
          <li key={s.id}>
            <b>
              {t("detail.settlementRow", {
                base: formatMoneyText(s.advanceBase),
                vat: formatMoneyText(s.advanceVat),
                rate: formatRate(s.advanceVatRate),
              })}
            </b>
            <small className="muted">{timeText(s.createdAt)}</small>
            {can("delete_advance_settlement") ? (
              <button className="btn small" onClick={() => void undoSettlement(s)}>
                {t("detail.undo")}
              </button>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
