import { trimmedOrNull } from "../../../lib/format";

// What the expense-report screen computes and sends: the delegation's days, the inputs of
// advances and reports, and what an advance still has to be settled.

export interface Advance {
  id: string;
  employeeId: string | null;
  amount: string;
  grantedDate: string;
  method: string;
  notes: string | null;
  status: string;
}

export interface LineValues {
  category: string;
  description: string;
  amount: string;
  vatAmount: string;
  accountCode: string;
}

export const EMPTY_LINE: LineValues = { category: "alte", description: "", amount: "", vatAmount: "", accountCode: "" };

export const CATEGORIES = ["diurna", "transport", "cazare", "combustibil", "alte"];

export interface ReportValues {
  advanceId: string;
  employeeId: string;
  destination: string;
  delegationFrom: string;
  delegationTo: string;
  days: string;
  diurnaAcordata: string;
  salariuBaza: string;
  reportDate: string;
  notes: string;
}

/** Today's date in UTC, the day the forms default to. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

function dayNumber(text: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  const d = new Date(ms);
  if (d.getUTCMonth() !== Number(m[2]) - 1 || d.getUTCDate() !== Number(m[3])) return null;
  return ms / 86_400_000;
}

/** Calendar days of a delegation, both ends counted; null when a date is missing or the end is first. */
export function delegationDays(from: string, to: string): number | null {
  const a = dayNumber(from);
  const b = dayNumber(to);
  if (a === null || b === null || b < a) return null;
  return Math.round(b - a) + 1;
}

/** A granted advance still has its whole amount to settle; a settled or returned one nothing. */
export function advanceRemaining(a: Advance): string {
  return a.status === "granted" ? a.amount : "0";
}

export function advanceInput(
  companyId: string,
  v: { employeeId: string; amount: string; grantedDate: string; method: string; notes: string },
) {
  return {
    companyId,
    employeeId: trimmedOrNull(v.employeeId),
    amount: v.amount.trim(),
    grantedDate: v.grantedDate,
    method: v.method,
    notes: trimmedOrNull(v.notes),
  };
}

/** The rows that carry an amount; the others are dropped. */
export function filledLines(lines: LineValues[]): LineValues[] {
  return lines.filter((l) => l.amount.trim() !== "");
}

export function reportInput(companyId: string, v: ReportValues, lines: LineValues[]) {
  const days = Number.parseInt(v.days, 10);
  return {
    companyId,
    advanceId: v.advanceId === "" ? null : v.advanceId,
    employeeId: trimmedOrNull(v.employeeId),
    delegationFrom: trimmedOrNull(v.delegationFrom),
    delegationTo: trimmedOrNull(v.delegationTo),
    destination: v.destination.trim(),
    days: Number.isFinite(days) ? days : null,
    diurnaAcordata: trimmedOrNull(v.diurnaAcordata),
    salariuBaza: trimmedOrNull(v.salariuBaza),
    reportDate: v.reportDate,
    notes: trimmedOrNull(v.notes),
    lines: filledLines(lines).map((l) => ({
      category: l.category,
      description: trimmedOrNull(l.description),
      amount: l.amount.trim(),
      vatAmount: trimmedOrNull(l.vatAmount),
      accountCode: trimmedOrNull(l.accountCode),
    })),
  };
}
