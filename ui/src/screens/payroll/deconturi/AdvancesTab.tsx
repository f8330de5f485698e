// The advances tab: granting an advance to an employee, the list, and an advance's return.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { useCan } from "../../../components/useCan";
import { confirmDialog } from "../../../lib/dialog";
import { formatAmount, formatDateList } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import { type Advance, advanceRemaining, todayUtc } from "./deconturiRules";
import { StatusBadge } from "./StatusBadge";

export function AdvancesTab({
  companyId,
  list,
  nameOf,
  onChanged,
}: {
  companyId: string;
  list: Advance[];
  nameOf: (id: string | null) => string;
  onChanged: () => Promise<void>;
}) {
  const { t } = useTranslation();
  const can = useCan();
  const [returning, setReturning] = useState<string | null>(null);
  const [returnDate, setReturnDate] = useState(todayUtc());
  const [busy, setBusy] = useState(false);
  const doReturn = async (a: Advance) => {
    setBusy(true);
    try {
      await api.deconturi.returnAdvance(a.id, companyId, returnDate);
      toast.success(t("deconturi.advances.returned"));
      setReturning(null);
      await onChanged();
    } catch (err) {
      toast.fail(err, t("deconturi.advances.returnFailed"));
    } finally {
      setBusy(false);
    }
  };
  const remove = async (a: Advance) => {
    if (!(await confirmDialog(t("deconturi.advances.confirmDelete"), t("deconturi.title")))) return;
    try {
      await api.deconturi.deleteAdvance(a.id, companyId);
      toast.success(t("deconturi.advances.deleted"));
      await onChanged();
    } catch (err) {
      toast.fail(err, t("deconturi.deleteFailed"));
    }
  };
  return (
    <section data-testid="advances">
      <h3>{t("deconturi.advances.title")}</h3>
      {list.length === 0 ? (
        <div className="muted">
          <p>{t("deconturi.advances.empty")}</p>
          <p>{t("deconturi.advances.emptyHint")}</p>
        </div>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("deconturi.col.date")}</th>
              <th>{t("deconturi.col.employee")}</th>
              <th>{t("deconturi.col.purpose")}</th>
              <th className="num">{t("deconturi.col.granted")}</th>
              <th className="num">{t("deconturi.col.remaining")}</th>
              <th>{t("deconturi.col.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {list.map((a) => (
              <tr key={a.id}>
                <td>{formatDateList(a.grantedDate)}</td>
                <td>{nameOf(a.employeeId)}</td>
                <td>{a.notes || "—"}</td>
                <td className="num">{formatAmount(a.amount)}</td>
                <td className="num">{formatAmount(advanceRemaining(a))}</td>
                <td>
                  <StatusBadge status={a.status} />
                </td>
                <td>
                  {a.status === "granted" && (
                    <div className="row-actions">
                      {returning === a.id ? (
                        <span className="row" data-testid="return-form">
                          <b>{t("deconturi.advances.returnTitle")}</b>
                          <DateInput
                            value={returnDate}
                            onChange={setReturnDate}
                            ariaLabel={t("deconturi.advances.returnDate")}
                          />
                          <button className="btn small primary" disabled={busy} onClick={() => void doReturn(a)}>
                            {busy ? t("deconturi.busy") : t("deconturi.advances.confirmReturn")}
                          </button>
                        </span>
                      ) : (
                        can("return_treasury_advance") && (
                          <button
                            className="btn small"
                            onClick={() => {
                              setReturnDate(todayUtc());
                              setReturning(a.id);
                            }}
                          >
                            {t("deconturi.advances.return")}
                          </button>
                        )
                      )}
                      {can("delete_treasury_advance") && (
                        <button className="btn small danger" onClick={() => void remove(a)}>
                          {t("deconturi.delete")}
                        </button>
                      )}
                    </div>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
