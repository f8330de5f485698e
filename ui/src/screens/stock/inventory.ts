// The stock count as the screens hold it, and the rules its screens share.
import { add, parseDec, ZERO, type Dec } from "../../lib/decimal";
import { formatAmount, formatDateShort, toNumber } from "../../lib/format";

export interface Session {
  id: string;
  referenceDate: string;
  fiscalYear: number;
  type: string;
  gestiune: string | null;
  gestiuneId: string | null;
  status: string;
}

export interface Line {
  id: string;
  accountCode: string;
  itemName: string;
  um: string;
  qtyScriptic: string;
  qtyFaptic: string;
  unitPrice: string;
  valueContabila: string;
  valueInventar: string;
  diffValue: string;
  diffCause: string | null;
  gestiuneId: string | null;
}

export interface RegisterEntry {
  id: string;
  seqNo: number;
  recapText: string;
  valueContabila: string;
  valueInventar: string;
  diffValue: string;
  diffCause: string;
  countDate: string | null;
}

export const SESSION_TYPES = ["ANUAL", "INCEPERE", "INCETARE", "PREDARE_GESTIUNE", "CALAMITATE"] as const;
export const CAUSES = ["", "perisabilitati", "imputabil", "neimputabil", "depreciere", "altele"] as const;

export const currentYear = () => new Date().getUTCFullYear();
export const utcToday = () => new Date().toISOString().slice(0, 10);

/** The committee as the JSON text of its trimmed names; undefined when none remains. */
export function committeeJson(text: string): string | undefined {
  const names = text
    .split(",")
    .map((n) => n.trim())
    .filter(Boolean);
  return names.length ? JSON.stringify(names) : undefined;
}

/** The next year of the sessions' year button: back five years, then the current one again. */
export function nextYear(year: number, now = currentYear()): number {
  return year <= now - 5 ? now : year - 1;
}

/** The exact sum of amount texts; an empty or unreadable text counts as zero. */
export function sumTexts(texts: string[]): Dec {
  return texts.reduce((sum, text) => add(sum, parseDec(text.trim()) ?? ZERO), ZERO);
}

/** A register text with its dates in day-first form; the stored text keeps the ISO date. */
export function shownDates(text: string): string {
  return text.replace(/\b\d{4}-\d{2}-\d{2}\b/g, (iso) => formatDateShort(iso) || iso);
}

export function signed(text: string): string {
  const n = toNumber(text);
  if (n === 0) return "—";
  return (n > 0 ? "+" : "") + formatAmount(text);
}
