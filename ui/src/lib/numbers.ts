// Numbers as Romanians type them: "12,50", "1.500,00", "1 500,5"; the canonical text the
// back end stores uses a point and no grouping ("1500.00").

const GROUPED = /^\d{1,3}(\.\d{3})+$/;
const GROUPED_COMMA = /^\d{1,3}(,\d{3})+$/;

/**
 * The canonical decimal text of a typed number, or null when it is not one. A comma is the
 * decimal separator; points before it group thousands. Without a comma, one point is a
 * decimal point (so stored values such as "7.123" read back unchanged) and several points
 * group thousands ("1.500.000"). "1,500.25" (points after commas) is read the English way.
 */
export function parseRoNumber(text: string): string | null {
  let s = text.replace(/[\s\u00a0\u202f]/g, "");
  let sign = "";
  if (s.startsWith("-") || s.startsWith("+")) {
    sign = s[0] === "-" ? "-" : "";
    s = s.slice(1);
  }
  if (s === "") return null;
  let whole: string;
  let frac = "";
  const comma = s.lastIndexOf(",");
  const point = s.lastIndexOf(".");
  if (comma >= 0 && point > comma) {
    whole = s.slice(0, point);
    frac = s.slice(point + 1);
    if (!GROUPED_COMMA.test(whole)) return null;
    whole = whole.replace(/,/g, "");
  } else if (comma >= 0) {
    whole = s.slice(0, comma);
    frac = s.slice(comma + 1);
    if (whole.includes(".")) {
      if (!GROUPED.test(whole)) return null;
      whole = whole.replace(/\./g, "");
    }
  } else if ((s.match(/\./g) ?? []).length > 1) {
    if (!GROUPED.test(s)) return null;
    whole = s.replace(/\./g, "");
  } else {
    [whole, frac = ""] = s.split(".");
    if (s.endsWith(".")) return null;
  }
  if (whole === "") whole = "0";
  if (!/^\d+$/.test(whole) || !/^\d*$/.test(frac)) return null;
  if ((comma >= 0 || point >= 0) && frac === "" && !GROUPED.test(s) && !GROUPED_COMMA.test(s)) return null;
  whole = whole.replace(/^0+(?=\d)/, "");
  const out = frac ? `${whole}.${frac}` : whole;
  return sign && /[1-9]/.test(out) ? `-${out}` : out;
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
