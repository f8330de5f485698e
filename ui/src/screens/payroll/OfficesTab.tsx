// The company's registered secondary offices with the employees each reports in D112.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { useCan } from "../../components/useCan";
import { FormFoot, Modal } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { toast } from "../../lib/toast";
import type { Employee } from "./payrollRules";

export interface Office {
  id: string;
  cif: string;
  name: string;
}

export function officesKey(companyId: string) {
  return ["payroll", "offices", companyId];
}

export function OfficesTab({
  companyId,
  company,
  offices,
  employees,
}: {
  companyId: string;
  company: { legalName: string; cui: string } | undefined;
  offices: Office[];
  employees: Employee[];
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const [adding, setAdding] = useState(false);
  const countAt = (cif: string) => employees.filter((e) => (e.sediuCif ?? "") === cif).length;
  const remove = async (o: Office) => {
    if (!(await confirmDialog(t("payroll.offices.confirmDelete", { cif: o.cif }), t("payroll.title")))) return;
    try {
      await api.payroll.deleteSediu(o.id, companyId);
      await qc.invalidateQueries({ queryKey: officesKey(companyId) });
    } catch (err) {
      toast.fail(err, t("payroll.offices.deleteFailed"));
    }
  };
  return (
    <section data-testid="payroll-offices">
      <div className="row">
        <h3>{t("payroll.offices.title")}</h3>
        {can("create_secondary_office") && (
          <button className="btn primary" onClick={() => setAdding(true)}>
            {t("payroll.offices.add")}
          </button>
        )}
      </div>
      <table className="table">
        <thead>
          <tr>
            <th>{t("payroll.offices.col.name")}</th>
            <th>{t("payroll.offices.col.cif")}</th>
            <th className="num">{t("payroll.offices.col.employees")}</th>
            <th />
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>
              {t("payroll.offices.main")} — {company?.legalName ?? "—"}
            </td>
            <td className="mono">{company?.cui ?? "—"}</td>
            <td className="num">{countAt("")}</td>
            <td />
          </tr>
          {offices.map((o) => (
            <tr key={o.id}>
              <td>{o.name || t("payroll.offices.point")}</td>
              <td className="mono">{o.cif}</td>
              <td className="num">{countAt(o.cif)}</td>
              <td>
                {can("delete_secondary_office") && (
                  <button className="btn small danger" onClick={() => void remove(o)}>
                    {t("payroll.delete")}
                  </button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="muted small">{t("payroll.offices.foot")}</p>
      {adding && <OfficeDialog companyId={companyId} onClose={() => setAdding(false)} />}
    </section>
  );
}

function OfficeDialog({ companyId, onClose }: { companyId: string; onClose: () => void }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [cif, setCif] = useState("");
  const [name, setName] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    try {
      await api.payroll.createSediu(companyId, cif.trim(), name.trim());
      await qc.invalidateQueries({ queryKey: officesKey(companyId) });
      onClose();
    } catch (err) {
      setError(errorText(err, t("payroll.offices.saveFailed")));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={t("payroll.offices.dialog.title")} onClose={onClose}>
      <label className="field">
        <span>{t("payroll.offices.dialog.cif")}</span>
        <input value={cif} onChange={(e) => setCif(e.target.value)} />
      </label>
      <label className="field">
        <span>{t("payroll.offices.dialog.name")}</span>
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <FormFoot
        error={error}
        saving={busy}
        canSave={cif.trim() !== ""}
        closeLabel={t("payroll.cancel")}
        onClose={onClose}
        saveLabel={t("payroll.save")}
        onSave={save}
      />
    </Modal>
  );
}
