// The employees tab: the list with its chips, searched by name or CNP, each row edited or deleted.
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { Chip } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount } from "../../lib/format";
import { initials } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { type Employee, employeeChips, searchEmployees } from "./payrollRules";
import { dependantsText } from "./EmployeeDialog";

export function EmployeesTab({
  companyId,
  list,
  search,
  onSearch,
  onEdit,
}: {
  companyId: string;
  list: Employee[];
  search: string;
  onSearch: (text: string) => void;
  onEdit: (e: Employee) => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const remove = async (e: Employee) => {
    if (!(await confirmDialog(t("payroll.confirmDelete", { name: e.fullName }), t("payroll.title")))) return;
    try {
      await api.payroll.delete(e.id, companyId);
      await qc.invalidateQueries({ queryKey: ["payroll", "employees", companyId] });
    } catch (err) {
      toast.fail(err, t("payroll.deleteFailed"));
    }
  };
  if (list.length === 0) return <p className="muted">{t("payroll.empty")}</p>;
  const shown = searchEmployees(list, search);
  return (
    <section>
      <div className="row">
        <input
          type="search"
          aria-label={t("payroll.search")}
          placeholder={t("payroll.search")}
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </div>
      {shown.length === 0 ? (
        <p className="muted">{t("payroll.emptySearch")}</p>
      ) : (
        <table className="table" data-testid="payroll-employees">
          <thead>
            <tr>
              <th>{t("payroll.col.name")}</th>
              <th>{t("payroll.col.cnp")}</th>
              <th className="num">{t("payroll.col.gross")}</th>
              <th>{t("payroll.col.deduction")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((e) => (
              <tr key={e.id} className={e.active ? undefined : "dimmed"}>
                <td>
                  <span className="avatar small">{initials(e.fullName)}</span> {e.fullName}{" "}
                  {employeeChips(e, t).map((c) => (
                    <Chip key={c.text} tone={c.tone}>
                      {c.text}
                    </Chip>
                  ))}
                </td>
                <td className="mono">{e.cnp || "—"}</td>
                <td className="num">{formatAmount(e.grossSalary)}</td>
                <td>
                  {e.persoaneIntretinere === null ? "—" : dependantsText(t, e.persoaneIntretinere)}
                  {Number(e.deducereSuplimentaraCopii) > 0 ? (
                    <div className="small muted">
                      {t("payroll.deduction.children", { amount: formatAmount(e.deducereSuplimentaraCopii) })}
                    </div>
                  ) : null}
                </td>
                <td>
                  <div className="row-actions">
                    {can("update_employee") && (
                      <button className="btn small" onClick={() => onEdit(e)}>
                        {t("payroll.edit")}
                      </button>
                    )}
                    {can("delete_employee") && (
                      <button className="btn small danger" onClick={() => void remove(e)}>
                        {t("payroll.delete")}
                      </button>
                    )}
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
