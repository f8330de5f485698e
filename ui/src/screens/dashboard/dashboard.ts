// The arithmetic of the overview: figures combined from the ledger and the other
// back-end answers, and the calendar of the month button.
import { ZERO, add, formatDec, fromNumber, parseDec, sub, toText } from "../../lib/decimal";
import { d300Position } from "../../lib/d300Rows";
import { formatInteger, MONTH_NAMES } from "../../lib/format";

/**
 * An amount to the ban as `formatDec` writes it, by plain arithmetic: a count-up's frames,
 * shown for a sixtieth of a second each, need not the exact decimal conversion of each
 * passing value (a half ban may round the other way). Amounts past the bani a float holds
 * whole go the exact way.
 */
export function countingText(x: number): string {
  const bani = Math.round(Math.abs(x) * 100);
  if (!Number.isSafeInteger(bani)) return formatDec(fromNumber(x));
  const lei = formatInteger(Math.floor(bani / 100));
  return `${x < 0 && bani > 0 ? "-" : ""}${lei},${String(bani % 100).padStart(2, "0")}`;
}

/** A command the back end of this version does not have yet. */
export function isMissingCommand(error: unknown): boolean {
  return typeof error === "string" && /^Command \S+ not found$/.test(error);
}

export interface BalanceRow {
  accountCode: string;
  periodDebit: string;
  periodCredit: string;
  closingDebit?: string;
  closingCredit?: string;
}

/**
 * The money at hand: the closing balances of the treasury accounts (class 5 without the
 * short-term investments 50x and their adjustments 59x), an overdrawn bank account (a credit
 * balance of 5121) taken off the rest rather than left out.
 */
export function availableCash(rows: BalanceRow[]): string {
  let total = ZERO;
  for (const r of rows) {
    const code = r.accountCode;
    if (!code.startsWith("5") || code.startsWith("50") || code.startsWith("59")) continue;
    const debit = parseDec(r.closingDebit ?? "0") ?? ZERO;
    const credit = parseDec(r.closingCredit ?? "0") ?? ZERO;
    total = add(total, sub(debit, credit));
  }
  return toText(total);
}

export interface VatPosition {
  collected: number;
  deductible: number;
  net: number;
  kind: "payable" | "recoverable" | "zero";
}

/** VAT of the month as its return declares it: rows 17 and 32, row 34 to pay or 33 to recover. */
export function vatPosition(fields: { name: string; value: number }[] | null | undefined): VatPosition | null {
  const p = d300Position(fields);
  if (!p) return null;
  const kind = p.period === 0 ? "zero" : p.period > 0 ? "payable" : "recoverable";
  return { collected: p.collected, deductible: p.deducted, net: p.period, kind };
}

/** Percent change of the turnover from the month before, or null without a previous month. */
export function turnoverChange(current: number, previous: number): number | null {
  if (!(previous > 0)) return null;
  return Math.round(((current - previous) / previous) * 100);
}

/** Months of cash at the mean expense of the series, or null when it cannot be told. */
export function runway(cash: number | null, expenses: number[]): number | null {
  if (cash === null || expenses.length === 0) return null;
  const mean = expenses.reduce((s, e) => s + e, 0) / expenses.length;
  if (!(mean > 0)) return null;
  return Math.max(0, cash / mean);
}

/** Widths, in whole percents, of the parts of a stacked bar; none when the sum is 0. */
export function bucketWidths(values: number[]): number[] | null {
  const sum = values.reduce((s, v) => s + v, 0);
  if (!(sum > 0)) return null;
  return values.map((v) => Math.round((v / sum) * 100));
}

/** The selected month as YYYY-MM and its first and last day. */
export function monthOf(date: Date): { month: string; from: string; to: string } {
  const y = date.getFullYear();
  const m = date.getMonth() + 1;
  const month = `${y}-${String(m).padStart(2, "0")}`;
  const last = new Date(y, m, 0).getDate();
  return { month, from: `${month}-01`, to: `${month}-${String(last).padStart(2, "0")}` };
}

/** The month before, as YYYY-MM. */
export function previousMonth(month: string): string {
  const y = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  return m === 1 ? `${y - 1}-12` : `${y}-${String(m - 1).padStart(2, "0")}`;
}

/** The six months up to and including `month`, oldest first. */
export function lastSixMonths(month: string): string[] {
  const out = [month];
  while (out.length < 6) out.unshift(previousMonth(out[0]));
  return out;
}

const WEEKDAYS = ["duminică", "luni", "marți", "miercuri", "joi", "vineri", "sâmbătă"];
let englishDates: Intl.DateTimeFormat | null = null;

/**
 * The head's date in full, first letter upper-cased ("Vineri, 18 decembrie 2026"). The Romanian
 * one is put together here: the page's first date format costs the browser a tenth of a second.
 */
export function longDate(date: Date, language: string): string {
  let text = `${WEEKDAYS[date.getDay()]}, ${date.getDate()} ${MONTH_NAMES[date.getMonth()].toLowerCase()} ${date.getFullYear()}`;
  if (language === "en") {
    englishDates ??= new Intl.DateTimeFormat("en-GB", {
      weekday: "long",
      day: "numeric",
      month: "long",
      year: "numeric",
    });
    text = englishDates.format(date);
  }
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export interface DayCell {
  date: Date;
  inMonth: boolean;
}

/** 42 days from the Sunday on or before the first of the month. */
export function calendarCells(year: number, monthIndex: number): DayCell[] {
  const first = new Date(year, monthIndex, 1);
  const start = new Date(year, monthIndex, 1 - first.getDay());
  return Array.from({ length: 42 }, (_, i) => {
    const date = new Date(start.getFullYear(), start.getMonth(), start.getDate() + i);
    return { date, inMonth: date.getMonth() === monthIndex };
  });
}

export type NoticeIcon = "reject" | "send" | "sync" | "document" | "mail";

export function noticeIcon(type: string): NoticeIcon {
  const t = type.toUpperCase();
  if (t.includes("REJECT")) return "reject";
  if (["SENT", "SUBMIT", "VALID", "ACCEPT"].some((w) => t.includes(w))) return "send";
  if (t.includes("SYNC")) return "sync";
  if (t.includes("IMPORT") || t.includes("RECEIV")) return "document";
  return "mail";
}
