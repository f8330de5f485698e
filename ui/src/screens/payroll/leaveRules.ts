// What the medical-leave tab shows and sends: the indemnity codes, the certificate input,
// the rule note of the chosen start date and the leave's date range.
import { MONTH_ABBR } from "../../lib/format";

/** The indemnity codes of the certificate nomenclature the payroll and the D112 know. */
export const LEAVE_CODES = [
  "01",
  "02",
  "03",
  "04",
  "05",
  "06",
  "07",
  "08",
  "09",
  "10",
  "12",
  "13",
  "14",
  "15",
  "16",
  "51",
  "91",
  "92",
];

export const MATERNAL_RISK = "15";

export interface MedicalLeave {
  id: string;
  employeeId: string;
  periodYm: string;
  serie: string;
  numar: string;
  codIndemnizatie: string;
  dataAcordare: string;
  dataInceput: string;
  dataSfarsit: string;
  zileAngajator: number;
  zileFnuass: number;
  bazaCalcul: string;
  zileBaza: number;
  sumaAngajator: string;
  sumaFnuass: string;
  procent: number;
  locPrescriere: number;
  codBoala: string;
}

export interface LeaveValues {
  employeeId: string;
  serie: string;
  numar: string;
  codIndemnizatie: string;
  locPrescriere: string;
  codBoala: string;
  dataAcordare: string;
  dataInceput: string;
  dataSfarsit: string;
  zileAngajator: string;
  zileFnuass: string;
  sumaAngajator: string;
  sumaFnuass: string;
  bazaCalcul: string;
  zileBaza: string;
  procent: string;
}

export const EMPTY_LEAVE: LeaveValues = {
  employeeId: "",
  serie: "",
  numar: "",
  codIndemnizatie: "01",
  locPrescriere: "1",
  codBoala: "",
  dataAcordare: "",
  dataInceput: "",
  dataSfarsit: "",
  zileAngajator: "",
  zileFnuass: "",
  sumaAngajator: "",
  sumaFnuass: "",
  bazaCalcul: "",
  zileBaza: "",
  procent: "",
};

function wholeOr(text: string, fallback: number): number {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) ? n : fallback;
}

/** The input of create_medical_leave: day counts 0 and amounts "0" when empty. */
export function leaveInput(companyId: string, periodYm: string, v: LeaveValues): Record<string, unknown> {
  const input: Record<string, unknown> = {
    companyId,
    employeeId: v.employeeId,
    periodYm,
    serie: v.serie.trim(),
    numar: v.numar.trim(),
    codIndemnizatie: v.codIndemnizatie,
    dataAcordare: v.dataAcordare,
    dataInceput: v.dataInceput,
    dataSfarsit: v.dataSfarsit,
    zileAngajator: wholeOr(v.zileAngajator, 0),
    zileFnuass: wholeOr(v.zileFnuass, 0),
    zileBaza: wholeOr(v.zileBaza, 0),
    bazaCalcul: v.bazaCalcul.trim() || "0",
    sumaAngajator: v.sumaAngajator.trim() || "0",
    sumaFnuass: v.sumaFnuass.trim() || "0",
    locPrescriere: wholeOr(v.locPrescriere, 1),
    codBoala: v.codIndemnizatie === MATERNAL_RISK ? "RM" : v.codBoala.trim().toUpperCase(),
  };
  const percent = Number.parseInt(v.procent.trim(), 10);
  if (Number.isFinite(percent)) input.procent = percent;
  return input;
}

/**
 * Which rule note fits an ordinary-illness certificate starting on `start`: the temporary
 * rule (day 1 unpaid, employer days 2–6) covers 2026-02-01..2027-12-31; an empty start
 * shows both.
 */
export function leaveRuleNote(start: string): "temporary" | "standard" | "both" {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(start)) return "both";
  return start >= "2026-02-01" && start <= "2027-12-31" ? "temporary" : "standard";
}

function parts(date: string): [number, number, number] | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
}

const two = (n: number) => String(n).padStart(2, "0");

/** "28 mar – 03 apr 2026": the shared parts written once. */
export function leaveRange(from: string, to: string): string {
  const a = parts(from);
  const b = parts(to);
  const full = (p: [number, number, number]) => `${two(p[2])} ${MONTH_ABBR[p[1] - 1]} ${p[0]}`;
  if (!a || !b)
    return (
      [a, b]
        .filter((p) => p !== null)
        .map(full)
        .join(" – ") || "—"
    );
  if (a[0] === b[0] && a[1] === b[1]) return `${two(a[2])} – ${two(b[2])} ${MONTH_ABBR[a[1] - 1]} ${a[0]}`;
  if (a[0] === b[0]) return `${two(a[2])} ${MONTH_ABBR[a[1] - 1]} – ${two(b[2])} ${MONTH_ABBR[b[1] - 1]} ${a[0]}`;
  return `${full(a)} – ${full(b)}`;
}

/** "CM seria X nr. Y", each missing part "—", and "—" alone when both are. */
export function certificateText(serie: string, numar: string, template: (s: string, n: string) => string): string {
  if (!serie && !numar) return "—";
  return template(serie || "—", numar || "—");
}
