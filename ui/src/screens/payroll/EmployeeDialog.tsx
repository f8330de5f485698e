// The employee form, new or edited, with the minimum-wage warning of a full-time salary.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CloseMark } from "../../components/DialogClose";
import { DateInput } from "../../components/DateInput";
import { FormFoot, Modal } from "../../components/ui";
import { formatAmount } from "../../lib/format";
import type { Company } from "../../lib/types";
import type { Office } from "./OfficesTab";
import {
  EMPTY_EMPLOYEE,
  type Employee,
  type EmployeeValues,
  MIN_BASE_EXCEPTIONS,
  employeeInput,
  employeeValues,
} from "./payrollRules";
import { NumberInput } from "../../components/NumberInput";

/** "2 persoane în întreținere"; four stands for four or more. */
export function dependantsText(t: (key: string, opts?: Record<string, unknown>) => string, n: number): string {
  return n >= 4 ? t("payroll.deduction.fourOrMore") : t("payroll.deduction.dependants", { count: n });
}

/** A save's answer: the row, and the minimum wage a full-time salary falls short of. */
type SavedEmployee = Employee & { belowMinWage?: { minWage: string; month: string } | null };

export function EmployeeDialog({
  companyId,
  company,
  offices,
  employee,
  onClose,
}: {
  companyId: string;
  company: Company | undefined;
  offices: Office[];
  employee: Employee | null;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [v, setV] = useState<EmployeeValues>(() => (employee ? employeeValues(employee) : EMPTY_EMPLOYEE));
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  // The row as last saved: after a save that only warns, the form stays open on it.
  const [stored, setStored] = useState<Employee | null>(employee);
  const [warning, setWarning] = useState("");
  const set = (patch: Partial<EmployeeValues>) => setV((old) => ({ ...old, ...patch }));
  const save = async () => {
    if (v.fullName.trim() === "") {
      setError(t("payroll.nameRequired"));
      return;
    }
    setBusy(true);
    try {
      const input = employeeInput(v, stored ?? undefined);
      const saved = (
        stored
          ? await api.payroll.update(stored.id, companyId, input)
          : await api.payroll.create({ ...input, companyId })
      ) as SavedEmployee;
      await qc.invalidateQueries({ queryKey: ["payroll", "employees", companyId] });
      if (!saved.belowMinWage) {
        onClose();
        return;
      }
      const [y, m] = saved.belowMinWage.month.split("-");
      setStored(saved);
      setError("");
      setWarning(
        t("payroll.dialog.belowMinWage", {
          minWage: formatAmount(saved.belowMinWage.minWage),
          month: `${t(`payroll.months.${Number(m)}`)} ${y}`,
        }),
      );
    } catch (err) {
      setError(errorText(err, t("payroll.saveFailed")));
    } finally {
      setBusy(false);
    }
  };
  type TextKey = "fullName" | "cnp" | "oreNorma" | "functia" | "codCor";
  const field = (key: TextKey, label: string, maxLength?: number) => (
    <label className="field">
      <span>{label}</span>
      <input name={key} value={v[key]} maxLength={maxLength} onChange={(e) => set({ [key]: e.target.value })} />
    </label>
  );
  const amountField = (key: "grossSalary" | "childDeduction", label: string, hint?: string) => (
    <label className="field">
      <span>{label}</span>
      <NumberInput name={key} value={v[key]} onChange={(x) => set({ [key]: x })} />
      {hint ? <small className="muted">{hint}</small> : null}
    </label>
  );
  const dateField = (key: "employmentDate" | "contractEndDate", label: string, hint?: string) => (
    <label className="field">
      <span>{label}</span>
      <DateInput name={key} value={v[key]} onChange={(x) => set({ [key]: x })} />
      {hint ? <small className="muted">{hint}</small> : null}
    </label>
  );
  return (
    <Modal
      title={employee ? t("payroll.dialog.editTitle", { name: employee.fullName }) : t("payroll.newEmployee")}
      onClose={onClose}
      width={720}
    >
      <CloseMark label={t("shared.common.close")} />
      <p className="muted">{t("payroll.dialog.sub")}</p>
      {/* Equal columns: a long option must not widen its column past the dialog. */}
      <div className="form-grid" style={{ gridTemplateColumns: "minmax(0, 1fr) minmax(0, 1fr)" }}>
        {field("fullName", t("payroll.dialog.fullName"))}
        {field("cnp", t("payroll.dialog.cnp"))}
        {amountField("grossSalary", t("payroll.dialog.gross"))}
        <label className="field">
          <span>{t("payroll.dialog.deduction")}</span>
          <select name="dependants" value={v.dependants} onChange={(e) => set({ dependants: e.target.value })}>
            <option value="">{t("payroll.deduction.none")}</option>
            {[0, 1, 2, 3, 4].map((n) => (
              <option key={n} value={String(n)}>
                {dependantsText(t, n)}
              </option>
            ))}
          </select>
          <small className="muted">{t("payroll.dialog.deductionHint")}</small>
        </label>
        {amountField("childDeduction", t("payroll.dialog.children"), t("payroll.dialog.childrenHint"))}
        <label className="field">
          <span>{t("payroll.dialog.contract")}</span>
          <select name="tipContract" value={v.tipContract} onChange={(e) => set({ tipContract: e.target.value })}>
            <option value="N">{t("payroll.dialog.fullTime")}</option>
            {[1, 2, 3, 4, 5, 6, 7].map((n) => (
              <option key={n} value={`P${n}`}>
                {t("payroll.dialog.partTime", { count: n })}
              </option>
            ))}
          </select>
        </label>
        {field("oreNorma", t("payroll.dialog.hours"))}
        {dateField("employmentDate", t("payroll.dialog.hired"))}
        {dateField("contractEndDate", t("payroll.dialog.ended"), t("payroll.dialog.endedHint"))}
        <label className="field">
          <span>{t("payroll.dialog.retired")}</span>
          <select
            name="pensionar"
            value={v.pensionar ? "1" : "0"}
            onChange={(e) => set({ pensionar: e.target.value === "1" })}
          >
            <option value="1">{t("shared.common.yes")}</option>
            <option value="0">{t("shared.common.no")}</option>
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.dialog.exception")}</span>
          <select
            name="exceptieCasMin"
            value={v.exceptieCasMin}
            onChange={(e) => set({ exceptieCasMin: e.target.value })}
          >
            <option value="">{t("payroll.dialog.noException")}</option>
            {MIN_BASE_EXCEPTIONS.map((code) => (
              <option key={code} value={code}>
                {t(`payroll.dialog.exceptions.${code}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.dialog.office")}</span>
          <select name="sediuCif" value={v.sediuCif} onChange={(e) => set({ sediuCif: e.target.value })}>
            <option value="">
              {t("payroll.offices.main")}
              {company?.cui ? ` · ${company.cui}` : ""}
            </option>
            {offices.map((o) => (
              <option key={o.id} value={o.cif}>
                {o.name ? `${o.name} · ${o.cif}` : o.cif}
              </option>
            ))}
          </select>
        </label>
        {field("functia", t("payroll.dialog.job"))}
        {field("codCor", t("payroll.dialog.cor"), 6)}
        <div className="wide">
          <label className="check">
            <input type="checkbox" checked={v.beneficiar} onChange={(e) => set({ beneficiar: e.target.checked })} />
            {t("payroll.dialog.beneficiar")}
          </label>
          <small className="muted">{t("payroll.dialog.beneficiarHint")}</small>
        </div>
      </div>
      {warning && (
        <div className="banner warn" role="status">
          {warning}
        </div>
      )}
      <FormFoot
        error={error}
        saving={busy}
        closeLabel={warning ? t("payroll.dialog.done") : t("payroll.cancel")}
        onClose={onClose}
        saveLabel={t("payroll.save")}
        onSave={save}
      />
    </Modal>
  );
}
