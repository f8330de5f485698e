// The figures of the payment screens, in exact decimals: what is left to pay, whether an
// invoice is overdue, the amount a new payment proposes and the exchange difference of a
// payment in foreign currency.
import { compare, formatDec, fromNumber, mul, parseDec, round, sub, toText, ZERO, type Dec } from "../../lib/decimal";
import type { Invoice } from "../../lib/types";

export interface PaymentRecord {
  id: string;
  invoiceId?: string;
  receivedInvoiceId?: string;
  companyId: string;
  amount: string;
  currency: string;
  paidAt: string;
  method: string;
  reference: string | null;
  notes: string | null;
  createdAt: number;
}

export interface PaymentSummary {
  invoiceId?: string;
  receivedInvoiceId?: string;
  totalAmount: string;
  paidAmount: string;
  paymentStatus: string;
  payments: PaymentRecord[];
}

export const METHODS = ["transfer", "cash", "card", "other"] as const;
export const SUPPLIER_METHODS = ["transfer", "cash", "card", "compensare"] as const;

const HALF_CENT: Dec = { digits: 5n, scale: 3 };

export function dec(text: string | null | undefined): Dec {
  return parseDec(text ?? "") ?? ZERO;
}

/** max(0, total − paid). */
export function remainingOf(total: string, paid: string | null | undefined): Dec {
  const left = sub(dec(total), dec(paid));
  return compare(left, ZERO) > 0 ? left : ZERO;
}

/** A due date exists, the invoice is not paid and the date is before today (as text). */
export function isOverdue(dueDate: string | null | undefined, status: string | undefined, today: string): boolean {
  return !!dueDate && status !== "PAID" && dueDate < today;
}

/** The chip of an invoice in the tracking list: overdue first, then its payment status. */
export function trackingChip(
  status: string | undefined,
  overdue: boolean,
): { key: string; tone: "ok" | "warn" | "danger" | "muted" } {
  if (overdue) return { key: "overdue", tone: "danger" };
  if (status === "PAID") return { key: "PAID", tone: "ok" };
  if (status === "PARTIAL") return { key: "PARTIAL", tone: "warn" };
  return { key: "UNPAID", tone: "muted" };
}

/** The proposed amount of a new payment: the remaining balance with two decimals, or "". */
export function proposedAmount(remaining: Dec): string {
  if (compare(remaining, ZERO) <= 0) return "";
  const r = round(remaining, 2);
  return toText({ digits: r.digits * 10n ** BigInt(2 - r.scale), scale: 2 });
}

/** A typed amount or rate as a positive decimal; null when empty, unreadable or not above 0. */
export function positive(text: string): Dec | null {
  const d = parseDec(text);
  return d && compare(d, ZERO) > 0 ? d : null;
}

/**
 * Whether a payment settles what is left: the tracking screen allows half a cent below it,
 * the invoice detail none. Null while the amount is not a number.
 */
export function settles(amount: string, remaining: Dec, tolerance = true): boolean | null {
  const a = parseDec(amount);
  if (!a) return null;
  return compare(a, tolerance ? sub(remaining, HALF_CENT) : remaining) >= 0;
}

/** Whether a payment is more than what is left unpaid; false while it is not a number. */
export function exceedsRemaining(amount: string, remaining: Dec): boolean {
  const a = parseDec(amount);
  return !!a && compare(a, remaining) > 0;
}

/** What is left after a payment, never below zero. */
export function leftAfter(amount: string, remaining: Dec): Dec {
  const left = sub(remaining, dec(amount));
  return compare(left, ZERO) > 0 ? left : ZERO;
}

/** A rate with four decimals, Romanian form. */
export function rateText(rate: number): string {
  return formatDec(fromNumber(rate), 4);
}

/**
 * The exchange difference of a foreign-currency payment in RON: amount × (payment rate −
 * invoice rate). Null unless the amount and both rates are numbers above zero.
 */
export function exchangeDifference(
  amount: string,
  paymentRate: string,
  invoiceRate: number | null | undefined,
): Dec | null {
  const a = positive(amount);
  const pay = positive(paymentRate);
  if (!a || !pay || !invoiceRate || !(invoiceRate > 0)) return null;
  return mul(a, sub(pay, fromNumber(invoiceRate)));
}

/** amount × rate for the "Echivalent RON" field; null while not computable. */
export function ronEquivalent(amount: string, rate: string): Dec | null {
  const a = positive(amount);
  const r = positive(rate);
  return a && r ? mul(a, r) : null;
}

/** Today's date of the UTC calendar, the default date of a new payment. */
export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** A number field's rate: the parsed value when above zero, else absent. */
export function rateArg(text: string): number | undefined {
  const n = Number.parseFloat(text.replace(",", "."));
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

/** An optional text argument: absent when empty after trimming. */
export function optionalText(text: string): string | undefined {
  return text.trim() ? text.trim() : undefined;
}

/** One tracked invoice with what its payments add up to. */
export interface Row {
  invoice: Invoice;
  summary: PaymentSummary | undefined;
  status: string;
  paid: Dec;
  remaining: Dec;
  overdue: boolean;
}
