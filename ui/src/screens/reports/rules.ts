// The checks and sums the declaration views make over the answers they show.
import { add, type Dec, parseDec, ZERO } from "../../lib/decimal";

export const EU_COUNTRIES = [
  "AT",
  "BE",
  "BG",
  "CY",
  "CZ",
  "DE",
  "DK",
  "EE",
  "EL",
  "ES",
  "FI",
  "FR",
  "HR",
  "HU",
  "IE",
  "IT",
  "LT",
  "LU",
  "LV",
  "MT",
  "NL",
  "PL",
  "PT",
  "RO",
  "SE",
  "SI",
  "SK",
  "XI",
];

export interface D390Operation {
  tip: string;
  tara: string;
  codO: string;
  denO: string;
  baza: number | string;
}

export type PartnerProblem = "missing" | "format";

export interface PartnerCheck {
  tara: string;
  codO: string;
  denO: string;
  problem: PartnerProblem;
}

/** Partners whose EU VAT code is missing or malformed, once per (country, code, name). */
export function partnerChecks(ops: D390Operation[]): PartnerCheck[] {
  const seen = new Set<string>();
  const out: PartnerCheck[] = [];
  for (const op of ops) {
    const key = `${op.tara}\u0000${op.codO}\u0000${op.denO}`;
    if (seen.has(key)) continue;
    seen.add(key);
    const code = (op.codO ?? "").replace(/\s/g, "");
    let problem: PartnerProblem | null = null;
    if ((op.codO ?? "").trim() === "") problem = "missing";
    else if (!EU_COUNTRIES.includes((op.tara ?? "").toUpperCase()) || !/^[A-Z0-9]+$/.test(code)) problem = "format";
    if (problem) out.push({ tara: op.tara, codO: op.codO, denO: op.denO, problem });
  }
  return out;
}

/** A figure answered as a number or a decimal text; empty or unreadable counts as 0. */
export function decOf(value: unknown): Dec {
  if (value === null || value === undefined) return ZERO;
  return parseDec(String(value).trim()) ?? ZERO;
}

export function sumOf(values: unknown[]): Dec {
  return values.reduce<Dec>((acc, v) => add(acc, decOf(v)), ZERO);
}

export interface D301Row {
  tipOperatie: number;
  nrDoc: string;
  dataDoc: string;
  tipValuta: string;
  baza: number | string;
  tva: number | string;
  [key: string]: unknown;
}

/** The D394 cash grid's columns, in the order of the statement's cash rows. */
export const CASH_FIELDS = [
  ["bazaI1"],
  ["tvaI1"],
  ["bazaI2"],
  ["tvaI2"],
  ["bazaFsl"],
  ["tvaFsl"],
  ["bazaFslCod"],
  ["tvaFslCod"],
  ["bazaFsa"],
  ["tvaFsa"],
  ["bazaFsai"],
  ["tvaFsai"],
  ["bazaBfai"],
  ["tvaBfai"],
] as const;
export type CashField = (typeof CASH_FIELDS)[number][0];
export const CASH_RATES = [21, 11, 9] as const;
export type CashGrid = Partial<Record<number, Partial<Record<CashField, string>>>>;

/** Whole lei typed by hand: letters and separators are dropped. */
export function digitsOnly(text: string): string {
  return text.replace(/\D/g, "");
}

function whole(text: string | undefined): number {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isFinite(n) ? n : 0;
}

/** One cash row per rate (21, 11, 9) that has a value above 0; empty fields send 0. */
export function cashRowsOf(grid: CashGrid): Record<string, number>[] {
  const rows: Record<string, number>[] = [];
  for (const rate of CASH_RATES) {
    const row: Record<string, number> = { cota: rate };
    let any = false;
    for (const [key] of CASH_FIELDS) {
      row[key] = whole(grid[rate]?.[key]);
      any = any || row[key] > 0;
    }
    if (any) rows.push(row);
  }
  return rows;
}

export const d394Totals = {
  dec: (v: unknown): Dec => decOf(v),
  /** The receipts I1 and I2 (base plus VAT over the three rates), as the dialog shows them live. */
  receipts(grid: CashGrid): { i1: number; i2: number } {
    let i1 = 0;
    let i2 = 0;
    for (const rate of CASH_RATES) {
      const r = grid[rate] ?? {};
      i1 += whole(r.bazaI1) + whole(r.tvaI1);
      i2 += whole(r.bazaI2) + whole(r.tvaI2);
    }
    return { i1, i2 };
  },
};
export type Cadence = "monthly" | "quarterly" | "annual";

export interface SaftPeriod {
  from: string;
  to: string;
  /** The quarter of the chosen month. */
  quarter: number;
  /** "T3 2025" or "2025"; the monthly label is the month's name. */
  label: string;
  /** The file-name part: the two-digit month, "T" + quarter or "anual". */
  suffix: string;
}

const two = (n: number) => String(n).padStart(2, "0");
const lastDay = (y: number, m: number) => new Date(Date.UTC(y, m, 0)).getUTCDate();

/** The range a SAF-T file of the cadence covers for the chosen month. */
export function saftPeriod(cadence: Cadence, year: number, month: number): SaftPeriod {
  const quarter = Math.floor((month - 1) / 3) + 1;
  if (cadence === "quarterly") {
    const first = 3 * quarter - 2;
    const last = 3 * quarter;
    return {
      from: `${year}-${two(first)}-01`,
      to: `${year}-${two(last)}-${two(lastDay(year, last))}`,
      quarter,
      label: `T${quarter} ${year}`,
      suffix: `T${quarter}`,
    };
  }
  if (cadence === "annual")
    return { from: `${year}-01-01`, to: `${year}-12-31`, quarter, label: String(year), suffix: "anual" };
  return {
    from: `${year}-${two(month)}-01`,
    to: `${year}-${two(month)}-${two(lastDay(year, month))}`,
    quarter,
    label: `${two(month)}/${year}`,
    suffix: two(month),
  };
}
