// The manual notes of the ledger screen: reply shapes, the journal's search and paging,
// and the arithmetic of the note editor.

export interface ManualJournalLine {
  accountCode: string;
  accountName: string | null;
  debit: string;
  credit: string;
}

export interface ManualJournal {
  sourceId: string;
  journalId: string;
  date: string;
  description: string;
  lines: ManualJournalLine[];
  totalDebit: string;
  totalCredit: string;
}

export interface EditorLine {
  accountCode: string;
  debit: string;
  credit: string;
}

export const JOURNAL_PAGE = 100;

interface JournalRow {
  document: string;
  explanation: string;
  debitAccount: string;
  creditAccount: string;
}

/** Rows whose document or explanation holds the text (any case), or whose accounts hold it as typed. */
export function filterJournal<T extends JournalRow>(rows: T[], search: string): T[] {
  if (!search) return rows;
  const lower = search.toLowerCase();
  return rows.filter(
    (r) =>
      r.document.toLowerCase().includes(lower) ||
      r.explanation.toLowerCase().includes(lower) ||
      r.debitAccount.includes(search) ||
      r.creditAccount.includes(search),
  );
}

/** An amount as typed: the first comma read as a point; unreadable or negative counts as 0. */
export function readAmount(text: string): number {
  const n = Number(text.trim().replace(",", "."));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export interface EditorTotals {
  debit: number;
  credit: number;
  difference: number;
  balanced: boolean;
}

export function editorTotals(lines: EditorLine[]): EditorTotals {
  const debit = lines.reduce((s, l) => s + readAmount(l.debit), 0);
  const credit = lines.reduce((s, l) => s + readAmount(l.credit), 0);
  const difference = Math.abs(debit - credit);
  return { debit, credit, difference, balanced: difference < 0.005 && debit > 0 };
}

/** The first reason the editor refuses to save, as a text key, or null. */
export function editorProblem(date: string, lines: EditorLine[]): string | null {
  if (!date || lines.length < 2) return "tooFew";
  if (lines.some((l) => !l.accountCode)) return "noAccount";
  for (const l of lines) {
    const d = readAmount(l.debit);
    const c = readAmount(l.credit);
    if (d > 0 && c > 0) return "bothSides";
    if (d <= 0 && c <= 0) return "noSide";
  }
  if (!editorTotals(lines).balanced) return "unbalanced";
  return null;
}
