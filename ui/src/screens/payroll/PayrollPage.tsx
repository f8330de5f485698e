// The payroll of the active company for one month: employees, the pay statement with its
// posting and the month's additions and deductions, medical leaves, secondary offices, the
// gross-net simulator, the timesheet and the D112 preview.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import i18next from "i18next";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { CloseMark } from "../../components/DialogClose";
import { MonthPicker } from "../../components/MonthPicker";
import { DateInput } from "../../components/DateInput";
import { useCan } from "../../components/useCan";
import { Chip, FormFoot, Modal, NeedsCompany, PageHead, QueryErrorBanner } from "../../components/ui";
import { openXmlViewer } from "../../components/viewers/store";
import { confirmDialog, saveDialog } from "../../lib/dialog";
import { ZERO, add, formatDec, parseDec } from "../../lib/decimal";
import { formatAmount, formatDateList } from "../../lib/format";
import { initials } from "../../lib/paging";
import { toast } from "../../lib/toast";
import { keys } from "../../lib/queryClient";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import { IssuesList } from "../declarations/IssuesList";
import type { ValidationIssue } from "../declarations/rules";
import type { MedicalLeave } from "./leaveRules";
import { LeavesTab, leavesKey } from "./LeavesTab";
import { type Office, OfficesTab, officesKey } from "./OfficesTab";
import { TimesheetTab } from "./TimesheetTab";
import {
  EMPTY_EMPLOYEE,
  type Employee,
  type EmployeeValues,
  MIN_BASE_EXCEPTIONS,
  employeeChips,
  employeeInput,
  employeeValues,
  monthBounds,
  searchEmployees,
  simulatorAmount,
} from "./payrollRules";
import { NumberInput } from "../../components/NumberInput";

type Tab = "employees" | "statement" | "leaves" | "offices" | "simulator" | "pontaj";

const MONTHS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];

interface RunRow {
  employeeId: string;
  fullName: string;
  gross: string;
  cas: string;
  cass: string;
  incomeTax: string;
  net: string;
  cam: string;
  spor: string;
  totalRetinut: string;
  netEmployee: string;
}
interface RunResult {
  states: RunRow[];
  totalGross: string;
  totalCas: string;
  totalCass: string;
  totalIncomeTax: string;
  totalNet: string;
  totalCam: string;
  totalRetinut: string;
  posted: boolean;
  entryDate: string;
}
interface MonthItem {
  id: string;
  employeeId: string;
  amount: string;
  kind: string;
}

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

