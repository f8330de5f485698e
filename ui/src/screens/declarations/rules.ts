// The arithmetic of the declarations desk: periods, due dates, the D300 balance, the
// official export's header and the summaries of preflight and Intrastat.
import { d300Position, type D300Position } from "../../lib/d300Rows";
import { type Dec, parseDec, round, toText, ZERO } from "../../lib/decimal";

export interface ValidationIssue {
  severity: string;
  code: string;
  message: string;
  hint?: string | null;
}

export interface ExportResult {
  path: string;
  written: boolean;
  dukAvailable: boolean;
  dukPassed: boolean;
  issues: ValidationIssue[];
}

export interface VatGroup {
  vatRate: string;
  vatCategory: string;
  base: string;
  vat: string;
}

export interface D300Result {
  companyCui: string;
  invoiceCount: number;
  purchaseInvoiceCount: number;
  groups: VatGroup[];
  purchaseGroups: VatGroup[];
  totalBase: string;
  totalVat: string;
  totalDeductibleBase: string;
  totalDeductibleVat: string;
  purchaseUnparsedCount: number;
  regColectataBaza: string;
  regColectataTva: string;
  regDedusaBaza: string;
  regDedusaTva: string;
  warnings?: string[];
  /** The return's row fields in the form's order, as a return without corrections has them. */
  rows?: { name: string; value: number }[] | null;
  totalPlataA?: number | null;
}

export interface Filing {
  id: string;
  kind: string;
  period: string;
  isRectificative: boolean;
  anafStatus: string;
  filedAt: number;
}

export const FILING_STATUSES = ["EXPORTED", "SUBMITTED", "ACCEPTED", "REJECTED"] as const;

export interface Range {
  from: string;
  to: string;
}

const two = (n: number) => String(n).padStart(2, "0");

