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
