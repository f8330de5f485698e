// The gross-net simulator, either way, for a month of the rate table.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { formatAmount } from "../../lib/format";
import { simulatorAmount } from "./payrollRules";
import { NumberInput } from "../../components/NumberInput";

const MONTHS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];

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

export function SimulatorTab() {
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
