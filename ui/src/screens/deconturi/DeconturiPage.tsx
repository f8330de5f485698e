// Treasury advances granted to employees and the expense reports that settle them, with
// the per-diem split into its non-taxable and taxable parts.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { DateInput } from "../../components/DateInput";
import { NumberInput } from "../../components/NumberInput";
import { useCan } from "../../components/useCan";
import { Chip, NeedsCompany, PageHead, QueryErrorBanner } from "../../components/ui";
import { confirmDialog } from "../../lib/dialog";
import { formatAmount, formatDateList, toNumber } from "../../lib/format";
import { keys } from "../../lib/queryClient";
import { toast } from "../../lib/toast";
import type { Company } from "../../lib/types";
import { useAppState } from "../../state/appState";
import type { Employee } from "../payroll/payrollRules";
import {
  type Advance,
  advanceInput,
  advanceRemaining,
  CATEGORIES,
  delegationDays,
  EMPTY_LINE,
  filledLines,
  type LineValues,
  type ReportValues,
  reportInput,
  todayUtc,
} from "./deconturiRules";

interface ReportRow {
  id: string;
  reportDate: string;
  employeeId: string | null;
  destination: string | null;
  diurnaAcordata: string | null;
  diurnaImpozabila: string | null;
  delegationFrom: string | null;
  delegationTo: string | null;
  days: number | null;
  status: string;
}
interface DiurnaCalc {
  diurnaAcordata: string;
  diurnaNeimpozabila: string;
  diurnaImpozabila: string;
  limitAZi: string;
  limitBZi: string;
  capZi: string;
  workingDaysUsed: number;
}
interface ReportLine {
  id: string;
  category: string;
  description: string | null;
  amount: string;
  vatAmount: string | null;
  accountCode: string | null;
}
interface ReportDetail {
  report: ReportRow;
  diurnaCalc?: DiurnaCalc | null;
  lines: ReportLine[];
}

type Tab = "advances" | "reports";

const STATUS_TONE: Record<string, "accent" | "ok" | "muted" | "warn"> = {
  granted: "accent",
  settled: "ok",
  returned: "muted",
  draft: "warn",
  approved: "ok",
};

function StatusBadge({ status }: { status: string }) {
  const { t, i18n } = useTranslation();
  const known = i18n.exists(`deconturi.status.${status}`);
  return <Chip tone={STATUS_TONE[status] ?? "muted"}>{known ? t(`deconturi.status.${status}`) : status}</Chip>;
}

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
  if (!companyId) return <NeedsCompany title={t("deconturi.title")} />;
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