function EmployeesTab({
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

/** "2 persoane în întreținere"; four stands for four or more. */
function dependantsText(t: (key: string, opts?: Record<string, unknown>) => string, n: number): string {
  return n >= 4 ? t("payroll.deduction.fourOrMore") : t("payroll.deduction.dependants", { count: n });
}

/** A save's answer: the row, and the minimum wage a full-time salary falls short of. */
type SavedEmployee = Employee & { belowMinWage?: { minWage: string; month: string } | null };

function EmployeeDialog({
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
                {t("payroll.dialog.partTime", { n })}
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

function StatementTab({
  companyId,
  year,
  month,
  employees,
  result,
  onResult,
}: {
  companyId: string;
  year: number;
  month: number;
  employees: Employee[];
  result: RunResult | null;
  onResult: (r: RunResult) => void;
}) {
  const { t } = useTranslation();
  const bounds = monthBounds(year, month);
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      const r = (await api.payroll.run(companyId, bounds.from, bounds.to)) as RunResult;
      onResult(r);
      if (r.posted) toast.success(t("payroll.run.posted", { net: formatAmount(r.totalNet) }));
      else toast.info(t("payroll.run.nothing"));
    } catch (err) {
      toast.fail(err, t("payroll.run.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section data-testid="payroll-statement">
      <h3>{t("payroll.run.title", { period: bounds.period })}</h3>
      <div className="row">
        <button className="btn primary" disabled={busy} onClick={() => void run()}>
          {busy ? t("payroll.run.running") : t("payroll.run.button")}
        </button>
        <button className="btn" onClick={() => toast.info(t("payroll.run.soon"))}>
          {t("payroll.run.xlsx")}
        </button>
        <button className="btn" onClick={() => window.print()}>
          {t("payroll.print")}
        </button>
      </div>
      {!result ? <p className="muted">{busy ? t("payroll.run.computing") : t("payroll.run.before")}</p> : null}
      {result && result.states.length === 0 ? <p className="muted">{t("payroll.run.nothing")}</p> : null}
      {result && result.states.length > 0 && (
        <table className="table" data-testid="payroll-states">
          <thead>
            <tr>
              <th>{t("payroll.col.employee")}</th>
              <th>{t("payroll.col.gross")}</th>
              <th>{t("payroll.col.cas")}</th>
              <th>{t("payroll.col.cass")}</th>
              <th>{t("payroll.col.tax")}</th>
              <th>{t("payroll.col.net")}</th>
              <th>{t("payroll.col.cam")}</th>
            </tr>
          </thead>
          <tbody>
            {result.states.map((r) => (
              <tr key={r.employeeId}>
                <td>{r.fullName}</td>
                <td className="num">{formatAmount(r.gross)}</td>
                <td className="num">{formatAmount(r.cas)}</td>
                <td className="num">{formatAmount(r.cass)}</td>
                <td className="num">{formatAmount(r.incomeTax)}</td>
                <td className="num">
                  <b>{formatAmount(r.net)}</b>
                </td>
                <td className="num">{formatAmount(r.cam)}</td>
              </tr>
            ))}
            <tr data-testid="payroll-total">
              <td>
                <b>{t("payroll.col.total")}</b>
              </td>
              <td className="num">{formatAmount(result.totalGross)}</td>
              <td className="num">{formatAmount(result.totalCas)}</td>
              <td className="num">{formatAmount(result.totalCass)}</td>
              <td className="num">{formatAmount(result.totalIncomeTax)}</td>
              <td className="num">
                <b>{formatAmount(result.totalNet)}</b>
              </td>
              <td className="num">{formatAmount(result.totalCam)}</td>
            </tr>
          </tbody>
        </table>
      )}
      <p className="muted small">
        {t("payroll.run.minimumBase")}
        {result?.posted ? ` ${t("payroll.run.note", { date: formatDateList(result.entryDate) })}` : null}
      </p>
      <MonthItems companyId={companyId} period={bounds.period} employees={employees} />
    </section>
  );
}

// The month's additions and deductions of one employee, kept beside the statement they feed.
function MonthItems({ companyId, period, employees }: { companyId: string; period: string; employees: Employee[] }) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const [employeeId, setEmployeeId] = useState("");
  const [what, setWhat] = useState<"spor" | "retinere">("spor");
  const [amount, setAmount] = useState("");
  const [kind, setKind] = useState("");
  const key = ["payroll", "items", companyId, period];
  const items = useQuery<{ sporuri: MonthItem[]; retineri: MonthItem[] }>({
    queryKey: key,
    queryFn: async () => ({
      sporuri: (await api.payroll.listSporuri(companyId, period)) as MonthItem[],
      retineri: (await api.payroll.listRetineri(companyId, period)) as MonthItem[],
    }),
  });
  const nameOf = (id: string) => employees.find((e) => e.id === id)?.fullName ?? id;
  const add = async () => {
    try {
      const input: Record<string, unknown> = { companyId, employeeId, period, amount: amount.trim() };
      if (kind.trim() !== "") input.kind = kind.trim();
      if (what === "spor") await api.payroll.createSpor(input);
      else await api.payroll.createRetinere(input);
      setAmount("");
      await qc.invalidateQueries({ queryKey: key });
    } catch (err) {
      toast.fail(err, t("payroll.items.failed"));
    }
  };
  const remove = async (item: MonthItem, spor: boolean) => {
    try {
      if (spor) await api.payroll.deleteSpor(item.id, companyId);
      else await api.payroll.deleteRetinere(item.id, companyId);
      await qc.invalidateQueries({ queryKey: key });
    } catch (err) {
      toast.fail(err, t("payroll.items.failed"));
    }
  };
  const rows = [
    ...(items.data?.sporuri ?? []).map((i) => ({ ...i, spor: true })),
    ...(items.data?.retineri ?? []).map((i) => ({ ...i, spor: false })),
  ];
  return (
    <div className="card" data-testid="payroll-items">
      <h4>{t("payroll.items.title", { period })}</h4>
      <div className="row">
        <select
          aria-label={t("payroll.items.employee")}
          value={employeeId}
          onChange={(e) => setEmployeeId(e.target.value)}
        >
          <option value="">{t("payroll.items.pick")}</option>
          {employees.map((e) => (
            <option key={e.id} value={e.id}>
              {e.fullName}
            </option>
          ))}
        </select>
        <select
          aria-label={t("payroll.items.what")}
          value={what}
          onChange={(e) => setWhat(e.target.value as "spor" | "retinere")}
        >
          <option value="spor">{t("payroll.items.spor")}</option>
          <option value="retinere">{t("payroll.items.retinere")}</option>
        </select>
        <NumberInput
          aria-label={t("payroll.items.amount")}
          placeholder="1.234,56"
          value={amount}
          onChange={setAmount}
        />
        <input
          aria-label={t("payroll.items.kind")}
          placeholder={t("payroll.items.kindHint")}
          value={kind}
          onChange={(e) => setKind(e.target.value)}
        />
        <button className="btn" disabled={employeeId === ""} onClick={() => void add()}>
          {t("payroll.items.add")}
        </button>
      </div>
      {rows.length === 0 ? <p className="muted">{t("payroll.items.empty")}</p> : null}
      {rows.length > 0 && (
        <table className="table compact">
          <tbody>
            {rows.map((r) => (
              <tr key={r.id}>
                <td>{nameOf(r.employeeId)}</td>
                <td>{r.spor ? t("payroll.items.spor") : t("payroll.items.retinere")}</td>
                <td>{r.kind}</td>
                <td className="num">{formatAmount(r.amount)}</td>
                <td>
                  <button className="btn small danger" onClick={() => void remove(r, r.spor)}>
                    {t("payroll.delete")}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

interface SimResult {
  gross: string;
  cas: string;
  cass: string;
  nonTaxable: string;
  deducereEfectiva: string;
  deducereTabel: string;
  carveoutApplied: boolean;
  impozitBase: string;
  impozit: string;
  net: string;
  cam: string;
  totalEmployerCost: string;
  warning: string | null;
}

/** The years the month pickers offer: the rate table's and the current one. */
function offeredYears(current: number): number[] {
  return [...new Set([2025, 2026, 2027, current])].sort((a, b) => a - b);
}

function SimulatorTab() {
  const { t } = useTranslation();
  const now = new Date();
  const [mode, setMode] = useState<"gross" | "net">("gross");
  const [amount, setAmount] = useState("");
  const [dependents, setDependents] = useState(0);
  const [simMonth, setSimMonth] = useState(now.getMonth() + 1);
  const [simYear, setSimYear] = useState(now.getFullYear());
  const [beneficiar, setBeneficiar] = useState(false);
  const [result, setResult] = useState<SimResult | null>(null);
  // The notes name the dependants the shown result was computed for, not the form's current pick.
  const [resultDependents, setResultDependents] = useState(0);
  const [error, setError] = useState("");
  const run = async () => {
    const check = simulatorAmount(amount);
    if (!check.ok) {
      setError(t(`payroll.sim.${check.error}`));
      return;
    }
    setError("");
    const opts = { dependents, beneficiarSumaNetaxabila: beneficiar, month: simMonth, year: simYear };
    try {
      const r =
        mode === "gross"
          ? await api.payroll.simulateSalary(check.text, opts)
          : await api.payroll.simulateSalaryFromNet(check.text, opts);
      setResult(r as SimResult);
      setResultDependents(dependents);
    } catch (err) {
      setError(errorText(err));
    }
  };
  const line = (label: string, value: string, sign = "", strong = false) => (
    <tr>
      <td>{strong ? <b>{label}</b> : label}</td>
      <td className="num">
        {strong ? (
          <b>
            {sign}
            {formatAmount(value)} RON
          </b>
        ) : (
          <>
            {sign}
            {formatAmount(value)} RON
          </>
        )}
      </td>
    </tr>
  );
  const grossLabel = mode === "net" ? `${t("payroll.sim.gross")} ${t("payroll.sim.computed")}` : t("payroll.sim.gross");
  const tableDeduction = Number(result?.deducereTabel ?? 0);
  return (
    <section data-testid="payroll-simulator">
      <h3>{t("payroll.sim.title")}</h3>
      <div className="tabs" role="tablist">
        {(["gross", "net"] as const).map((m) => (
          <button
            key={m}
            role="tab"
            aria-selected={mode === m}
            className={mode === m ? "tab active" : "tab"}
            onClick={() => {
              setMode(m);
              setResult(null);
            }}
          >
            {t(`payroll.sim.mode.${m}`)}
          </button>
        ))}
      </div>
      <div className="row">
        <label className="field">
          <span>{mode === "gross" ? t("payroll.sim.grossLabel") : t("payroll.sim.netLabel")}</span>
          <NumberInput value={amount} onChange={setAmount} onKeyDown={(e) => e.key === "Enter" && void run()} />
        </label>
        <label className="field">
          <span>{t("payroll.sim.dependents")}</span>
          <select value={dependents} onChange={(e) => setDependents(Number(e.target.value))}>
            {[0, 1, 2, 3, 4].map((n) => (
              <option key={n} value={n}>
                {n === 4 ? "≥4" : n}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.month")}</span>
          <select name="simMonth" value={simMonth} onChange={(e) => setSimMonth(Number(e.target.value))}>
            {MONTHS.map((m) => (
              <option key={m} value={m}>
                {t(`payroll.months.${m}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>{t("payroll.year")}</span>
          <select name="simYear" value={simYear} onChange={(e) => setSimYear(Number(e.target.value))}>
            {offeredYears(now.getFullYear()).map((y) => (
              <option key={y} value={y}>
                {y}
              </option>
            ))}
          </select>
        </label>
        <label className="check">
          <input type="checkbox" checked={beneficiar} onChange={(e) => setBeneficiar(e.target.checked)} />
          {t("payroll.sim.beneficiar")}
        </label>
        <button className="btn primary" onClick={() => void run()}>
          {t("payroll.sim.run")}
        </button>
      </div>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      {result && (
        <div data-testid="payroll-sim-result">
          {result.warning ? <div className="banner warn">{result.warning}</div> : null}
          <div className="form-grid" style={{ alignItems: "start" }}>
            <table className="table compact" data-testid="payroll-sim-employee">
              <caption>{t("payroll.sim.employeeTable")}</caption>
              <tbody>
                {line(grossLabel, result.gross)}
                {line(t("payroll.col.cas"), result.cas, "− ")}
                {line(t("payroll.col.cass"), result.cass, "− ")}
                {Number(result.nonTaxable) > 0 ? line(t("payroll.sim.nonTaxable"), result.nonTaxable) : null}
                {Number(result.deducereEfectiva) > 0
                  ? line(t("payroll.sim.deduction"), result.deducereEfectiva, "− ")
                  : null}
                {line(t("payroll.sim.taxBase"), result.impozitBase)}
                {line(t("payroll.col.tax"), result.impozit, "− ")}
                {line(t("payroll.sim.net"), result.net, "", true)}
              </tbody>
            </table>
            <table className="table compact" data-testid="payroll-sim-employer">
              <caption>{t("payroll.sim.employerTable")}</caption>
              <tbody>
                {line(grossLabel, result.gross)}
                {line(t("payroll.sim.cam"), result.cam, "+ ")}
                {line(t("payroll.sim.cost"), result.totalEmployerCost, "", true)}
              </tbody>
            </table>
          </div>
          <ul className="muted" data-testid="payroll-sim-notes">
            {tableDeduction > 0 ? (
              <li>
                {t("payroll.sim.noteDeduction", {
                  amount: formatAmount(result.deducereTabel),
                  n: resultDependents === 4 ? "≥4" : resultDependents,
                  persoane: resultDependents === 1 ? t("payroll.sim.person") : t("payroll.sim.persons"),
                })}
              </li>
            ) : null}
            {tableDeduction > 0 && Number(result.deducereEfectiva) === 0 ? (
              <li>{t("payroll.sim.noteNoDeduction")}</li>
            ) : null}
            {result.carveoutApplied ? (
              <li>{t("payroll.sim.noteCarveout", { amount: formatAmount(result.nonTaxable) })}</li>
            ) : null}
            <li>{t("payroll.sim.noteCci")}</li>
          </ul>
        </div>
      )}
    </section>
  );
}

function D112Dialog({
  companyId,
  year,
  month,
  insured,
  onClose,
}: {
  companyId: string;
  year: number;
  month: number;
  insured: number;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [caen, setCaen] = useState("");
  const [rect, setRect] = useState(false);
  const [error, setError] = useState("");
  const [issues, setIssues] = useState<ValidationIssue[]>([]);
  const name = `d112-${year}-${String(month).padStart(2, "0")}.xml`;
  // The reporting months from July 2026 on follow the new order's rules.
  const newRules = year > 2026 || (year === 2026 && month >= 7);
  const monthLabel = `${t(`payroll.months.${month}`)} ${year}`;
  const caenOk = () => {
    if (/^[0-9]{4}$/.test(caen.trim())) return true;
    setError(t("payroll.d112.badCaen"));
    return false;
  };
  const exportXml = async (skipDukOverride: boolean) => {
    if (!caenOk()) return;
    setError("");
    try {
      if (newRules) toast.info(t("payroll.d112.newRules", { month: t(`payroll.months.${month}`), year }));
      const destPath = await saveDialog({
        title: t("payroll.d112.saveTitle"),
        defaultPath: name,
        filters: [{ name: "XML", extensions: ["xml"] }],
      });
      if (!destPath) return;
      const r = (await api.payroll.exportD112Xml(
        companyId,
        year,
        month,
        caen.trim(),
        destPath,
        rect,
        skipDukOverride,
      )) as { written: boolean; issues: ValidationIssue[] };
      if (!r.written) {
        setIssues(r.issues);
        setError(t("payroll.d112.dukErrors"));
        return;
      }
      toast.success(t("payroll.d112.exported", { insured: t("payroll.d112.insured", { count: insured }) }));
      onClose();
    } catch (err) {
      setError(errorText(err, t("payroll.d112.exportFailed")));
    }
  };
  const preview = async () => {
    if (!caenOk()) return;
    try {
      const xml = (await api.payroll.previewD112Xml(companyId, year, month, caen.trim(), rect)) as string;
      openXmlViewer({ xml, name, docKey: "D112" });
    } catch (err) {
      setError(errorText(err, t("payroll.d112.previewFailed")));
    }
  };
  return (
    <Modal title={t("payroll.d112.open")} onClose={onClose}>
      <p className="muted" data-testid="d112-sub">
        {monthLabel} · {newRules ? t("payroll.d112.subNew") : t("payroll.d112.subOld")}
      </p>
      <label className="field">
        <span>{t("payroll.d112.caen")}</span>
        <input value={caen} onChange={(e) => setCaen(e.target.value)} />
        <small className="muted">{t("payroll.d112.caenHint")}</small>
      </label>
      <label className="field">
        <span>{t("payroll.d112.month")}</span>
        <input value={monthLabel} readOnly />
      </label>
      <label className="check">
        <input type="checkbox" checked={rect} onChange={(e) => setRect(e.target.checked)} />
        {t("payroll.d112.rectificative")}
      </label>
      <IssuesList issues={issues} />
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      <div className="row end">
        <button className="btn" onClick={onClose}>
          {t("payroll.cancel")}
        </button>
        <button className="btn" onClick={() => void preview()}>
          {t("payroll.d112.preview")}
        </button>
        {issues.length > 0 ? (
          <button className="btn danger" onClick={() => void exportXml(true)}>
            {t("payroll.d112.exportAnyway")}
          </button>
        ) : null}
        <button className="btn primary" onClick={() => void exportXml(false)}>
          {t("payroll.d112.export")}
        </button>
      </div>
    </Modal>
  );
}
