// The invoice screens' rules, apart from the screens so they can be tested as tables.
import { type Dec, ZERO, add, div100, mul, parseDec, round, toText } from "../../lib/decimal";
import type { EditorLine } from "../../components/lineItems";
import { fieldNumber } from "../../lib/numbers";
import { formatDateList } from "../../lib/format";
import type { Invoice } from "../../lib/types";
import { ACCEPTED_VAT_RATES } from "../../lib/vatRates";

export type { Invoice, InvoicePage } from "../../lib/types";
import { owedOf } from "../../lib/invoiceTotals";

export { owedOf };
export { initialsOf } from "../../lib/format";

export type InvoiceStatus = "DRAFT" | "QUEUED" | "SUBMITTED" | "VALIDATED" | "REJECTED" | "STORNED";
export const STATUSES: InvoiceStatus[] = ["DRAFT", "QUEUED", "SUBMITTED", "VALIDATED", "REJECTED", "STORNED"];

export interface InvoiceLine {
  id: string;
  invoiceId: string;
  position: number;
  name: string;
  description: string | null;
  quantity: string;
  unit: string;
  unitPrice: string;
  vatRate: string;
  vatCategory: string;
  subtotalAmount: string;
  vatAmount: string;
  totalAmount: string;
  cpvCode: string | null;
  art331Code: string | null;
  revenueKind: string;
}

export interface InvoiceEvent {
  id: string;
  invoiceId: string;
  eventType: string;
  message: string;
  createdAt: number;
}

export interface InvoiceDetail {
  invoice: Invoice;
  lines: InvoiceLine[];
  events: InvoiceEvent[];
}

type Tone = "ok" | "warn" | "danger" | "muted";

/** Chip of a status in the list: tone, icon and label key. */
export function statusChip(status: string): { tone: Tone; icon: string; key: string } {
  switch (status) {
    case "QUEUED":
      return { tone: "warn", icon: "◷", key: "QUEUED" };
    case "SUBMITTED":
      return { tone: "muted", icon: "➤", key: "SUBMITTED" };
    case "VALIDATED":
      return { tone: "ok", icon: "✓", key: "VALIDATED" };
    case "REJECTED":
      return { tone: "danger", icon: "✕", key: "REJECTED" };
    case "STORNED":
      return { tone: "warn", icon: "↺", key: "STORNED" };
    default:
      return { tone: "muted", icon: "▤", key: "DRAFT" };
  }
}

/** A decimal text as a number for display or comparison (unreadable as 0). */
export function num(text: string | null | undefined): number {
  const n = Number.parseFloat(text ?? "");
  return Number.isFinite(n) ? n : 0;
}

export const VALID_RATES = ACCEPTED_VAT_RATES;
export const CURRENCIES = ["RON", "EUR", "USD", "GBP", "CHF"];
export const UBL_CODES = ["30", "10", "48", "42", "58"];
export const PAY_METHODS = ["ot", "cash", "card", "comp"];

/** The number padded to four digits. */
export function padNumber(n: number): string {
  return String(n).padStart(4, "0");
}

export function fullIdentifier(series: string, n: number): string {
  return series ? `${series}-${padNumber(n)}` : "—";
}

/** YYYY-MM-DD plus `days` calendar days. */
export function addDays(date: string, days: number): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return date;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]) + days));
  return d.toISOString().slice(0, 10);
}

export type Translate = (key: string, options?: Record<string, unknown>) => string;

/** The new screen's check: every failure of every line, in line order. */
export function newLineFaults(lines: EditorLine[], t: Translate): string[] {
  const out: string[] = [];
  lines.forEach((l, i) => {
    const n = i + 1;
    if (!l.name.trim()) out.push(t("invoiceForm.err.lineName", { n }));
    if (!(l.quantity > 0)) out.push(t("invoiceForm.err.lineQty", { n }));
    if (!(l.unitPrice >= 0)) out.push(t("invoiceForm.err.linePrice", { n }));
    if (!VALID_RATES.includes(l.vatRate)) out.push(t("invoiceForm.err.lineRate", { n }));
  });
  return out;
}

