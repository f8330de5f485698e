// The checks and sums the declaration views make over the answers they show.
import { add, type Dec, parseDec, ZERO } from "../../../lib/decimal";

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

/** The D394 cash grid's columns (the register's own takings, I1, go month by month). */
export const CASH_FIELDS = [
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

/** One month of the register's takings as the posted Z reports give it (whole lei). */
export interface RegisterMonth {
  luna: number;
  registers: number;
  zReports: number;
  receipts: number;
  rates: { cota: number; baza: number; tva: number }[];
}

/** The same month as the dialog edits it: texts of digits, base and VAT by rate. */
export interface CashMonth {
  luna: number;
  zReports: number;
  registers: string;
  receipts: string;
  rates: Partial<Record<number, { baza?: string; tva?: string }>>;
}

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

/** Every month of the declared range (first and last month, 1..12), filled from the books. */
export function cashMonthsOf(first: number, last: number, books: RegisterMonth[] = []): CashMonth[] {
  const months: CashMonth[] = [];
  for (let luna = first; luna <= last; luna++) {
    const b = books.find((m) => m.luna === luna);
    const rates: CashMonth["rates"] = {};
    for (const r of b?.rates ?? []) rates[r.cota] = { baza: String(r.baza), tva: String(r.tva) };
    months.push({
      luna,
      zReports: b?.zReports ?? 0,
      registers: String(b?.registers ?? 0),
      receipts: String(b?.receipts ?? 0),
      rates,
    });
  }
  return months;
}

/** The rates the month grid shows: the current ones and any the books hold. */
export function cashMonthRates(months: CashMonth[]): number[] {
  const rates = new Set<number>(CASH_RATES);
  for (const m of months) for (const key of Object.keys(m.rates)) rates.add(Number(key));
  return [...rates].sort((a, b) => b - a);
}

/** The months as the statement's `op2` rows; a month without figures is still sent. */
export function op2Of(months: CashMonth[]): RegisterMonth[] {
  return months.map((m) => ({
    luna: m.luna,
    registers: whole(m.registers),
    zReports: m.zReports,
    receipts: whole(m.receipts),
    rates: Object.entries(m.rates)
      .map(([cota, v]) => ({ cota: Number(cota), baza: whole(v?.baza), tva: whole(v?.tva) }))
      .filter((r) => r.baza !== 0 || r.tva !== 0),
  }));
}

export const d394Totals = {
  dec: (v: unknown): Dec => decOf(v),
  /** The receipts I1 (the months' base plus VAT) and I2 (the grid's), as the dialog shows them live. */
  receipts(grid: CashGrid, months: CashMonth[] = []): { i1: number; i2: number } {
    let i1 = 0;
    let i2 = 0;
    for (const m of months) for (const v of Object.values(m.rates)) i1 += whole(v?.baza) + whole(v?.tva);
    for (const rate of CASH_RATES) {
      const r = grid[rate] ?? {};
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

/** The first four missing files by name, and how many others there are. */
export function missingFilesText(paths: string[]): string {
  const names = paths.map((p) => p.split(/[\\/]/).pop() || p);
  const shown = names.slice(0, 4).join(" · ");
  return names.length > 4 ? `${shown} … (+${names.length - 4})` : shown;
}
