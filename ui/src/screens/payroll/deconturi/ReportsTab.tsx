// The expense reports tab: the report form with its lines and per diem check, the list and the approval.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../../api";
import { DateInput } from "../../../components/DateInput";
import { NumberInput } from "../../../components/NumberInput";
import { useCan } from "../../../components/useCan";
import { confirmDialog } from "../../../lib/dialog";
import { formatAmount, formatDateList, toNumber } from "../../../lib/format";
import { toast } from "../../../lib/toast";
import type { Employee } from "../payrollRules";
import {
  type Advance,
  CATEGORIES,
  delegationDays,
  EMPTY_LINE,
  filledLines,
  type LineValues,
  type ReportValues,
  reportInput,
  todayUtc,
} from "./deconturiRules";
import { DiurnaPanel } from "./DiurnaPanel";
import { ReportDetailView } from "./ReportDetailView";
import { StatusBadge } from "./StatusBadge";
import type { DiurnaCalc, ReportDetail, ReportRow } from "./deconturiTypes";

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

export function ReportsTab({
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
