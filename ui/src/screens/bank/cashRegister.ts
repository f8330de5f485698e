// The cash book of one month, apart from its markup: the month's bounds, the day groups
// with their subtotals and the texts of the register's cells.
import { add, compare, type Dec, formatDec, isZero, parseDec, sub, ZERO } from "../../lib/decimal";
import { MONTH_ABBR } from "../../lib/format";

export type CashAccount = "5311" | "5314";
export const CASH_ACCOUNTS: CashAccount[] = ["5311", "5314"];

export interface CashEntry {
  date: string;
  document: string;
  explanation: string;
  contra: string;
  debit: string;
  credit: string;
  balance: string;
  amountFxForeign?: string | null;
  currencyCode?: string | null;
}

export interface CashCard {
  accountCode: string;
  openingDebit: string;
  openingCredit: string;
  closingDebit: string;
  closingCredit: string;
  totalDebit: string;
  totalCredit: string;
  entries: CashEntry[];
}

export interface CashDay {
  day: string;
  entries: CashEntry[];
  debit: Dec;
  credit: Dec;
  balance: string;
}

function two(n: number): string {
  return String(n).padStart(2, "0");
}

/** First and last day of a month (1–12) as YYYY-MM-DD; the last is the day before the next first. */
export function monthBounds(year: number, month: number): { from: string; to: string } {
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const y = String(year).padStart(4, "0");
  return { from: `${y}-${two(month)}-01`, to: `${y}-${two(month)}-${two(last)}` };
}

/** What a load is made for: the company and the month's first day. */
export function loadKey(companyId: string, from: string): string {
  return `${companyId}|${from}`;
}

/** A decimal text; anything unreadable counts as 0. */
export function dec(text: string | null | undefined): Dec {
  return parseDec(text ?? "") ?? ZERO;
}

export function openingBalance(card: CashCard): Dec {
  return sub(dec(card.openingDebit), dec(card.openingCredit));
}

export function closingBalance(card: CashCard): Dec {
  return sub(dec(card.closingDebit), dec(card.closingCredit));
}

/** The rows kept from the month's answer: one per cash account, or none. */
export function pickCards(answer: unknown): Record<CashAccount, CashCard | null> {
  const rows = Array.isArray(answer) ? (answer as CashCard[]) : [];
  const find = (code: CashAccount) => rows.find((r) => r?.accountCode === code) ?? null;
  return { "5311": find("5311"), "5314": find("5314") };
}

/** Entries by the first ten characters of their date, days in order of first appearance. */
export function groupByDay(entries: CashEntry[]): CashDay[] {
  const days = new Map<string, CashDay>();
  for (const e of entries) {
    const day = (e.date ?? "").slice(0, 10);
    let group = days.get(day);
    if (!group) {
      group = { day, entries: [], debit: ZERO, credit: ZERO, balance: "" };
      days.set(day, group);
    }
    group.entries.push(e);
    group.debit = add(group.debit, dec(e.debit));
    group.credit = add(group.credit, dec(e.credit));
    group.balance = e.balance;
  }
  return [...days.values()];
}

/** "05 feb 2028"; a value that does not begin with a date as it is; empty as "—". */
export function dayLabel(date: string | null | undefined): string {
  const text = date ?? "";
  if (text === "") return "—";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  const month = m ? Number(m[2]) : 0;
  if (!m || month < 1 || month > 12) return text;
  return `${m[3]} ${MONTH_ABBR[month - 1]} ${m[1]}`;
}

/** The money form of an amount above 0, else "—". */
export function positiveMoney(value: Dec | string): string {
  const d = typeof value === "string" ? dec(value) : value;
  return compare(d, ZERO) > 0 ? formatDec(d) : "—";
}

function hasForeign(e: CashEntry): boolean {
  return !!e.amountFxForeign && e.amountFxForeign.trim() !== "" && !!e.currencyCode && e.currencyCode.trim() !== "";
}

/** "200,00 EUR": the foreign amount as stored, decimal comma, no grouping. */
export function foreignText(e: CashEntry): string {
  if (!hasForeign(e)) return "—";
  return `${(e.amountFxForeign ?? "").trim().replace(".", ",")} ${(e.currencyCode ?? "").trim()}`;
}

/** a ÷ b rounded to `decimals`, halves away from zero; b must not be 0. */
function divide(a: Dec, b: Dec, decimals: number): Dec {
  // a/b = (a.digits × 10^b.scale) / (b.digits × 10^a.scale)
  let num = a.digits * 10n ** BigInt(b.scale + decimals);
  let den = b.digits * 10n ** BigInt(a.scale);
  if (den < 0n) {
    num = -num;
    den = -den;
  }
  const neg = num < 0n;
  const abs = neg ? -num : num;
  let q = abs / den;
  if ((abs % den) * 2n >= den) q += 1n;
  return { digits: neg ? -q : q, scale: decimals };
}

/** Lei per foreign unit with four decimals ("5,0000"); "—" without a foreign amount or for 0. */
export function rateText(e: CashEntry): string {
  if (!hasForeign(e)) return "—";
  const fx = dec(e.amountFxForeign);
  if (isZero(fx)) return "—";
  const debit = dec(e.debit);
  const lei = compare(debit, ZERO) > 0 ? debit : dec(e.credit);
  // A rate has no sign, whichever way the foreign amount was written.
  const abs = fx.digits < 0n ? { ...fx, digits: -fx.digits } : fx;
  return formatDec(divide(lei, abs, 4), 4).replace(/\./g, "");
}

/** The printed file's name: registru-casa-5311-2028-02.html. */
export function printFileName(account: CashAccount, year: number, month: number): string {
  return `registru-casa-${account}-${year}-${two(month)}.html`;
}