/** The edit screen's check: the first failure only, as toast text and banner text. */
export function editLineFault(lines: EditorLine[], t: Translate): { toast: string; error: string } | null {
  for (let i = 0; i < lines.length; i++) {
    const l = lines[i];
    const n = i + 1;
    if (!l.name.trim()) return same(t("invoiceForm.err.editName", { n }));
    if (!Number.isFinite(l.quantity) || !(l.quantity > 0)) return same(t("invoiceForm.err.editQty", { n }));
    if (!Number.isFinite(l.unitPrice) || l.unitPrice < 0) return same(t("invoiceForm.err.editPrice", { n }));
    if (!VALID_RATES.includes(l.vatRate))
      return {
        toast: t("invoiceForm.err.editRateToast", { n, rate: l.vatRate }),
        error: t("invoiceForm.err.lineRate", { n }),
      };
  }
  return null;
}

function same(text: string) {
  return { toast: text, error: text };
}

/** The rate typed for a foreign currency: a finite number above 0, else null. */
export function parsedRate(text: string): number | null {
  const n = Number(text.trim().replace(",", "."));
  return text.trim() !== "" && Number.isFinite(n) && n > 0 ? n : null;
}

/** The notes sent by the new screen: the typed notes, then method, IBAN and reference parts. */
export function composeNotes(notes: string, method: string, iban: string, reference: string): string {
  const parts: string[] = [];
  if (method !== "ot") parts.push(`Metodă plată: ${method}`);
  if (iban.trim()) parts.push(`IBAN: ${iban.trim()}`);
  if (reference.trim()) parts.push(`Ref: ${reference.trim()}`);
  const tail = parts.join(" | ");
  if (notes && tail) return `${notes}\n${tail}`;
  return notes || tail;
}

/** Stored lines as editor lines; decimal texts read by plain parsing, unparsable as 0. */
export function editorLinesOf(lines: InvoiceLine[]): EditorLine[] {
  return lines.map((l, i) => {
    const line: EditorLine = {
      key: l.id || `line-${i}`,
      name: l.name,
      quantity: num(l.quantity),
      unit: l.unit,
      unitPrice: num(l.unitPrice),
      vatRate: num(l.vatRate),
      vatCategory: l.vatCategory,
    };
    if (l.description) line.description = l.description;
    if (l.cpvCode) line.cpvCode = l.cpvCode;
    if (l.art331Code) line.art331Code = l.art331Code;
    if (l.revenueKind && l.revenueKind !== "goods") line.revenueKind = l.revenueKind;
    return line;
  });
}

/** Notes without the leading storno marker ("STORNO_OF:" up to and including the first "|"). */
export function notesShown(notes: string | null | undefined): string {
  const text = notes ?? "";
  if (!text.startsWith("STORNO_OF:")) return text;
  const bar = text.indexOf("|");
  return bar < 0 ? "" : text.slice(bar + 1).trim();
}

// ---- the issued invoices list ----

export interface RowFilter {
  month: string;
  min: string;
  max: string;
}

function readNumber(text: string): number | null {
  const canonical = fieldNumber(text);
  return canonical === null ? null : Number(canonical);
}

export function filterRows(rows: Invoice[], f: RowFilter): Invoice[] {
  const min = readNumber(f.min);
  const max = readNumber(f.max);
  return rows.filter((r) => {
    if (f.month !== "all" && r.issueDate.slice(0, 7) !== f.month) return false;
    const total = num(owedOf(r));
    if (min !== null && total < min) return false;
    if (max !== null && total > max) return false;
    return true;
  });
}

