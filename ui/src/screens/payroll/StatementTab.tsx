// The pay statement of the month: the run and its posting, and the month's additions and deductions.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../api";
import { formatAmount, formatDateList } from "../../lib/format";
import { toast } from "../../lib/toast";
import { type Employee, monthBounds } from "./payrollRules";
import { NumberInput } from "../../components/NumberInput";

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
  /** A full-time contract's gross below the month's minimum wage. */
  belowMinWage?: { contractGross: string; minWage: string } | null;
}
export interface RunResult {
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

export function StatementTab({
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
  const monthName = `${t(`payroll.months.${month}`)} ${year}`;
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
      <h3>{t("payroll.run.title", { period: monthName })}</h3>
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
      {result?.states.some((r) => r.belowMinWage) ? (
        <div className="banner warn" role="alert" data-testid="payroll-below-min-wage">
          {result.states.map((r) =>
            r.belowMinWage ? (
              <div key={r.employeeId}>
                {t("payroll.run.belowMinWage", {
                  name: r.fullName,
                  gross: formatAmount(r.belowMinWage.contractGross),
                  minWage: formatAmount(r.belowMinWage.minWage),
                  month: monthName,
                })}
              </div>
            ) : null,
          )}
        </div>
      ) : null}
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
      <h4>
        {t("payroll.items.title", {
          period: `${t(`payroll.months.${Number(period.slice(5, 7))}`)} ${period.slice(0, 4)}`,
        })}
      </h4>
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
