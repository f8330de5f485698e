// The payroll of the active company for one month: employees, the pay statement with its
// posting and the month's additions and deductions, medical leaves, secondary offices, the
// gross-net simulator, the timesheet and the D112 preview.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import i18next from "i18next";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { MonthPicker } from "../../components/MonthPicker";
import { useCan } from "../../components/useCan";
import { NeedsCompany, PageHead, QueryErrorBanner } from "../../components/ui";
import { saveDialog } from "../../lib/dialog";
import { ZERO, add, formatDec, parseDec } from "../../lib/decimal";
import { toast } from "../../lib/toast";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import type { MedicalLeave } from "./leaveRules";
import { LeavesTab, leavesKey } from "./LeavesTab";
import { type Office, OfficesTab, officesKey } from "./OfficesTab";
import { TimesheetTab } from "./TimesheetTab";
import { type Employee, monthBounds } from "./payrollRules";
import { D112Dialog } from "./D112Dialog";
import { EmployeeDialog } from "./EmployeeDialog";
import { EmployeesTab } from "./EmployeesTab";
import { SimulatorTab } from "./SimulatorTab";
import { type RunResult, StatementTab } from "./StatementTab";

type Tab = "employees" | "statement" | "leaves" | "offices" | "simulator" | "pontaj";

export function PayrollPage() {
  const { t } = useTranslation();
  const companyId = useAppState((s) => s.activeCompanyId);
  const now = new Date();
  const [year, setYear] = useState(now.getFullYear());
  const [month, setMonth] = useState(now.getMonth() + 1);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [tab, setTab] = useState<Tab>("employees");
  const [search, setSearch] = useState("");
  // The last run's result belongs to its month: another month starts without one.
  const [runResult, setRunResult] = useState<RunResult | null>(null);
  const [editing, setEditing] = useState<Employee | "new" | null>(null);
  const [d112Open, setD112Open] = useState(false);
  const can = useCan();
  const employees = useQuery<Employee[]>({
    queryKey: ["payroll", "employees", companyId],
    queryFn: () => api.payroll.list(companyId!),
    enabled: !!companyId,
  });
  const period = monthBounds(year, month).period;
  const leaves = useQuery<MedicalLeave[]>({
    queryKey: leavesKey(companyId ?? "", period),
    queryFn: () => api.payroll.listConcedii(companyId!, period) as Promise<MedicalLeave[]>,
    enabled: !!companyId,
  });
  const offices = useQuery<Office[]>({
    queryKey: officesKey(companyId ?? ""),
    queryFn: () => api.payroll.listSedii(companyId!) as Promise<Office[]>,
    enabled: !!companyId,
  });
  const companies = useQuery<Company[]>({ queryKey: keys.companies, queryFn: () => api.companies.list() });
  if (!companyId) return <NeedsCompany title={t("payroll.title")} message={t("payroll.noCompany")} />;
  const list = employees.data ?? [];
  const active = list.filter((e) => e.active);
  const fund = active.reduce((sum, e) => add(sum, parseDec(e.grossSalary) ?? ZERO), ZERO);
  const company = companies.data?.find((c) => c.id === companyId);
  const tabs: Tab[] = ["employees", "statement", "leaves", "offices", "simulator", "pontaj"];
  const counts: Partial<Record<Tab, number>> = {
    employees: list.length,
    leaves: (leaves.data ?? []).length,
    offices: (offices.data ?? []).length + 1,
  };
  const monthLabel = `${t(`payroll.months.${month}`)} ${year}`;

  return (
    <div className="page" data-testid="payroll">
      <PageHead
        title={t("payroll.title")}
        line={`${t(`payroll.months.${month}`)} ${year} · ${t("payroll.activeCount", { count: active.length })} · ${t("payroll.fund", { amount: formatDec(fund) })}`}
        actions={
          <>
            <MonthPicker
              year={year}
              month={month}
              open={pickerOpen}
              setOpen={setPickerOpen}
              onYear={(y) => {
                setYear(y);
                setRunResult(null);
              }}
              onPick={(m) => {
                setMonth(m);
                setRunResult(null);
                setPickerOpen(false);
              }}
            />
            <button className="btn primary" hidden={!can("create_employee")} onClick={() => setEditing("new")}>
              {t("payroll.newEmployee")}
            </button>
            <button
              className="btn"
              hidden={!can("export_reges_register")}
              title={t("payroll.reges.tooltip")}
              onClick={() => void exportReges(companyId)}
            >
              {t("payroll.reges.button")}
            </button>
            <button className="btn" onClick={() => setD112Open(true)}>
              {t("payroll.d112.open")}
            </button>
          </>
        }
      />
      <div className="banner info" data-testid="payroll-rules-banner">
        <span>
          <b>{t("payroll.banner.title")}</b> {t("payroll.banner.applies")} <b>{t("payroll.banner.month")}</b>
          {t("payroll.banner.structure")}
        </span>
      </div>
      <div className="tabs" role="tablist">
        {tabs.map((key) => (
          <button
            key={key}
            role="tab"
            aria-selected={tab === key}
            className={tab === key ? "tab active" : "tab"}
            onClick={() => setTab(key)}
          >
            {t(`payroll.tabs.${key}`)}
            {counts[key] !== undefined ? (
              <>
                {" "}
                <span className="badge muted">{counts[key]}</span>
              </>
            ) : null}
          </button>
        ))}
      </div>
      {employees.isError ? <QueryErrorBanner error={employees.error} onRetry={() => void employees.refetch()} /> : null}
      {tab === "employees" && (
        <EmployeesTab companyId={companyId} list={list} search={search} onSearch={setSearch} onEdit={setEditing} />
      )}
      {tab === "statement" && (
        <StatementTab
          companyId={companyId}
          year={year}
          month={month}
          employees={active}
          result={runResult}
          onResult={setRunResult}
        />
      )}
      {tab === "leaves" && (
        <LeavesTab
          companyId={companyId}
          period={period}
          monthLabel={monthLabel}
          leaves={leaves.data ?? []}
          employees={list}
        />
      )}
      {tab === "offices" && (
        <OfficesTab companyId={companyId} company={company} offices={offices.data ?? []} employees={list} />
      )}
      {tab === "simulator" && <SimulatorTab />}
      {tab === "pontaj" && <TimesheetTab companyId={companyId} period={period} employees={active} />}
      {editing && (
        <EmployeeDialog
          companyId={companyId}
          company={company}
          offices={offices.data ?? []}
          employee={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
        />
      )}
      {d112Open && (
        <D112Dialog
          companyId={companyId}
          year={year}
          month={month}
          insured={active.length}
          onClose={() => setD112Open(false)}
        />
      )}
    </div>
  );
}

async function exportReges(companyId: string) {
  const t = i18next.t.bind(i18next);
  try {
    const path = await saveDialog({
      title: t("payroll.reges.dialog"),
      defaultPath: "registru-salariati-reges.csv",
      filters: [{ name: "CSV", extensions: ["csv"] }],
    });
    if (!path) return;
    await api.payroll.exportRegesRegister(companyId, path);
    toast.success(t("payroll.reges.done"));
  } catch (err) {
    toast.fail(err, t("payroll.reges.failed"));
  }
}
