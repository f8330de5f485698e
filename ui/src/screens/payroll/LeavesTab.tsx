// The month's medical-leave certificates and the dialog that adds one.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { Chip, FormFoot, Modal } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount } from "../../lib/format";
import { toast } from "../../lib/toast";
import {
  certificateText,
  EMPTY_LEAVE,
  LEAVE_CODES,
  type LeaveValues,
  leaveInput,
  leaveRange,
  leaveRuleNote,
  MATERNAL_RISK,
  type MedicalLeave,
} from "./leaveRules";
import type { Employee } from "./payrollRules";

export function leavesKey(companyId: string, period: string) {
  return ["payroll", "leaves", companyId, period];
}

export function LeavesTab({
  companyId,
  period,
  monthLabel,
  leaves,
  employees,
}: {
  companyId: string;
  period: string;
  monthLabel: string;
  leaves: MedicalLeave[];
  employees: Employee[];
}) {
  const { t, i18n } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const [adding, setAdding] = useState(false);
  const nameOf = (id: string) => employees.find((e) => e.id === id)?.fullName ?? id;
  const codeName = (code: string) =>
    i18n.exists(`payroll.leaves.codes.${code}`) ? `${code} · ${t(`payroll.leaves.codes.${code}`)}` : code;
  const remove = async (l: MedicalLeave) => {
    if (!(await confirmDialog(t("payroll.leaves.confirmDelete"), t("payroll.title")))) return;
    try {
      await api.payroll.deleteConcediu(l.id, companyId);
      await qc.invalidateQueries({ queryKey: leavesKey(companyId, period) });
    } catch (err) {
      toast.fail(err, t("payroll.leaves.deleteFailed"));
    }
  };
  return (
    <section data-testid="payroll-leaves">
      <div className="row">
        <h3>{t("payroll.leaves.title", { period: monthLabel })}</h3>
        {can("create_medical_leave") && (
          <button className="btn primary" onClick={() => setAdding(true)}>
            {t("payroll.leaves.add")}
          </button>
        )}
      </div>
      {leaves.length === 0 ? (
        <p className="muted">{t("payroll.leaves.empty", { period: monthLabel })}</p>
      ) : (
        <div className="table-wrap">
          <table className="table">
            <thead>
              <tr>
                <th>{t("payroll.col.employee")}</th>
                <th>{t("payroll.leaves.col.certificate")}</th>
                <th>{t("payroll.leaves.col.code")}</th>
                <th>{t("payroll.leaves.col.period")}</th>
                <th>{t("payroll.leaves.col.employerDays")}</th>
                <th>{t("payroll.leaves.col.fundDays")}</th>
                <th>{t("payroll.leaves.col.employerAmount")}</th>
                <th>{t("payroll.leaves.col.fundAmount")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {leaves.map((l) => (
                <tr key={l.id}>
                  <td>{nameOf(l.employeeId)}</td>
                  <td>
                    {certificateText(l.serie, l.numar, (serie, numar) =>
                      t("payroll.leaves.certificate", { serie, numar }),
                    )}
                  </td>
                  <td>
                    <Chip tone="accent">{codeName(l.codIndemnizatie)}</Chip>
                  </td>
                  <td>{leaveRange(l.dataInceput, l.dataSfarsit)}</td>
                  <td className="num">{l.zileAngajator}</td>
                  <td className="num">{l.zileFnuass}</td>
                  <td className="num">{formatAmount(l.sumaAngajator)}</td>
                  <td className="num">{formatAmount(l.sumaFnuass)}</td>
                  <td>
                    {can("delete_medical_leave") && (
                      <button className="btn small danger" onClick={() => void remove(l)}>
                        {t("payroll.delete")}
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {adding && (
        <LeaveDialog
          companyId={companyId}
          period={period}
          monthLabel={monthLabel}
          employees={employees}
          onClose={() => setAdding(false)}
        />
      )}
    </section>
  );
}

function LeaveDialog({
  companyId,
  period,
  monthLabel,
  employees,
  onClose,
}: {
  companyId: string;
  period: string;
  monthLabel: string;
  employees: Employee[];
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [v, setV] = useState<LeaveValues>(EMPTY_LEAVE);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<LeaveValues>) => setV((old) => ({ ...old, ...patch }));
  const maternal = v.codIndemnizatie === MATERNAL_RISK;
  const save = async () => {
    setBusy(true);
    try {
      await api.payroll.createConcediu(leaveInput(companyId, period, v));
      await qc.invalidateQueries({ queryKey: leavesKey(companyId, period) });
      onClose();
    } catch (err) {
      setError(errorText(err, t("payroll.leaves.saveFailed")));
    } finally {
      setBusy(false);
    }
  };
  const text = (key: keyof LeaveValues, label: string, extra: { placeholder?: string; maxLength?: number } = {}) => (
    <label className="field">
      <span>{label}</span>
      <input value={v[key]} onChange={(e) => set({ [key]: e.target.value } as Partial<LeaveValues>)} {...extra} />
    </label>
  );
  // Amounts typed the Romanian way, handed on as canonical text.
  const money = (key: "sumaAngajator" | "sumaFnuass" | "bazaCalcul", label: string) => (
    <label className="field">
      <span>{label}</span>
      <NumberInput name={key} value={v[key]} onChange={(x) => set({ [key]: x })} />
    </label>
  );
  const date = (key: "dataAcordare" | "dataInceput" | "dataSfarsit", label: string) => (
    <div className="field">
      <span>{label}</span>
      <DateInput value={v[key]} onChange={(value) => set({ [key]: value })} ariaLabel={label} />
    </div>
  );
  const note = leaveRuleNote(v.dataInceput);
  return (
    <Modal title={t("payroll.leaves.dialog.title")} onClose={onClose} width={720}>
      <p className="muted">{t("payroll.leaves.dialog.sub", { month: monthLabel })}</p>
      <div className="form-grid">
        <label className="field">
          <span>{t("payroll.leaves.dialog.employee")}</span>
          <select value={v.employeeId} onChange={(e) => set({ employeeId: e.target.value })}>
            <option value="">{t("payroll.leaves.dialog.pick")}</option>
            {employees.map((e) => (
              <option key={e.id} value={e.id}>
                {e.fullName}
              </option>
            ))}
          </select>
        </label>
        {text("serie", t("payroll.leaves.dialog.serie"))}
        {text("numar", t("payroll.leaves.dialog.numar"))}
        <label className="field">
          <span>{t("payroll.leaves.dialog.code")}</span>
          <select value={v.codIndemnizatie} onChange={(e) => set({ codIndemnizatie: e.target.value })}>
            {LEAVE_CODES.map((c) => (
              <option key={c} value={c}>
                {c} — {t(`payroll.leaves.codes.${c}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.leaves.dialog.place")}</span>
          <select value={v.locPrescriere} onChange={(e) => set({ locPrescriere: e.target.value })}>
            {[1, 2, 3, 4].map((n) => (
              <option key={n} value={String(n)}>
                {n} — {t(`payroll.leaves.places.${n}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.leaves.dialog.disease")}</span>
          <input
            value={maternal ? "RM" : v.codBoala}
            disabled={maternal}
            maxLength={3}
            onChange={(e) => set({ codBoala: e.target.value.toUpperCase() })}
          />
        </label>
        {date("dataAcordare", t("payroll.leaves.dialog.granted"))}
        {date("dataInceput", t("payroll.leaves.dialog.start"))}
        {date("dataSfarsit", t("payroll.leaves.dialog.end"))}
        {text("zileAngajator", t("payroll.leaves.dialog.employerDays"))}
        {text("zileFnuass", t("payroll.leaves.dialog.fundDays"))}
        {money("sumaAngajator", t("payroll.leaves.dialog.employerAmount"))}
        {money("sumaFnuass", t("payroll.leaves.dialog.fundAmount"))}
        {money("bazaCalcul", t("payroll.leaves.dialog.base"))}
        {text("zileBaza", t("payroll.leaves.dialog.baseDays"))}
        {text("procent", t("payroll.leaves.dialog.percent"), { placeholder: "55/65/75" })}
      </div>
      <div className="muted small" data-testid="leave-note">
        {note !== "standard" ? <p>{t("payroll.leaves.dialog.noteTemporary")}</p> : null}
        {note !== "temporary" ? <p>{t("payroll.leaves.dialog.noteStandard")}</p> : null}
      </div>
      <FormFoot
        error={error}
        saving={busy}
        canSave={v.employeeId !== ""}
        closeLabel={t("payroll.cancel")}
        onClose={onClose}
        saveLabel={t("payroll.leaves.dialog.save")}
        onSave={save}
      />
    </Modal>
  );
}
