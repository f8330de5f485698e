// The month's attendance sheet: one row per active employee, edited in place.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import type { Employee } from "./payrollRules";

export interface Pontaj {
  id: string;
  employeeId: string;
  period: string;
  workedDays: number;
  overtimeHours: string;
  nightHours: string;
  absenceDays: number;
  leaveDays: number;
  notes: string;
}

interface RowValues {
  workedDays: string;
  overtimeHours: string;
  nightHours: string;
  absenceDays: string;
  leaveDays: string;
  notes: string;
}

const whole = (text: string) => {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) ? n : 0;
};

/** Day fields as whole numbers (unreadable as 0), hours as text ("0" when empty). */
export function pontajInput(v: RowValues): Record<string, unknown> {
  return {
    workedDays: whole(v.workedDays),
    overtimeHours: v.overtimeHours.trim() || "0",
    nightHours: v.nightHours.trim() || "0",
    absenceDays: whole(v.absenceDays),
    leaveDays: whole(v.leaveDays),
    notes: v.notes.trim(),
  };
}

export function TimesheetTab({
  companyId,
  period,
  employees,
}: {
  companyId: string;
  period: string;
  employees: Employee[];
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const key = ["payroll", "pontaje", companyId, period];
  const sheets = useQuery<Pontaj[]>({
    queryKey: key,
    queryFn: () => api.payroll.listPontaje(companyId, period) as Promise<Pontaj[]>,
  });
  const [editing, setEditing] = useState<string | null>(null);
  const [values, setValues] = useState<RowValues | null>(null);
  const [busy, setBusy] = useState(false);
  const list = sheets.data ?? [];
  const sheetOf = (employeeId: string) => list.find((p) => p.employeeId === employeeId);
  const replace = (saved: Pontaj) =>
    qc.setQueryData<Pontaj[]>(key, (old) => [...(old ?? []).filter((p) => p.employeeId !== saved.employeeId), saved]);
  const startEdit = (e: Employee) => {
    const p = sheetOf(e.id);
    setEditing(e.id);
    setValues({
      workedDays: String(p?.workedDays ?? 0),
      overtimeHours: p?.overtimeHours ?? "0",
      nightHours: p?.nightHours ?? "0",
      absenceDays: String(p?.absenceDays ?? 0),
      leaveDays: String(p?.leaveDays ?? 0),
      notes: p?.notes ?? "",
    });
  };
  const save = async (e: Employee) => {
    if (!values) return;
    setBusy(true);
    try {
      const p = sheetOf(e.id);
      const input = pontajInput(values);
      const saved = p
        ? await api.payroll.updatePontaj(p.id, companyId, input)
        : await api.payroll.createPontaj({ ...input, companyId, employeeId: e.id, period });
      replace(saved as Pontaj);
      setEditing(null);
    } catch (err) {
      toast.fail(err, t("payroll.pontaj.saveFailed"));
    } finally {
      setBusy(false);
    }
  };
  const remove = async (e: Employee, p: Pontaj) => {
    if (!window.confirm(t("payroll.pontaj.confirmDelete", { name: e.fullName }))) return;
    try {
      await api.payroll.deletePontaj(p.id, companyId);
      qc.setQueryData<Pontaj[]>(key, (old) => (old ?? []).filter((x) => x.id !== p.id));
    } catch {
      // The row stays as it was; the list shows the stored state.
    }
  };
  const cell = (field: keyof RowValues, label: string) => (
    <input
      aria-label={label}
      className="num-input"
      value={values?.[field] ?? ""}
      onChange={(ev) => setValues((old) => (old ? { ...old, [field]: ev.target.value } : old))}
    />
  );
  const cols: [keyof RowValues, string][] = [
    ["workedDays", t("payroll.pontaj.col.worked")],
    ["overtimeHours", t("payroll.pontaj.col.overtime")],
    ["nightHours", t("payroll.pontaj.col.night")],
    ["absenceDays", t("payroll.pontaj.col.absence")],
    ["leaveDays", t("payroll.pontaj.col.leave")],
    ["notes", t("payroll.pontaj.col.notes")],
  ];
  return (
    <section data-testid="payroll-pontaj">
      <div className="row">
        <h3>{t("payroll.pontaj.title", { period })}</h3>
        <button className="btn" onClick={() => window.print()}>
          {t("payroll.print")}
        </button>
      </div>
      {employees.length === 0 ? (
        <p className="muted">{t("payroll.pontaj.empty", { period })}</p>
      ) : (
        <table className="table">
          <thead>
            <tr>
              <th>{t("payroll.col.employee")}</th>
              {cols.map(([field, label]) => (
                <th key={field}>{label}</th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody>
            {employees.map((e) => {
              const p = sheetOf(e.id);
              const open = editing === e.id;
              return (
                <tr key={e.id}>
                  <td>{e.fullName}</td>
                  {cols.map(([field, label]) => (
                    <td key={field} className={field === "notes" ? undefined : "num"}>
                      {open ? cell(field, label) : !p ? "—" : field === "notes" ? p.notes || "—" : String(p[field])}
                    </td>
                  ))}
                  <td>
                    <div className="row-actions">
                      {open ? (
                        <>
                          <button className="btn small primary" disabled={busy} onClick={() => void save(e)}>
                            {t("payroll.pontaj.save")}
                          </button>
                          <button className="btn small" disabled={busy} onClick={() => setEditing(null)}>
                            {t("payroll.cancel")}
                          </button>
                        </>
                      ) : (
                        <>
                          {can(p ? "update_pontaj" : "create_pontaj") && (
                            <button className="btn small" onClick={() => startEdit(e)}>
                              {t("payroll.edit")}
                            </button>
                          )}
                          {p && can("delete_pontaj") && (
                            <button className="btn small danger" onClick={() => void remove(e, p)}>
                              {t("payroll.delete")}
                            </button>
                          )}
                        </>
                      )}
                    </div>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
