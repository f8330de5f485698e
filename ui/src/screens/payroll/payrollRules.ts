// What the payroll screen checks and sends before a command: employee input, the
// simulator's amount and the month's bounds.

export interface Employee {
  id: string;
  fullName: string;
  cnp: string;
  grossSalary: string;
  tipContract: string;
  oreNorma: number;
  active: boolean;
  beneficiarSumaNetaxabila: boolean;
  persoaneIntretinere: number | null;
  employmentDate: string | null;
  sediuCif?: string;
}

export interface EmployeeValues {
  fullName: string;
  cnp: string;
  grossSalary: string;
  tipContract: string;
  oreNorma: string;
  employmentDate: string;
  dependants: string;
  beneficiar: boolean;
  sediuCif: string;
}

export const EMPTY_EMPLOYEE: EmployeeValues = {
  fullName: "",
  cnp: "",
  grossSalary: "",
  tipContract: "N",
  oreNorma: "8",
  employmentDate: "",
  dependants: "0",
  beneficiar: false,
  sediuCif: "",
};

/** The input of create_employee/update_employee; hours unreadable as 8, empty dates left out. */
export function employeeInput(v: EmployeeValues): Record<string, unknown> {
  const hours = Number.parseInt(v.oreNorma, 10);
  const dependants = Number.parseInt(v.dependants, 10);
  const input: Record<string, unknown> = {
    fullName: v.fullName.trim(),
    cnp: v.cnp.trim(),
    grossSalary: v.grossSalary.trim(),
    tipContract: v.tipContract,
    oreNorma: Number.isFinite(hours) ? hours : 8,
    beneficiarSumaNetaxabila: v.beneficiar,
    persoaneIntretinere: Number.isFinite(dependants) ? dependants : 0,
    sediuCif: v.sediuCif,
  };
  if (v.employmentDate.trim() !== "") input.employmentDate = v.employmentDate.trim();
  return input;
}

export type AmountCheck = { ok: true; text: string } | { ok: false; error: "empty" | "invalid" | "negative" };

/** The simulator's amount: the first comma is a decimal point; sent as text. */
export function simulatorAmount(raw: string): AmountCheck {
  const text = raw.trim();
  if (text === "") return { ok: false, error: "empty" };
  if (text.startsWith("-")) return { ok: false, error: "negative" };
  if (!/^[0-9.,]+$/.test(text)) return { ok: false, error: "invalid" };
  const dotted = text.replace(",", ".");
  if (!/^[0-9]+(\.[0-9]+)?$/.test(dotted)) return { ok: false, error: "invalid" };
  return { ok: true, text: dotted };
}

/** The first and last day of a month, and its key. */
export function monthBounds(year: number, month: number): { from: string; to: string; period: string } {
  const mm = String(month).padStart(2, "0");
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return { from: `${year}-${mm}-01`, to: `${year}-${mm}-${String(last).padStart(2, "0")}`, period: `${year}-${mm}` };
}
