// Reply shapes of the closing commands and the VAT due date of the closings tab.

export interface VatCloseResult {
  collected: string;
  deductible: string;
  netVat: string;
  dePlata: string;
  deRecuperat: string;
  entryDate: string;
  posted: boolean;
}

export interface PnlLine {
  code: string;
  name: string;
  amount: string;
}

export interface ProfitAndLoss {
  taxRegime: string;
  totalRevenue: string;
  totalExpense: string;
  grossResult: string;
  incomeTax: string;
  incomeTaxEstimated: boolean;
  /** What posting the tax without an amount books: for profit tax, the year's so far. */
  incomeTaxDue?: string;
  netResult: string;
  revenueLines: PnlLine[];
  expenseLines: PnlLine[];
  closingEntries: unknown[];
}

export interface PeriodCloseResult {
  totalRevenue: string;
  totalExpense: string;
  result: string;
  entriesCount: number;
  posted: boolean;
  entryDate: string;
}

export interface IncomeTaxResult {
  taxRegime: string;
  expenseAccount: string;
  payableAccount: string;
  amount: string;
  estimated: boolean;
  posted: boolean;
  entryDate: string;
}

export interface AnnualCloseResult {
  year: number;
  result121: string;
  kind: string;
  posted: boolean;
  entryDate: string;
}

/** One kind of VAT as the return declares it beside the ledger's turnover. */
export interface GlReconcileRow {
  key: "sales" | "self_assessed" | "deductible";
  d300Row: string;
  gl: string;
  d300: string;
  documents: string[];
}

export interface GlReconciliation {
  balanced: boolean;
  totalDebit: string;
  totalCredit: string;
  vatCollectedGl: string;
  vatCollectedD300: string;
  vatDeductibleGl: string;
  vatDeductibleD300: string;
  discrepancies: string[];
  rows?: GlReconcileRow[];
}

/** The 25th of the month after the one `date` (YYYY-MM-DD) falls in. */
export function vatDueDate(date: string): string {
  const year = Number(date.slice(0, 4));
  const month = Number(date.slice(5, 7));
  const next = month === 12 ? { y: year + 1, m: 1 } : { y: year, m: month + 1 };
  return `${next.y}-${String(next.m).padStart(2, "0")}-25`;
}
