// Rules of the company's bank account list: how an IBAN reads and which ledger account fits.

export interface BankAccount {
  id: string;
  iban: string;
  bankName: string;
  currency: string;
  glAccount: string;
  active: boolean;
  statementCount: number;
}

/** The IBAN without blanks, in capitals: the form statements and accounts are compared in. */
export function plainIban(iban: string): string {
  return iban.replace(/\s+/g, "").toUpperCase();
}

/** The IBAN in groups of four, as printed on bank papers. */
export function groupedIban(iban: string): string {
  return plainIban(iban).replace(/(.{4})(?=.)/g, "$1 ");
}

/** 5121 for lei, 5124 for a foreign currency. */
export function ledgerFor(currency: string): string {
  const c = currency.trim().toUpperCase();
  return c === "" || c === "RON" ? "5121" : "5124";
}

/**
 * The bank ledger accounts to choose from: the chart's accounts under 512 that take
 * postings, and 5121 and 5124 even when the chart does not list them yet.
 */
export function ledgerChoices(
  chart: { accountCode: string; accountName: string; active: boolean }[],
): [string, string][] {
  const out = new Map<string, string>([
    ["5121", ""],
    ["5124", ""],
  ]);
  for (const a of chart) {
    if (a.active && a.accountCode.startsWith("512") && a.accountCode.length > 3) out.set(a.accountCode, a.accountName);
  }
  return [...out.entries()].sort(([a], [b]) => a.localeCompare(b));
}

/** Whether the list already holds an account of this IBAN. */
export function holds(accounts: BankAccount[], iban: string): boolean {
  const plain = plainIban(iban);
  return accounts.some((a) => plainIban(a.iban) === plain);
}