/** Distinct months of the items, newest first. */
export function monthsOf(rows: Invoice[]): string[] {
  return [...new Set(rows.map((r) => r.issueDate.slice(0, 7)).filter((m) => /^\d{4}-\d{2}$/.test(m)))].sort().reverse();
}

export interface FooterTotals {
  net: Dec;
  vat: Dec;
  total: Dec;
  otherCurrency: number;
}

export function footerTotals(rows: Invoice[]): FooterTotals {
  let net = ZERO;
  let vat = ZERO;
  let total = ZERO;
  let otherCurrency = 0;
  for (const r of rows) {
    if (r.currency !== "RON") {
      otherCurrency++;
      continue;
    }
    net = add(net, parseDec(r.subtotalAmount) ?? ZERO);
    vat = add(vat, parseDec(r.vatAmount) ?? ZERO);
    total = add(total, parseDec(r.totalAmount) ?? ZERO);
  }
  return { net, vat, total, otherCurrency };
}

/** Where the row menu stands: under the button, or above it near the window's bottom. */
export function menuPlace(
  rect: { top: number; bottom: number; right: number },
  win: { width: number; height: number },
  menuWidth = 210,
): { left: number; top?: number; bottom?: number } {
  const left = Math.min(Math.max(8, rect.right - menuWidth), win.width - menuWidth - 8);
  if (win.height - rect.bottom < 340) return { left, bottom: Math.max(8, win.height - rect.top) };
  return { left, top: rect.bottom };
}

// ---- the detail ----

/**
 * The day an issued invoice must reach the authority by: five calendar days counted from the
 * day after issue (issued on the 5th, due on the 10th); null for a malformed date.
 */
export function submissionDeadline(issueDate: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(issueDate.trim());
  if (!m) return null;
  const due = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]) + 5));
  return due.toISOString().slice(0, 10);
}

export function daysBetween(from: string, to: string): number {
  const a = Date.parse(`${from}T00:00:00Z`);
  const b = Date.parse(`${to}T00:00:00Z`);
  return Math.round((b - a) / 86_400_000);
}

export function progressStep(inv: Invoice, paymentStatus: string | undefined): number {
  if (paymentStatus === "PAID") return 3;
  if (inv.anafValidatedAt || inv.status === "VALIDATED" || inv.status === "STORNED") return 2;
  if (inv.anafSubmittedAt || inv.status === "SUBMITTED" || inv.status === "QUEUED") return 1;
  return 0;
}

// ---- recurring templates ----

/** Today plus one calendar month, same day number, overflowing as the calendar gives. */
export function nextMonthSameDay(today: Date): string {
  const d = new Date(today.getFullYear(), today.getMonth() + 1, today.getDate());
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export function clampDay(n: number): number {
  if (!Number.isFinite(n)) return 1;
  return Math.min(28, Math.max(1, Math.trunc(n)));
}

/** The next issue date of a template: the day of this month, or of the next period once passed. */
export function nextIssueDate(frequency: string, day: number, now: Date): string {
  const dd = clampDay(day);
  let d = new Date(now.getFullYear(), now.getMonth(), dd);
  if (d.getTime() <= now.getTime()) {
    if (frequency === "quarterly") d = new Date(now.getFullYear(), now.getMonth() + 3, dd);
    else if (frequency === "annual") d = new Date(now.getFullYear() + 1, now.getMonth(), dd);
    else d = new Date(now.getFullYear(), now.getMonth() + 1, dd);
  }
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export interface RecurringInvoice {
  id: string;
  companyId: string;
  templateName: string;
  clientId: string;
  frequency: string;
  nextIssueDate: string;
  dayOfMonth: number;
  autoSubmitAnaf: boolean;
  active: boolean;
  series: string;
  linesJson: string;
  notes: string | null;
  createdAt: number;
  updatedAt: number;
  contractId?: string | null;
}

/** A template's stored lines as editor lines; null when the text is not a list of lines. */
export function linesFromJson(text: string, makeKey: () => string): EditorLine[] | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed) || parsed.length === 0) return null;
    return parsed.map((raw) => {
      const o = (raw ?? {}) as Record<string, unknown>;
      const n = (v: unknown, d: number) => {
        const x = typeof v === "number" ? v : Number.parseFloat(String(v ?? ""));
        return Number.isFinite(x) ? x : d;
      };
      const line: EditorLine = {
        key: makeKey(),
        name: typeof o.name === "string" ? o.name : "",
        quantity: n(o.quantity, 1),
        unit: typeof o.unit === "string" ? o.unit : "buc",
        unitPrice: n(o.unitPrice, 0),
        vatRate: n(o.vatRate, 0),
        vatCategory: typeof o.vatCategory === "string" ? o.vatCategory : "S",
      };
      if (typeof o.description === "string") line.description = o.description;
      if (typeof o.cpvCode === "string") line.cpvCode = o.cpvCode;
      return line;
    });
  } catch {
    return null;
  }
}

