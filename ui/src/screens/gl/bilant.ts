// The balance-sheet summary's reply shape and the arguments of the declaration commands.
import { add, fromNumber, parseDec, toText } from "../../lib/decimal";

export interface BalanceSheetSummary {
  periodTo: string;
  immobilizedAssets: string;
  inventory: string;
  receivables: string;
  shortInvestments: string;
  cashBank: string;
  prepaidExpenses: string;
  totalAssets: string;
  equity: string;
  currentResult: string;
  provisions: string;
  longTermDebt: string;
  currentLiabilities: string;
  deferredRevenue: string;
  totalEquityLiabilities: string;
  balanced: boolean;
  entitySizeNote: string;
}

/** Four digits once trimmed. */
export function caenValid(text: string): boolean {
  return /^[0-9]{4}$/.test(text.trim());
}

/**
 * companyId, year, caen, avgEmployees, formOverride, priorYearForm, administrator in the
 * commands' order; an empty or unreadable employee count, the automatic choices and no
 * administrator send null.
 */
export function bilantArgs(f: {
  companyId: string;
  year: number;
  caen: string;
  employees: string;
  formOverride: string;
  priorYearForm: string;
  administrator?: string;
}): [string, number, string, number | null, string | null, string | null, string | null] {
  const n = f.employees.trim() === "" ? Number.NaN : Number(f.employees.trim());
  return [
    f.companyId,
    f.year,
    f.caen.trim(),
    Number.isInteger(n) ? n : null,
    f.formOverride || null,
    f.priorYearForm || null,
    f.administrator?.trim() || null,
  ];
}

/** Equity with the year's result not yet closed into it, as the statements show it. */
export function equityWithResult(s: Pick<BalanceSheetSummary, "equity" | "currentResult">): string {
  const zero = fromNumber(0);
  return toText(add(parseDec(s.equity) ?? zero, parseDec(s.currentResult) ?? zero));
}
