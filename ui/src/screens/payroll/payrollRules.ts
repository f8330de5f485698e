// What the payroll screen checks and sends before a command: employee input, the
// simulator's amount and the month's bounds.

export interface Employee {
  id: string;
  fullName: string;
  cnp: string;
  grossSalary: string;
  personalDeduction: string;
  deducereSuplimentaraCopii: string;
  tipContract: string;
  oreNorma: number;
  pensionar: boolean;
  exceptieCasMin: string;
  sediuCif?: string;
  beneficiarSumaNetaxabila: boolean;
  employmentDate: string | null;
  contractEndDate: string | null;
  functia: string;
  codCor: string;
  active: boolean;
  /** The basic personal deduction is computed each month from these; null: none here. */
  persoaneIntretinere: number | null;
}

/** The exceptions from the minimum contribution base a part-time contract may claim. */
export const MIN_BASE_EXCEPTIONS = ["elev_student", "ucenic", "dizabilitate", "contracte_multiple"] as const;

export interface EmployeeValues {
  fullName: string;
  cnp: string;
  grossSalary: string;
  /** "" for no basic deduction, else the number of dependants, "4" standing for four or more. */
  dependants: string;
  childDeduction: string;
  tipContract: string;
  oreNorma: string;
  employmentDate: string;
  contractEndDate: string;
  pensionar: boolean;
  exceptieCasMin: string;
  sediuCif: string;
  beneficiar: boolean;
  functia: string;
  codCor: string;
}

export const EMPTY_EMPLOYEE: EmployeeValues = {
  fullName: "",
  cnp: "",
  grossSalary: "",
  dependants: "0",
  childDeduction: "0",
  tipContract: "N",
  oreNorma: "8",
  employmentDate: "",
  contractEndDate: "",
  pensionar: false,
  exceptieCasMin: "",
  sediuCif: "",
  beneficiar: false,
  functia: "",
  codCor: "",
};

/** The dialog's values of a stored employee. */
export function employeeValues(e: Employee): EmployeeValues {
  return {
    fullName: e.fullName,
    cnp: e.cnp,
    grossSalary: e.grossSalary,
    dependants: e.persoaneIntretinere === null ? "" : String(Math.min(e.persoaneIntretinere, 4)),
    childDeduction: e.deducereSuplimentaraCopii || "0",
    tipContract: e.tipContract,
    oreNorma: String(e.oreNorma),
    employmentDate: e.employmentDate ?? "",
    contractEndDate: e.contractEndDate ?? "",
    pensionar: e.pensionar,
    exceptieCasMin: e.exceptieCasMin,
    sediuCif: e.sediuCif ?? "",
    beneficiar: e.beneficiarSumaNetaxabila,
    functia: e.functia,
    codCor: e.codCor,
  };
}

/**
 * The input of create_employee/update_employee: hours unreadable as 8, empty dates left out.
 * Editing `before`, a date or a dependants count that was set and is now empty is cleared
 * rather than left out, so the edit is not silently lost.
 */
export function employeeInput(v: EmployeeValues, before?: Employee): Record<string, unknown> {
  const hours = Number.parseInt(v.oreNorma, 10);
  const input: Record<string, unknown> = {
    fullName: v.fullName.trim(),
    cnp: v.cnp.trim(),
    grossSalary: v.grossSalary.trim(),
    deducereSuplimentaraCopii: v.childDeduction.trim() || "0",
    tipContract: v.tipContract,
    oreNorma: Number.isFinite(hours) ? hours : 8,
    pensionar: v.pensionar,
    exceptieCasMin: v.exceptieCasMin,
    sediuCif: v.sediuCif,
    beneficiarSumaNetaxabila: v.beneficiar,
    functia: v.functia.trim(),
    codCor: v.codCor.trim(),
  };
  const date = (key: "employmentDate" | "contractEndDate") => {
    const text = v[key].trim();
    if (text !== "") input[key] = text;
    else if (before?.[key]) input[key] = "";
  };
  date("employmentDate");
  date("contractEndDate");
  if (v.dependants !== "") input.persoaneIntretinere = Number.parseInt(v.dependants, 10);
  else if (before && before.persoaneIntretinere !== null) input.clearPersoaneIntretinere = true;
  return input;
}

export type Chip = { text: string; tone?: "ok" | "warn" };

/**
 * The chips after an employee's name: contract and hours, the minimum-base exception or
 * retirement, the minimum base a part-time contract owes without either, and inactivity.
 */
export function employeeChips(e: Employee, t: (key: string, opts?: Record<string, unknown>) => string): Chip[] {
  // A part-time contract "Pn" works n hours a day; the norm is the full-time day it is a part of.
  const partTime = /^P([1-7])$/.exec(e.tipContract);
  const hours = partTime ? Number(partTime[1]) : e.oreNorma;
  const chips: Chip[] = [{ text: t("payroll.chip.contract", { tip: e.tipContract, hours }) }];
  const exception = (MIN_BASE_EXCEPTIONS as readonly string[]).includes(e.exceptieCasMin) ? e.exceptieCasMin : "";
  if (exception) chips.push({ text: t(`payroll.chip.exception.${exception}`), tone: "ok" });
  if (e.pensionar) chips.push({ text: t("payroll.chip.retired"), tone: "ok" });
  if (e.tipContract !== "N" && !exception && !e.pensionar) chips.push({ text: t("payroll.minimumBase"), tone: "warn" });
  if (!e.active) chips.push({ text: t("payroll.chip.inactive") });
  return chips;
}

/** The employees whose name or CNP contains the search text, case aside. */
export function searchEmployees(list: Employee[], search: string): Employee[] {
  const needle = search.trim().toLocaleLowerCase("ro");
  if (needle === "") return list;
  return list.filter(
    (e) => e.fullName.toLocaleLowerCase("ro").includes(needle) || e.cnp.toLocaleLowerCase("ro").includes(needle),
  );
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
