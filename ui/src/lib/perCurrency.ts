// Amounts of several currencies are never added together: each currency keeps its own sum.
import { type Dec, ZERO, add, formatDec } from "./decimal";

export interface CurrencySum {
  currency: string;
  amount: Dec;
}

/** The sum of each currency, lei first, then the others by code. */
export function sumPerCurrency<T>(
  items: T[],
  currencyOf: (item: T) => string,
  amountOf: (item: T) => Dec,
): CurrencySum[] {
  const sums = new Map<string, Dec>();
  for (const item of items) {
    const currency = (currencyOf(item) || "RON").toUpperCase();
    sums.set(currency, add(sums.get(currency) ?? ZERO, amountOf(item)));
  }
  return [...sums.entries()]
    .map(([currency, amount]) => ({ currency, amount }))
    .sort((a, b) => (a.currency === "RON" ? -1 : b.currency === "RON" ? 1 : a.currency.localeCompare(b.currency)));
}

/** "1.234,50 RON · 200,00 EUR"; nothing at all reads as 0 in lei. */
export function formatPerCurrency(sums: CurrencySum[]): string {
  if (sums.length === 0) return `${formatDec(ZERO)} RON`;
  return sums.map((s) => `${formatDec(s.amount)} ${s.currency}`).join(" · ");
}