/** The advance's own rate: its VAT over its subtotal, as a percentage to two decimals. */
export function advanceFigures(advance: Pick<Invoice, "subtotalAmount" | "vatAmount">, typedBase: string) {
  const subtotal = parseDec(advance.subtotalAmount) ?? ZERO;
  const s = num(advance.subtotalAmount);
  const rate = s > 0 ? Math.round((num(advance.vatAmount) / s) * 10000) / 100 : 0;
  // A base that is no number is refused, never read as zero.
  const typed = typedBase.trim() ? fieldNumber(typedBase) : null;
  if (typedBase.trim() && typed === null) return null;
  const base = typed !== null ? (parseDec(typed) ?? ZERO) : subtotal;
  const rateDec = parseDec(rate.toFixed(2)) ?? ZERO;
  const v = round(div100(mul(base, rateDec)), 2);
  const two2 = (d: Dec) => {
    const r = round(d, 2);
    return toText({ digits: r.digits * 10n ** BigInt(2 - r.scale), scale: 2 });
  };
  return { base: two2(base), vat: two2(v), rate: rate.toFixed(2) };
}

// The invoice of the same series that already carries a lower number but a later date than
// `issueDate` (the latest such), when the draft would break the date order of its series.
export function seriesOrderBreak(
  others: Pick<Invoice, "id" | "series" | "number" | "fullNumber" | "issueDate">[],
  series: string,
  number: number,
  issueDate: string,
  selfId?: string,
): { fullNumber: string; issueDate: string } | null {
  let worst: { fullNumber: string; issueDate: string } | null = null;
  for (const o of others) {
    if (o.id === selfId || o.series !== series || o.number >= number || o.issueDate <= issueDate) continue;
    if (!worst || o.issueDate > worst.issueDate) worst = { fullNumber: o.fullNumber, issueDate: o.issueDate };
  }
  return worst;
}

/** The mail to the client about an invoice: subject and body percent-encoded for a mailto link. */
export function invoiceMailto(
  email: string,
  inv: { fullNumber: string; issueDate: string; totalAmount: string; currency: string },
  amount: string,
): string {
  const subject = `Factură ${inv.fullNumber}`;
  const body = [
    "Bună ziua,",
    "",
    `Vă transmitem factura ${inv.fullNumber} din data ${inv.issueDate}, în valoare de ${amount} ${inv.currency}.`,
    "",
    "Cu stimă",
  ].join("\n");
  // The address keeps its "@" so that every mail program reads it.
  const to = encodeURIComponent(email.trim()).replace(/%40/g, "@");
  return `mailto:${to}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

function two(n: number) {
  return String(n).padStart(2, "0");
}

/** A stored moment (seconds) as date and local time, "—" when there is none. */
export function timeText(seconds: number | null | undefined): string {
  if (!seconds) return "—";
  const d = new Date(seconds * 1000);
  return `${formatDateList(d)}, ${two(d.getHours())}:${two(d.getMinutes())}`;
}
