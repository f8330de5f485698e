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