function lastDay(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

/** The first and last day of a range of whole months. */
export function monthsRange(year: number, firstMonth: number, lastMonth: number): Range {
  return {
    from: `${year}-${two(firstMonth)}-01`,
    to: `${year}-${two(lastMonth)}-${two(lastDay(year, lastMonth))}`,
  };
}

export function monthRange(year: number, month: number): Range {
  return monthsRange(year, month, month);
}

export type TipDecont = "L" | "T" | "S" | "A";

/** The period the official return declares: the month, its quarter, its half or its year. */
export function declaredRange(tip: TipDecont, year: number, month: number): Range {
  if (tip === "T") {
    const first = Math.floor((month - 1) / 3) * 3 + 1;
    return monthsRange(year, first, first + 2);
  }
  if (tip === "S") return month <= 6 ? monthsRange(year, 1, 6) : monthsRange(year, 7, 12);
  if (tip === "A") return monthsRange(year, 1, 12);
  return monthRange(year, month);
}

/** "d300-2026-03.xml": named after the declared range's last month. */
export function officialFileName(range: Range): string {
  return `d300-${range.to.slice(0, 7)}.xml`;
}

/** The 25th of the month after; for SAF-T the last day of the month after. */
export function monthlyDue(year: number, month: number, saft = false): string {
  const y = month === 12 ? year + 1 : year;
  const m = month === 12 ? 1 : month + 1;
  return `${y}-${two(m)}-${two(saft ? lastDay(y, m) : 25)}`;
}

/** D100: the quarter of the month and the 25th of the month after that quarter's end. */
export function d100Due(year: number, month: number): { quarter: number; due: string } {
  const quarter = Math.floor((month - 1) / 3) + 1;
  return { quarter, due: monthlyDue(year, quarter * 3) };
}

/** D101 of the year before: due 25 June for 2025 and earlier, 25 March afterwards. */
export function d101Due(year: number): { year: number; due: string } {
  const prior = year - 1;
  return { year: prior, due: prior <= 2025 ? `${year}-06-25` : `${year}-03-25` };
}

/**
 * Whether a year was taxed on profit: always for a company on profit tax now; for one micro
 * now, when the year's books hold profit tax (691, 4411) or its D101 was filed.
 */
export function taxedOnProfit(
  microNow: boolean,
  year: number,
  filings: { kind: string; period: string }[],
  accounts: { accountCode: string }[],
): boolean {
  if (!microNow) return true;
  if (filings.some((f) => f.kind === "D101" && f.period.slice(0, 4) === String(year))) return true;
  return accounts.some((a) => a.accountCode.startsWith("691") || a.accountCode.startsWith("4411"));
}

/** A decimal text as typed or answered; empty or unreadable counts as 0. */
export function decOrZero(text: string | null | undefined): Dec {
  return parseDec((text ?? "").trim()) ?? ZERO;
}

/** A whole-number text: the value rounded (halves away from zero), "" for nothing typed. */
export function wholeText(text: string | null | undefined): string {
  const d = parseDec((text ?? "").trim());
  return d ? toText(round(d, 0)) : "";
}

/**
 * An override as sent: the rounded whole number, or null when nothing is typed. With
 * `zeroAsNull` a 0 is null too (rows the return never computes); a 0 typed over a computed
 * row stays 0, so that it replaces the computed figure.
 */
export function overrideValue(text: string, zeroAsNull: boolean): number | null {
  const w = wholeText(text);
  if (w === "") return null;
  const n = Number(w);
  return zeroAsNull && n === 0 ? null : n;
}

export interface D300Header {
  numeDeclar: string;
  prenumeDeclar: string;
  functieDeclar: string;
  caen: string;
  banca: string;
  cont: string;
  tipDecont: TipDecont;
  temei: number;
  depusReprezentant: boolean;
  bifaInterne: boolean;
  bifaCereale: boolean;
  bifaMob: boolean;
  bifaDisp: boolean;
  bifaCons: boolean;
  solicitRamb: boolean;
  nrEvid: string;
  proRata: string;
}

export function defaultHeader(
  company: { bankName?: string | null; iban?: string | null; vatPeriod?: string } | undefined,
): D300Header {
  return {
    numeDeclar: "",
    prenumeDeclar: "",
    functieDeclar: "Administrator",
    caen: "6201",
    banca: company?.bankName ?? "",
    cont: company?.iban ?? "",
    tipDecont: company?.vatPeriod === "quarterly" ? "T" : "L",
    temei: 0,
    depusReprezentant: false,
    bifaInterne: false,
    bifaCereale: false,
    bifaMob: false,
    bifaDisp: false,
    bifaCons: false,
    solicitRamb: false,
    nrEvid: "0",
    proRata: "100",
  };
}

export function caenValid(caen: string): boolean {
  return /^\d{4}$/.test(caen.trim());
}

export function proRataValid(text: string): boolean {
  const t = text.trim();
  if (!/^\d+(\.\d+)?$/.test(t)) return false;
  const n = Number(t);
  return Number.isFinite(n) && n >= 0 && n <= 100;
}

export function headerValid(h: D300Header): boolean {
  return h.numeDeclar.trim() !== "" && h.prenumeDeclar.trim() !== "" && caenValid(h.caen) && proRataValid(h.proRata);
}

export interface Overrides {
  r16Base: string;
  r16Vat: string;
  r30Base: string;
  r30Vat: string;
  row35: string;
  row36: string;
  row38: string;
  row39: string;
}

export function computedOverrides(r: D300Result): Overrides {
  return {
    r16Base: wholeText(r.regColectataBaza) || "0",
    r16Vat: wholeText(r.regColectataTva) || "0",
    r30Base: wholeText(r.regDedusaBaza) || "0",
    r30Vat: wholeText(r.regDedusaTva) || "0",
    row35: "0",
    row36: "0",
    row38: "0",
    row39: "0",
  };
}

/**
 * What the return declares, as the card, the detail and the export have it: its own rows
 * with the figures typed over them; null before computing or for a period without a form.
 */
export function returnPosition(r: D300Result | null, o: Overrides | null): D300Position | null {
  if (!r) return null;
  const typed = (text: string | undefined) => {
    const w = wholeText(text);
    return w === "" ? null : Number(w);
  };
  return d300Position(
    r.rows,
    o
      ? {
          r16Vat: typed(o.r16Vat),
          r30Vat: typed(o.r30Vat),
          row35: typed(o.row35),
          row36: typed(o.row36),
          row38: typed(o.row38),
          row39: typed(o.row39),
        }
      : {},
  );
}

/** The submission the back end takes: trimmed texts and the whole-number overrides. */
export function submissionOf(h: D300Header, o: Overrides): Record<string, unknown> {
  return {
    numeDeclar: h.numeDeclar.trim(),
    prenumeDeclar: h.prenumeDeclar.trim(),
    functieDeclar: h.functieDeclar.trim(),
    caen: h.caen.trim(),
    banca: h.banca.trim(),
    cont: h.cont.trim(),
    tipDecont: h.tipDecont,
    temei: h.temei,
    depusReprezentant: h.depusReprezentant,
    bifaInterne: h.bifaInterne,
    bifaCereale: h.bifaCereale,
    bifaMob: h.bifaMob,
    bifaDisp: h.bifaDisp,
    bifaCons: h.bifaCons,
    solicitRamb: h.solicitRamb,
    nrEvid: h.nrEvid.trim(),
    proRata: Number(h.proRata.trim()),
    regColectataBaza: overrideValue(o.r16Base, false),
    regColectataTva: overrideValue(o.r16Vat, false),
    regDedusaBaza: overrideValue(o.r30Base, false),
    regDedusaTva: overrideValue(o.r30Vat, false),
    regSoldAnteriorPlata: overrideValue(o.row35, true),
    regRegularizariPlata: overrideValue(o.row36, true),
    regSoldAnteriorNegativ: overrideValue(o.row38, true),
    regRegularizariNegativ: overrideValue(o.row39, true),
  };
}

export type PreflightLine = { kind: "clean" } | { kind: "errors"; count: number } | { kind: "warnings"; count: number };

export function preflightLine(issues: ValidationIssue[] | undefined): PreflightLine {
  const list = issues ?? [];
  if (list.length === 0) return { kind: "clean" };
  const errors = list.filter((i) => i.severity === "error").length;
  return errors > 0 ? { kind: "errors", count: errors } : { kind: "warnings", count: list.length };
}

export type Level = "ok" | "approaching" | "exceeded";

export interface IntrastatStatus {
  arrivals: { level: Level; ytdRon: string };
  dispatches: { level: Level; ytdRon: string };
  thresholdRon: string;
}

export function intrastatLevel(s: IntrastatStatus | undefined): Level {
  if (!s) return "ok";
  const levels = [s.arrivals?.level, s.dispatches?.level];
  if (levels.includes("exceeded")) return "exceeded";
  if (levels.includes("approaching")) return "approaching";
  return "ok";
}

/** The success line of a written official export: "valid" only when the validator passed it. */
export function writtenOutcome(r: ExportResult): "valid" | "overridden" | "unvalidated" {
  if (!r.dukAvailable) return "unvalidated";
  return r.dukPassed ? "valid" : "overridden";
}

/** A rate as the screen shows it: "21.00" as 21, "5.50" as 5,5. */
export function rateText(rate: string): string {
  const d = parseDec(rate.trim());
  if (!d) return rate;
  const text = toText(d);
  return (text.includes(".") ? text.replace(/\.?0+$/, "") : text).replace(".", ",");
}
