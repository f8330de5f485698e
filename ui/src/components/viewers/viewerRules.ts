// The viewers' rules that need no page: file names, zoom levels, search matches and the
// display formats of the invoice summary.

export const ZOOM_LEVELS = [50, 75, 100, 125, 150, 200];

export function withPdfExtension(name: string): string {
  return /\.pdf$/i.test(name) ? name : `${name}.pdf`;
}

export function withXmlExtension(name: string): string {
  return /\.xml$/i.test(name) ? name : `${name}.xml`;
}

export interface MatchPart {
  item: number; // index of the text item on its page
  start: number;
  end: number;
}

export interface Match {
  page: number; // from 1
  parts: MatchPart[];
}

export interface PageText {
  items: string[];
  eol: boolean[]; // the item ends a line
}

// Lower case one UTF-16 unit at a time, so offsets stay those of the original text.
function lowerKeepingLength(text: string): string {
  let out = "";
  for (const ch of text) {
    const low = ch.toLocaleLowerCase("ro");
    out += low.length === ch.length ? low : ch;
  }
  return out;
}

/**
 * Every case-insensitive occurrence of `query` in the running text of each page. A PDF
 * writer may split a word into several items (at every letter with a diacritic), so the
 * items of a page are searched joined and each match is mapped back to its items.
 */
export function findMatches(pages: PageText[], query: string): Match[] {
  const q = lowerKeepingLength(query.trim());
  if (!q) return [];
  const out: Match[] = [];
  pages.forEach(({ items, eol }, p) => {
    let text = "";
    const starts: number[] = [];
    items.forEach((item, i) => {
      starts.push(text.length);
      text += item;
      if (eol[i]) text += "\n";
    });
    const low = lowerKeepingLength(text);
    for (let at = low.indexOf(q); at >= 0; at = low.indexOf(q, at + q.length)) {
      const end = at + q.length;
      const parts: MatchPart[] = [];
      items.forEach((item, i) => {
        const from = Math.max(at, starts[i]);
        const to = Math.min(end, starts[i] + item.length);
        if (from < to) parts.push({ item: i, start: from - starts[i], end: to - starts[i] });
      });
      out.push({ page: p + 1, parts });
    }
  });
  return out;
}

const MONTHS = [
  "ianuarie",
  "februarie",
  "martie",
  "aprilie",
  "mai",
  "iunie",
  "iulie",
  "august",
  "septembrie",
  "octombrie",
  "noiembrie",
  "decembrie",
];

/** "2026-06-15" as "15 iunie 2026"; anything else unchanged. */
export function longDate(value: string): string {
  const m = value.trim().match(/^(\d{4})-(\d{2})-(\d{2})$/);
  if (!m) return value;
  const month = Number(m[2]);
  if (month < 1 || month > 12) return value;
  return `${Number(m[3])} ${MONTHS[month - 1]} ${m[1]}`;
}

/** A decimal text with two decimals in the Romanian format, then the currency; text that is
 * not a number stays as it is. */
export function money(value: string, currency: string): string {
  const v = value.trim();
  const m = v.match(/^(-?)(\d+)(?:\.(\d+))?$/);
  if (!m) return v;
  const n = Number(v);
  const cents = Math.round(Math.abs(n) * 100);
  const whole = Math.floor(cents / 100)
    .toString()
    .replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const frac = String(cents % 100).padStart(2, "0");
  const sign = m[1] && cents > 0 ? "-" : "";
  return `${sign}${whole},${frac}${currency ? ` ${currency}` : ""}`;
}

/** A quantity without trailing zeros ("10.000" as "10", "2.50" as "2,5"). */
export function quantity(value: string): string {
  const v = value.trim();
  if (!/^-?\d+(\.\d+)?$/.test(v)) return v;
  const [whole, frac = ""] = v.split(".");
  const kept = frac.replace(/0+$/, "");
  return kept ? `${whole},${kept}` : whole;
}

const UNITS: Record<string, string> = {
  C62: "buc",
  H87: "buc",
  PCE: "buc",
  NAR: "buc",
  XPP: "buc",
  SET: "set",
  HUR: "oră",
  DAY: "zi",
  MON: "lună",
  ANN: "an",
  KGM: "kg",
  MTR: "m",
  LTR: "l",
  MTK: "m²",
  MTQ: "m³",
  KWH: "kWh",
  TNE: "tonă",
};

export function unitText(code: string): string {
  return UNITS[code] ?? code;
}

const TYPES: Record<string, string> = {
  "380": "Factură",
  "381": "Notă de credit (storno)",
  "384": "Factură corectată",
  "389": "Autofactură",
};

export function typeText(code: string): string {
  return TYPES[code] ?? code;
}

function percentText(percent: string): string {
  return `${quantity(percent)}%`;
}

/** The VAT category of a line or subtotal as the summary shows it. */
export function categoryText(category: string, percent: string): string {
  switch (category) {
    case "S":
      return percent ? percentText(percent) : "TVA standard";
    case "Z":
      return "0% (cotă zero)";
    case "E":
      return "0% (scutit)";
    case "AE":
      return "0% (taxare inversă)";
    case "K":
      return "0% (intracomunitar)";
    case "G":
      return "0% (export)";
    case "O":
      return "0% (în afara sferei)";
    default:
      return percent ? percentText(percent) : category;
  }
}
