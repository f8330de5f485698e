// Numbers as Romanians type them: "12,50", "1.500,00", "1 500,5"; the canonical text the
// back end stores uses a point and no grouping ("1500.00").

// A first group of one to three digits, then groups of three.
const GROUPED = /^[1-9]\d{0,2}(\.\d{3})+$/;
const GROUPED_COMMA = /^[1-9]\d{0,2}(,\d{3})+$/;
const CANONICAL = /^-?\d+(\.\d+)?$/;

/**
 * What a number field holds: money (amounts, prices, salaries), where "1.250" can only be
 * one thousand two hundred fifty, or a quantity (quantities, rates, percentages), where it
 * may as well be 1,25.
 */
export type NumberKind = "amount" | "quantity";

export type ReadNumber =
  | { ok: true; canonical: string }
  | { ok: false; ambiguous: false }
  | { ok: false; ambiguous: true; decimal: string; whole: string };

/**
 * A typed number read the Romanian way. A comma is the decimal separator and points before
 * it group thousands ("5.200,50"); several points without a comma group thousands
 * ("1.500.000"). One point before exactly three digits (and no comma) groups thousands in
 * an amount ("5.200") and is refused as ambiguous in a quantity ("1.250": 1,25 or 1250?);
 * any other single point is a decimal point ("12.50", "4.9775"). "1,500.25" (points after
 * commas) is read the English way.
 */
export function readRoNumber(text: string, kind: NumberKind = "amount"): ReadNumber {
  const refused = { ok: false, ambiguous: false } as const;
  let s = text.replace(/[\s\u00a0\u202f]/g, "");
  let sign = "";
  if (s.startsWith("-") || s.startsWith("+")) {
    sign = s[0] === "-" ? "-" : "";
    s = s.slice(1);
  }
  if (s === "") return refused;
  let whole: string;
  let frac = "";
  const comma = s.lastIndexOf(",");
  const point = s.lastIndexOf(".");
  if (comma >= 0 && point > comma) {
    whole = s.slice(0, point);
    frac = s.slice(point + 1);
    if (!GROUPED_COMMA.test(whole)) return refused;
    whole = whole.replace(/,/g, "");
  } else if (comma >= 0) {
    whole = s.slice(0, comma);
    frac = s.slice(comma + 1);
    if (whole.includes(".")) {
      if (!GROUPED.test(whole)) return refused;
      whole = whole.replace(/\./g, "");
    }
  } else if (GROUPED.test(s)) {
    whole = s.replace(/\./g, "");
    if (kind === "quantity" && point === s.indexOf(".")) {
      return { ok: false, ambiguous: true, decimal: `${sign}${s.replace(".", ",")}`, whole: `${sign}${whole}` };
    }
  } else if ((s.match(/\./g) ?? []).length > 1) {
    return refused;
  } else {
    [whole, frac = ""] = s.split(".");
    if (s.endsWith(".")) return refused;
  }
  if (whole === "") whole = "0";
  if (!/^\d+$/.test(whole) || !/^\d*$/.test(frac)) return refused;
  if ((comma >= 0 || point >= 0) && frac === "" && !GROUPED.test(s) && !GROUPED_COMMA.test(s)) return refused;
  whole = whole.replace(/^0+(?=\d)/, "");
  const out = frac ? `${whole}.${frac}` : whole;
  return { ok: true, canonical: sign && /[1-9]/.test(out) ? `-${out}` : out };
}

/** The canonical decimal text of a typed number, or null when it is none or ambiguous. */
export function parseRoNumber(text: string, kind: NumberKind = "amount"): string | null {
  const read = readRoNumber(text, kind);
  return read.ok ? read.canonical : null;
}

/**
 * The value a number field handed on: its canonical text as it is ("7.123" stays 7,123,
 * never 7123), else the text read the Romanian way; null when it is no number.
 */
export function fieldNumber(text: string): string | null {
  const trimmed = text.trim();
  return CANONICAL.test(trimmed) ? trimmed : parseRoNumber(trimmed);
}

/**
 * A stored decimal text in the Romanian form with at least `min` decimals and every
 * decimal it has ("7.123" → "7,123", "12.5" → "12,50"); other values as they are.
 */
export function formatStoredDecimal(text: string | null | undefined, min = 2): string {
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec((text ?? "").trim());
  if (!m) return text ?? "";
  const grouped = m[2].replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const frac = (m[3] ?? "").padEnd(min, "0");
  return `${m[1]}${grouped}${frac ? `,${frac}` : ""}`;
}

/**
 * A quantity or a rate the Romanian way, with the decimals it has and no trailing zeros:
 * "24.5" → "24,5", "21.00" → "21", "1500" → "1.500". With `decimals`, exactly that many
 * ("5.0912" at 4 → "5,0912"). Values that are no number are shown as they are.
 */
export function formatRate(value: string | number | null | undefined, decimals?: number): string {
  if (value === null || value === undefined) return "";
  const raw = typeof value === "number" ? (Number.isFinite(value) ? String(value) : "") : value.trim();
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(raw);
  if (!m) return raw;
  let frac = m[3] ?? "";
  let whole = m[2];
  if (decimals !== undefined) {
    if (frac.length > decimals) {
      // Halves away from zero, on the digits as written.
      const digits = BigInt(whole + frac.slice(0, decimals)) + (Number(frac[decimals]) >= 5 ? 1n : 0n);
      const text = digits.toString().padStart(decimals + 1, "0");
      whole = text.slice(0, text.length - decimals);
      frac = text.slice(text.length - decimals);
    } else {
      frac = frac.padEnd(decimals, "0");
    }
  } else {
    frac = frac.replace(/0+$/, "");
  }
  const grouped = whole.replace(/^0+(?=\d)/, "").replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return `${m[1]}${grouped}${frac ? `,${frac}` : ""}`;
}

/** The same form for quantities. */
export const formatQuantity = formatRate;
