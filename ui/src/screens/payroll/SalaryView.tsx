// "Salariu (D112)": one gross salary through the back end's payroll core, with the
// employee's and the employer's contributions as the D112 declares them.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api, errorText } from "../../api";
import { NumberInput } from "../../components/NumberInput";
import { formatStoredDecimal } from "../../lib/numbers";

interface PayrollBreakdown {
  gross: string;
  cas: string;
  cass: string;
  personalDeduction: string;
  taxableBase: string;
  incomeTax: string;
  net: string;
  cam: string;
  totalEmployerCost: string;
}

const ROWS: [keyof PayrollBreakdown, string, boolean][] = [
  ["gross", "gross", false],
  ["cas", "cas", false],
  ["cass", "cass", false],
  ["personalDeduction", "deduction", false],
  ["taxableBase", "taxableBase", false],
  ["incomeTax", "incomeTax", false],
  ["net", "net", true],
  ["cam", "cam", false],
  ["totalEmployerCost", "employerCost", true],
];

export function SalaryView() {
  const { t } = useTranslation();
  const [gross, setGross] = useState("");
  const [deduction, setDeduction] = useState("");
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<PayrollBreakdown | null>(null);
  const [error, setError] = useState<string | null>(null);
  const compute = async (e: React.FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      const input = { gross: gross.trim() || "0", personalDeduction: deduction.trim() || "0" };
      setResult((await api.declarations.computePayroll(input)) as PayrollBreakdown);
    } catch (err) {
      setResult(null);
      setError(errorText(err) || t("reports.salary.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="card" data-testid="view-salariu">
      <h2>{t("reports.salary.title")}</h2>
      <div className="banner">{t("reports.salary.rates")}</div>
      <form className="row" onSubmit={(e) => void compute(e)}>
        <label>
          {t("reports.salary.gross")}
          <NumberInput name="gross" placeholder="5000" value={gross} onChange={setGross} />
        </label>
        <label>
          {t("reports.salary.deduction")}
          <NumberInput name="personalDeduction" placeholder="0" value={deduction} onChange={setDeduction} />
        </label>
        <button type="submit" className="btn primary" disabled={busy}>
          {busy ? t("reports.salary.computing") : t("reports.salary.compute")}
        </button>
      </form>
      {error ? (
        <div className="banner danger" role="alert">
          {error}
        </div>
      ) : null}
      {result ? (
        <table className="table" data-testid="salary-result">
          <tbody>
            {ROWS.map(([key, label, bold]) => (
              <tr key={key}>
                <td>
                  {bold ? <strong>{t(`reports.salary.rows.${label}`)}</strong> : t(`reports.salary.rows.${label}`)}
                </td>
                <td className="num">
                  {bold ? <strong>{formatStoredDecimal(result[key])}</strong> : formatStoredDecimal(result[key])}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
    </section>
  );
}
