// The company's payroll configuration: ledger accounts of the payroll postings and the
// per-diem amounts, each overriding the default shown beside it.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { useCan } from "../../components/useCan";
import { toast } from "../../lib/toast";
import { useAppState } from "../../state/appState";
import { isMissingCommand } from "../dashboard/dashboard";
import { Chip, SettingsCard } from "./parts";
import { PAYROLL_FIELDS, type PayrollValues, payrollInput, payrollValuesOf } from "./payrollConfig";
import { NumberInput } from "../../components/NumberInput";

const RATES = [
  ["cas", "25%", "25%"],
  ["cass", "10%", "10%"],
  ["impozit", "10%", "10%"],
  ["cam", "2,25%", "2,25%"],
  ["salariuMinim", "4.050 lei", "4.325 lei"],
  ["sumaNeimpozabila", "300 lei", "200 lei"],
  ["plafonScutire", "4.300 lei", "4.600 lei"],
] as const;

export function PayrollConfigCard() {
  const { t } = useTranslation();
  const can = useCan();
  const qc = useQueryClient();
  const companyId = useAppState((s) => s.activeCompanyId)!;
  const key = ["payrollConfig", companyId];
  const q = useQuery<Record<string, unknown>>({
    queryKey: key,
    queryFn: () => api.payrollConfig.get(companyId),
    retry: false,
  });
  const [values, setValues] = useState<PayrollValues>(() => payrollValuesOf(undefined));
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (q.data) {
      setValues(payrollValuesOf(q.data));
      setDirty(false);
    }
  }, [q.data]);
  const missing = isMissingCommand(q.error);
  const override = q.data?.isOverride === true;

  const apply = (answer: unknown) => {
    qc.setQueryData(key, answer);
    setValues(payrollValuesOf(answer as Record<string, unknown>));
    setDirty(false);
  };
  const save = async () => {
    setBusy(true);
    try {
      apply(await api.payrollConfig.set(companyId, payrollInput(values)));
      toast.success(t("gl_more.payrollConfig.saved"));
    } catch (err) {
      toast.fail(err, t("gl_more.payrollConfig.saveError"));
    } finally {
      setBusy(false);
    }
  };
  const reset = async () => {
    try {
      apply(await api.payrollConfig.reset(companyId));
      toast.success(t("gl_more.payrollConfig.resetDone"));
    } catch (err) {
      toast.fail(err, t("gl_more.payrollConfig.resetError"));
    }
  };

  const table = (group: "account" | "diurna") => (
    <table className="table compact">
      <tbody>
        {PAYROLL_FIELDS.filter((f) => f.group === group).map((f) => (
          <tr key={f.read} data-field={f.read}>
            <td>{t(`gl_more.payrollConfig.${f.label}`)}</td>
            {group === "account" ? <td className="muted">{f.fallback}</td> : null}
            <td>
              {group === "diurna" ? (
                <NumberInput
                  aria-label={t(`gl_more.payrollConfig.${f.label}`)}
                  placeholder={f.fallback.replace(".", ",")}
                  style={values[f.read].trim() !== f.fallback ? { borderColor: "var(--accent)" } : undefined}
                  value={values[f.read]}
                  disabled={missing || !can("set_payroll_config_cmd")}
                  onChange={(x) => {
                    setValues((v) => ({ ...v, [f.read]: x }));
                    setDirty(true);
                  }}
                />
              ) : (
                <input
                  aria-label={t(`gl_more.payrollConfig.${f.label}`)}
                  placeholder={f.fallback}
                  style={values[f.read].trim() !== f.fallback ? { borderColor: "var(--accent)" } : undefined}
                  value={values[f.read]}
                  disabled={missing || !can("set_payroll_config_cmd")}
                  onChange={(e) => {
                    setValues((v) => ({ ...v, [f.read]: e.target.value }));
                    setDirty(true);
                  }}
                />
              )}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );

  return (
    <SettingsCard
      id="payrollConfig"
      title={t("gl_more.payrollConfig.title")}
      chip={override ? <Chip tone="accent">{t("gl_more.payrollConfig.override")}</Chip> : null}
      actions={
        <>
          {dirty && !missing ? (
            <button className="btn small primary" disabled={busy} onClick={() => void save()}>
              {busy ? t("gl_more.payrollConfig.saving") : t("gl_more.payrollConfig.save")}
            </button>
          ) : null}
          {override && can("reset_payroll_config_cmd") ? (
            <button className="btn small" onClick={() => void reset()}>
              {t("gl_more.payrollConfig.reset")}
            </button>
          ) : null}
        </>
      }
    >
      {missing ? <p className="muted">{t("gl_more.payrollConfig.later")}</p> : null}
      <h3>{t("gl_more.payrollConfig.accountMap.title")}</h3>
      <p className="muted">{t("gl_more.payrollConfig.subtitle")}</p>
      {table("account")}
      <h3>{t("gl_more.payrollConfig.diurna.title")}</h3>
      <p className="muted">{t("gl_more.payrollConfig.diurna.subtitle")}</p>
      {table("diurna")}
      <h3>{t("gl_more.payrollConfig.rates2026.title")}</h3>
      <table className="table compact" data-testid="payroll-rates">
        <tbody>
          {RATES.map(([k, first, second]) => (
            <tr key={k}>
              <td>{t(`gl_more.payrollConfig.rates2026.${k}`)}</td>
              <td>{first}</td>
              <td>{second}</td>
            </tr>
          ))}
          <tr>
            <td>{t("gl_more.payrollConfig.rates2026.deducere")}</td>
            <td colSpan={2}>{t("gl_more.payrollConfig.rates2026.deducereFormula")}</td>
          </tr>
        </tbody>
      </table>
      <p className="muted">{t("gl_more.payrollConfig.rates2026.note")}</p>
    </SettingsCard>
  );
}
