// Treasury advances granted to employees and the expense reports that settle them, with
// the per-diem split into its non-taxable and taxable parts.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { NumberInput } from "../../../components/NumberInput";
import { useCan } from "../../../components/useCan";
import { NeedsCompany, PageHead, QueryErrorBanner } from "../../../components/ui";
import { keys } from "../../../lib/queryClient";
import { toast } from "../../../lib/toast";
import type { Company } from "../../../lib/types";
import { useAppState } from "../../../state/appState";
import type { Employee } from "../payrollRules";
import { type Advance, advanceInput, todayUtc } from "./deconturiRules";
import { AdvancesTab } from "./AdvancesTab";
import { ReportsTab } from "./ReportsTab";
import type { ReportRow } from "./deconturiTypes";

type Tab = "advances" | "reports";

export function DeconturiPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const [tab, setTab] = useState<Tab>("advances");
  const advances = useQuery<Advance[]>({
    queryKey: ["deconturi", "advances", companyId],
    queryFn: () => api.deconturi.listAdvances(companyId!) as Promise<Advance[]>,
    enabled: !!companyId,
  });
  const reports = useQuery<ReportRow[]>({
    queryKey: ["deconturi", "reports", companyId],
    queryFn: () => api.deconturi.listReports(companyId!) as Promise<ReportRow[]>,
    enabled: !!companyId,
  });
  const employees = useQuery<Employee[]>({
    queryKey: ["payroll", "employees", companyId],
    queryFn: () => api.payroll.list(companyId!),
    enabled: !!companyId,
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  const [grant, setGrant] = useState({
    employeeId: "",
    amount: "",
    grantedDate: todayUtc(),
    method: "cash",
    notes: "",
  });
  const [granting, setGranting] = useState(false);
  const qc = useQueryClient();
  const can = useCan();
  if (!companyId) return <NeedsCompany title={t("deconturi.title")} message={t("deconturi.noCompany")} />;
  const company = companies.data?.find((c) => c.id === companyId);
  const people = employees.data ?? [];
  const nameOf = (id: string | null) => (id ? (people.find((e) => e.id === id)?.fullName ?? id) : "—");
  const refreshAdvances = () => qc.invalidateQueries({ queryKey: ["deconturi", "advances", companyId] });
  const canGrant = grant.amount.trim() !== "" && grant.grantedDate !== "" && !granting;
  const doGrant = async () => {
    setTab("advances");
    if (!canGrant) return;
    setGranting(true);
    try {
      await api.deconturi.createAdvance(advanceInput(companyId, grant));
      toast.success(t("deconturi.grant.done"));
      setGrant((g) => ({ ...g, employeeId: "", amount: "", notes: "" }));
      await refreshAdvances();
    } catch (err) {
      toast.fail(err, t("deconturi.grant.failed"));
    } finally {
      setGranting(false);
    }
  };
  const advList = advances.data ?? [];
  const repList = reports.data ?? [];
  return (
    <div className="page" data-testid="deconturi">
      <PageHead
        title={t("deconturi.title")}
        line={t("deconturi.subtitle", { company: company?.legalName ?? "—" })}
        actions={
          can("create_treasury_advance") ? (
            <button className="btn primary" disabled={!canGrant} onClick={() => void doGrant()}>
              {t("deconturi.grant.button")}
            </button>
          ) : null
        }
      />
      {can("create_treasury_advance") && (
        <section className="card" data-testid="grant-form">
          <h3>{t("deconturi.grant.title")}</h3>
          <div className="form-grid">
            <label className="field">
              <span>{t("deconturi.grant.employee")}</span>
              <select value={grant.employeeId} onChange={(e) => setGrant({ ...grant, employeeId: e.target.value })}>
                <option value="">{t("deconturi.grant.pick")}</option>
                {people.map((e) => (
                  <option key={e.id} value={e.id}>
                    {e.fullName}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>{t("deconturi.grant.amount")}</span>
              <NumberInput
                name="advanceAmount"
                value={grant.amount}
                onChange={(x) => setGrant({ ...grant, amount: x })}
              />
            </label>
            <div className="field">
              <span>{t("deconturi.grant.date")}</span>
              <DateInput
                value={grant.grantedDate}
                onChange={(v) => setGrant({ ...grant, grantedDate: v })}
                ariaLabel={t("deconturi.grant.date")}
              />
            </div>
            <label className="field">
              <span>{t("deconturi.grant.purpose")}</span>
              <input
                placeholder={t("deconturi.grant.purposeHint")}
                value={grant.notes}
                onChange={(e) => setGrant({ ...grant, notes: e.target.value })}
              />
            </label>
            <label className="field">
              <span>{t("deconturi.grant.method")}</span>
              <select value={grant.method} onChange={(e) => setGrant({ ...grant, method: e.target.value })}>
                <option value="cash">{t("deconturi.grant.cash")}</option>
                <option value="bank">{t("deconturi.grant.bank")}</option>
              </select>
            </label>
          </div>
          <div className="row end">
            <button className="btn primary" disabled={!canGrant} onClick={() => void doGrant()}>
              {granting ? t("deconturi.busy") : t("deconturi.grant.button")}
            </button>
          </div>
        </section>
      )}
      <div className="tabs" role="tablist">
        {(["advances", "reports"] as const).map((key) => (
          <button
            key={key}
            role="tab"
            aria-selected={tab === key}
            className={tab === key ? "tab active" : "tab"}
            onClick={() => setTab(key)}
          >
            {t(`deconturi.tabs.${key}`)}{" "}
            <span className="badge muted">{key === "advances" ? advList.length : repList.length}</span>
          </button>
        ))}
      </div>
      {advances.isError ? <QueryErrorBanner error={advances.error} onRetry={() => void advances.refetch()} /> : null}
      {reports.isError ? <QueryErrorBanner error={reports.error} onRetry={() => void reports.refetch()} /> : null}
      {tab === "advances" && (
        <AdvancesTab companyId={companyId} list={advList} nameOf={nameOf} onChanged={refreshAdvances} />
      )}
      {tab === "reports" && (
        <ReportsTab companyId={companyId} list={repList} advances={advList} people={people} nameOf={nameOf} />
      )}
    </div>
  );
}