function AdvancesTab({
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

const EMPTY_REPORT = (): ReportValues => ({
  advanceId: "",
  employeeId: "",
  destination: "",
  delegationFrom: "",
  delegationTo: "",
  days: "",
  diurnaAcordata: "",
  salariuBaza: "",
  reportDate: todayUtc(),
  notes: "",
});

function ReportsTab({
  companyId,
  list,
  advances,
  people,
  nameOf,
}: {
  companyId: string;
  list: ReportRow[];
  advances: Advance[];
  people: Employee[];
  nameOf: (id: string | null) => string;
}) {
  const { t } = useTranslation();
  const qc = useQueryClient();
  const can = useCan();
  const [v, setV] = useState<ReportValues>(EMPTY_REPORT);
  const [lines, setLines] = useState<LineValues[]>([{ ...EMPTY_LINE }]);
  const [calc, setCalc] = useState<DiurnaCalc | null>(null);
  const [creating, setCreating] = useState(false);
  const [detail, setDetail] = useState<ReportDetail | null>(null);
  const [approving, setApproving] = useState<string | null>(null);
  const [approveDate, setApproveDate] = useState(todayUtc());
  const [busy, setBusy] = useState(false);
  const calendarDays = delegationDays(v.delegationFrom, v.delegationTo);
  const set = (patch: Partial<ReportValues>) => {
    const next = { ...v, ...patch };
    // The calendar interval fills the days; a changed input hides the computed per diem.
    const days = delegationDays(next.delegationFrom, next.delegationTo);
    if (("delegationFrom" in patch || "delegationTo" in patch) && days !== null) next.days = String(days);
    if ("delegationFrom" in patch || "days" in patch || "diurnaAcordata" in patch || "salariuBaza" in patch)
      setCalc(null);
    setV(next);
  };
  const refresh = () =>
    Promise.all([
      qc.invalidateQueries({ queryKey: ["deconturi", "reports", companyId] }),
      qc.invalidateQueries({ queryKey: ["deconturi", "advances", companyId] }),
    ]);
  const canCompute =
    v.diurnaAcordata.trim() !== "" && v.days.trim() !== "" && v.salariuBaza.trim() !== "" && v.delegationFrom !== "";
  const compute = async () => {
    const [year, month] = v.delegationFrom.split("-").map(Number);
    try {
      const r = (await api.deconturi.computeDiurna(
        companyId,
        v.diurnaAcordata.trim(),
        Number.parseInt(v.days, 10),
        v.salariuBaza.trim(),
        year,
        month,
      )) as DiurnaCalc;
      setCalc(r);
    } catch {
      setCalc(null);
    }
  };
  const canCreate = v.reportDate !== "" && filledLines(lines).length > 0 && !creating;
  const create = async () => {
    setCreating(true);
    try {
      const d = (await api.deconturi.createReport(reportInput(companyId, v, lines))) as ReportDetail;
      toast.success(t("deconturi.reports.created"));
      setV(EMPTY_REPORT());
      setLines([{ ...EMPTY_LINE }]);
      setCalc(null);
      setDetail(d);
      await refresh();
    } catch (err) {
      toast.fail(err, t("deconturi.reports.createFailed"));
    } finally {
      setCreating(false);
    }
  };
  const open = async (r: ReportRow) => {
    try {
      setDetail((await api.deconturi.getReport(r.id, companyId)) as ReportDetail);
    } catch (err) {
      toast.fail(err, t("deconturi.reports.loadFailed"));
    }
  };
  const approve = async (r: ReportRow) => {
    setBusy(true);
    try {
      const d = (await api.deconturi.approveReport(r.id, companyId, approveDate)) as ReportDetail;
      toast.success(t("deconturi.reports.approved"));
      setApproving(null);
      setDetail(d);
      await refresh();
    } catch (err) {
      toast.fail(err, t("deconturi.reports.approveFailed"));
    } finally {
      setBusy(false);
    }
  };
  const remove = async (r: ReportRow) => {
    if (!(await confirmDialog(t("deconturi.reports.confirmDelete"), t("deconturi.title")))) return;
    try {
      await api.deconturi.deleteReport(r.id, companyId);
      toast.success(t("deconturi.reports.deleted"));
      if (detail?.report.id === r.id) setDetail(null);
      await refresh();
    } catch (err) {
      toast.fail(err, t("deconturi.deleteFailed"));
    }
  };
  const setLine = (i: number, patch: Partial<LineValues>) =>
    setLines((old) => old.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  const text = (key: keyof ReportValues, label: string, extra: Record<string, string> = {}) => (
    <label className="field">
      <span>{label}</span>
      <input value={v[key]} onChange={(e) => set({ [key]: e.target.value })} {...extra} />
    </label>
  );
  const money = (key: "diurnaAcordata" | "salariuBaza", label: string) => (
    <label className="field">
      <span>{label}</span>
      <NumberInput name={key} value={v[key]} onChange={(x) => set({ [key]: x })} />
    </label>
  );
  const date = (key: "delegationFrom" | "delegationTo" | "reportDate", label: string) => (
    <div className="field">
      <span>{label}</span>
      <DateInput value={v[key]} onChange={(value) => set({ [key]: value })} ariaLabel={label} />
    </div>
  );
  return (
    <section data-testid="reports">
      {can("create_expense_report") && (
        <div className="card" data-testid="report-form">
          <h3>{t("deconturi.reports.newTitle")}</h3>
          <div className="form-grid">
            <label className="field">
              <span>{t("deconturi.reports.employee")}</span>
              <select value={v.employeeId} onChange={(e) => set({ employeeId: e.target.value })}>
                <option value="">{t("deconturi.grant.pick")}</option>
                {people.map((e) => (
                  <option key={e.id} value={e.id}>
                    {e.fullName}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>{t("deconturi.reports.advance")}</span>
              <select value={v.advanceId} onChange={(e) => set({ advanceId: e.target.value })}>
                <option value="">{t("deconturi.reports.noAdvance")}</option>
                {advances
                  .filter((a) => a.status === "granted")
                  .map((a) => (
                    <option key={a.id} value={a.id}>
                      {formatDateList(a.grantedDate)} · {formatAmount(a.amount)} · {nameOf(a.employeeId)}
                    </option>
                  ))}
              </select>
            </label>
            {text("destination", t("deconturi.reports.destination"))}
            {date("delegationFrom", t("deconturi.reports.from"))}
            {date("delegationTo", t("deconturi.reports.to"))}
            <label className="field">
              <span>{t("deconturi.reports.days")}</span>
              <input type="number" min="1" value={v.days} onChange={(e) => set({ days: e.target.value })} />
              {calendarDays !== null ? (
                <small className="muted">{t("deconturi.reports.calendarDays", { count: calendarDays })}</small>
              ) : null}
            </label>
            {money("diurnaAcordata", t("deconturi.reports.perDiem"))}
            {money("salariuBaza", t("deconturi.reports.salary"))}
            {date("reportDate", t("deconturi.reports.date"))}
            {text("notes", t("deconturi.reports.notes"))}
          </div>
          {canCompute ? (
            <button className="btn" onClick={() => void compute()}>
              {t("deconturi.reports.compute")}
            </button>
          ) : null}
          {calc ? <DiurnaPanel calc={calc} days={v.days} /> : null}
          <h4>{t("deconturi.lines.title")}</h4>
          <table className="table compact line-inputs" data-testid="report-lines">
            <thead>
              <tr>
                <th>{t("deconturi.lines.category")}</th>
                <th>{t("deconturi.lines.description")}</th>
                <th>{t("deconturi.lines.amount")}</th>
                <th>{t("deconturi.lines.vat")}</th>
                <th>{t("deconturi.lines.account")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {lines.map((l, i) => (
                // biome-ignore lint/suspicious/noArrayIndexKey: rows have no identity before saving
                <tr key={i}>
                  <td>
                    <select
                      aria-label={t("deconturi.lines.category")}
                      value={l.category}
                      onChange={(e) => setLine(i, { category: e.target.value })}
                    >
                      {CATEGORIES.map((c) => (
                        <option key={c} value={c}>
                          {t(`deconturi.categories.${c}`)}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <input
                      aria-label={t("deconturi.lines.description")}
                      value={l.description}
                      onChange={(e) => setLine(i, { description: e.target.value })}
                    />
                  </td>
                  <td>
                    <NumberInput
                      aria-label={t("deconturi.lines.amount")}
                      name="lineAmount"
                      value={l.amount}
                      onChange={(x) => setLine(i, { amount: x })}
                    />
                  </td>
                  <td>
                    <NumberInput
                      aria-label={t("deconturi.lines.vat")}
                      name="lineVat"
                      placeholder="—"
                      value={l.vatAmount}
                      onChange={(x) => setLine(i, { vatAmount: x })}
                    />
                  </td>
                  <td>
                    <input
                      aria-label={t("deconturi.lines.account")}
                      placeholder="auto"
                      value={l.accountCode}
                      onChange={(e) => setLine(i, { accountCode: e.target.value })}
                    />
                  </td>
                  <td>
                    <button
                      className="btn small"
                      aria-label={t("deconturi.lines.remove")}
                      disabled={lines.length === 1}
                      onClick={() => setLines((old) => old.filter((_, j) => j !== i))}
                    >
                      ×
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <div className="row between">
            <button className="btn" onClick={() => setLines((old) => [...old, { ...EMPTY_LINE }])}>
              {t("deconturi.lines.add")}
            </button>
            <button className="btn primary" disabled={!canCreate} onClick={() => void create()}>
              {creating ? t("deconturi.reports.creating") : t("deconturi.reports.save")}
            </button>
          </div>
        </div>
      )}
      <h3>{t("deconturi.reports.listTitle")}</h3>
      {list.length === 0 ? (
        <div className="muted">
          <p>{t("deconturi.reports.empty")}</p>
          <p>{t("deconturi.reports.emptyHint")}</p>
        </div>
      ) : (
        <table className="table" data-testid="report-list">
          <thead>
            <tr>
              <th>{t("deconturi.col.date")}</th>
              <th>{t("deconturi.col.employee")}</th>
              <th>{t("deconturi.col.destination")}</th>
              <th className="num">{t("deconturi.col.perDiem")}</th>
              <th>{t("deconturi.col.status")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {list.map((r) => (
              <tr
                key={r.id}
                className={detail?.report.id === r.id ? "selected" : undefined}
                onClick={() => void open(r)}
              >
                <td>{formatDateList(r.reportDate)}</td>
                <td>{nameOf(r.employeeId)}</td>
                <td>{r.destination || "—"}</td>
                <td className="num">
                  {r.diurnaAcordata ? formatAmount(r.diurnaAcordata) : "—"}
                  {toNumber(r.diurnaImpozabila) > 0 ? (
                    <>
                      {" "}
                      <span className="badge" title={t("deconturi.reports.taxableBadge")}>
                        !
                      </span>
                    </>
                  ) : null}
                </td>
                <td>
                  <StatusBadge status={r.status} />
                </td>
                <td onClick={(e) => e.stopPropagation()}>
                  {r.status === "draft" && (
                    <div className="row-actions">
                      {approving === r.id ? (
                        <span className="row" data-testid="approve-form">
                          <b>{t("deconturi.reports.approveTitle")}</b>
                          <DateInput
                            value={approveDate}
                            onChange={setApproveDate}
                            ariaLabel={t("deconturi.reports.approveDate")}
                          />
                          <button className="btn small primary" disabled={busy} onClick={() => void approve(r)}>
                            {busy ? t("deconturi.busy") : t("deconturi.reports.confirmApprove")}
                          </button>
                        </span>
                      ) : (
                        can("approve_expense_report") && (
                          <button
                            className="btn small"
                            onClick={() => {
                              setApproveDate(todayUtc());
                              setApproving(r.id);
                            }}
                          >
                            {t("deconturi.reports.approve")}
                          </button>
                        )
                      )}
                      {can("delete_expense_report") && (
                        <button className="btn small danger" onClick={() => void remove(r)}>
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
      {detail ? <ReportDetailView detail={detail} /> : null}
    </section>
  );
}

function DiurnaPanel({ calc, days }: { calc: DiurnaCalc; days: string }) {
  const { t } = useTranslation();
  const taxable = toNumber(calc.diurnaImpozabila) > 0;
  return (
    <div className="card" data-testid="diurna-panel">
      <dl>
        <dt>{t("deconturi.diurna.granted")}</dt>
        <dd>{formatAmount(calc.diurnaAcordata)}</dd>
        <dt>{t("deconturi.diurna.nonTaxable")}</dt>
        <dd className="ok">{formatAmount(calc.diurnaNeimpozabila)}</dd>
        <dt>{t("deconturi.diurna.taxable")}</dt>
        <dd className={taxable ? "error" : undefined}>{formatAmount(calc.diurnaImpozabila)}</dd>
      </dl>
      <p className="muted small">
        {t("deconturi.diurna.capA")} {t("deconturi.diurna.perDay", { value: formatAmount(calc.limitAZi) })} ·{" "}
        {t("deconturi.diurna.capB", { days: calc.workingDaysUsed || days })}{" "}
        {t("deconturi.diurna.perDay", { value: formatAmount(calc.limitBZi) })} · {t("deconturi.diurna.cap")}{" "}
        {t("deconturi.diurna.perDay", { value: formatAmount(calc.capZi) })}
      </p>
      {taxable ? (
        <div className="banner warn">
          <b>{t("deconturi.diurna.attention")}</b>{" "}
          {t("deconturi.diurna.taxableNote", { amount: formatAmount(calc.diurnaImpozabila) })}
        </div>
      ) : null}
    </div>
  );
}

function ReportDetailView({ detail }: { detail: ReportDetail }) {
  const { t } = useTranslation();
  const r = detail.report;
  return (
    <section className="card" data-testid="report-detail">
      <div className="row between">
        <h3>
          {t("deconturi.detail.title", { destination: r.destination || "—", date: formatDateList(r.reportDate) })}{" "}
          <StatusBadge status={r.status} />
        </h3>
        <button className="btn" onClick={() => window.print()}>
          {t("deconturi.detail.print")}
        </button>
      </div>
      {r.delegationFrom ? (
        <p>
          {t("deconturi.detail.delegation", {
            from: formatDateList(r.delegationFrom),
            to: formatDateList(r.delegationTo),
            days: r.days ?? "—",
          })}
        </p>
      ) : null}
      {detail.diurnaCalc ? <DiurnaPanel calc={detail.diurnaCalc} days={String(r.days ?? "")} /> : null}
      <table className="table compact">
        <thead>
          <tr>
            <th>{t("deconturi.lines.category")}</th>
            <th>{t("deconturi.lines.description")}</th>
            <th className="num">{t("deconturi.detail.amount")}</th>
            <th className="num">{t("deconturi.lines.vat")}</th>
            <th>{t("deconturi.lines.account")}</th>
          </tr>
        </thead>
        <tbody>
          {detail.lines.map((l) => (
            <tr key={l.id}>
              <td>{CATEGORIES.includes(l.category) ? t(`deconturi.categories.${l.category}`) : l.category}</td>
              <td>{l.description || "—"}</td>
              <td className="num">{formatAmount(l.amount)}</td>
              <td className="num">{l.vatAmount ? formatAmount(l.vatAmount) : "—"}</td>
              <td>{l.accountCode || "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
