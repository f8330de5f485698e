// The ledger's reply shapes and the month arithmetic of the ledger screen.

export interface GenerationResult {
  journalsInserted: number;
  entriesInserted: number;
  journalsReplaced: number;
  skippedReceived: number;
  skippedReceivedRefs: string[];
  unratedReceivedRefs: string[];
  /** Issued invoices of the period left out until the authority validates them. */
  awaitingValidation?: number;
}

export interface JournalRegister {
  rows: {
    nrCrt: number;
    date: string;
    document: string;
    explanation: string;
    debitAccount: string;
    creditAccount: string;
    debit: string;
    credit: string;
  }[];
  totalDebit: string;
  totalCredit: string;
  balanced: boolean;
}

/** A page of the register: its rows (the search applied) and the whole period's totals. */
export interface JournalRegisterPage extends JournalRegister {
  offset: number;
  matchingRows: number;
  totalRows: number;
}

export interface TrialBalanceRow {
  accountCode: string;
  accountName: string;
  openingDebit: string;
  openingCredit: string;
  periodDebit: string;
  periodCredit: string;
  totalDebit: string;
  totalCredit: string;
  closingDebit: string;
  closingCredit: string;
}

export interface TrialBalance {
  rows: TrialBalanceRow[];
  totalOpeningDebit: string;
  totalOpeningCredit: string;
  totalPeriodDebit: string;
  totalPeriodCredit: string;
  totalTotalDebit: string;
  totalTotalCredit: string;
  totalClosingDebit: string;
  totalClosingCredit: string;
  balanced: boolean;
}

export interface AccountCard {
  accountCode: string;
  accountName: string;
  openingDebit: string;
  openingCredit: string;
  entries: {
    date: string;
    document: string;
    explanation: string;
    contra: string;
    debit: string;
    credit: string;
    balance: string;
    balanceSide: string;
  }[];
  totalDebit: string;
  totalCredit: string;
  closingDebit: string;
  closingCredit: string;
  /** A card read a page at a time: how many entries it has in all. */
  entryCount?: number;
}

/** Entries read on a card at a time. */
export const CARD_PAGE = 200;

/** First and last calendar day of a month written YYYY-MM. */
export function monthRange(month: string): { from: string; to: string } {
  const year = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  const last = new Date(Date.UTC(year, m, 0)).getUTCDate();
  return { from: `${month}-01`, to: `${month}-${String(last).padStart(2, "0")}` };
}
