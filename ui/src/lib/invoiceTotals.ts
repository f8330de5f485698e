// Line amounts and invoice totals by the back end's rules: each line's net rounded to
// cents from the quantity and price as they are stored, its VAT rounded to cents, and each
// rate's VAT its base times the rate, rounded once (the lines' own VATs may add up to a ban
// or more apart from it), the rates summed.
import { type Dec, ZERO, add, compare, div100, fromNumber, mul, round, toText } from "./decimal";

/** Decimals the back end keeps of a quantity and of a unit price. */
export const QTY_SCALE = 6;
export const PRICE_SCALE = 6;

export interface AmountLine {
  quantity: number;
  unitPrice: number;
  vatRate: number;
  vatCategory: string;
}

export interface LineAmounts {
  net: Dec;
  vat: Dec;
  total: Dec;
  /** The rate the VAT was computed with: the line's for category S, else 0. */
  rate: Dec;
}

export interface VatGroup {
  rate: Dec;
  base: Dec;
  vat: Dec;
}

export interface Totals {
  subtotal: Dec;
  vat: Dec;
  total: Dec;
  lines: LineAmounts[];
  /** One group per VAT rate, highest rate first. */
  groups: VatGroup[];
}

export function lineAmounts(line: AmountLine): LineAmounts {
  const qty = round(fromNumber(line.quantity), QTY_SCALE);
  const price = round(fromNumber(line.unitPrice), PRICE_SCALE);
  const net = round(mul(qty, price), 2);
  const rate = line.vatCategory === "S" ? fromNumber(line.vatRate) : ZERO;
  const vat = round(div100(mul(net, rate)), 2);
  return { net, vat, total: round(add(net, vat), 2), rate };
}

export function invoiceTotals(lines: AmountLine[]): Totals {
  let s = ZERO;
  const amounts = lines.map(lineAmounts);
  const byRate = new Map<string, VatGroup>();
  for (const a of amounts) {
    s = add(s, a.net);
    const key = toText(a.rate);
    const g = byRate.get(key) ?? { rate: a.rate, base: ZERO, vat: ZERO };
    byRate.set(key, { rate: g.rate, base: add(g.base, a.net), vat: add(g.vat, a.vat) });
  }
  const groups = [...byRate.values()]
    .map((g) => {
      const due = round(div100(mul(g.base, round(g.rate, 2))), 2);
      return compare(due, g.vat) === 0 ? g : { ...g, vat: atTwoDecimals(due) };
    })
    .sort((a, b) => Number(toText(b.rate)) - Number(toText(a.rate)));
  const v = groups.reduce((sum, g) => add(sum, g.vat), ZERO);
  return { subtotal: round(s, 2), vat: round(v, 2), total: round(add(s, v), 2), lines: amounts, groups };
}

function atTwoDecimals(d: Dec): Dec {
  return d.scale >= 2 ? d : { digits: d.digits * 10n ** BigInt(2 - d.scale), scale: 2 };
}

/** Amounts in lei at `rate` lei per unit (no further rounding). */
export function inLei(amount: Dec, rate: number): Dec {
  return mul(amount, fromNumber(rate));
}

/** The one figure a customer owes on an invoice; the total for an answer without it. */
export function owedOf(inv: { totalAmount: string; payableAmount?: string | null }): string {
  return inv.payableAmount ?? inv.totalAmount;
}
