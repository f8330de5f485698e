// Display formats shared by every screen, Romanian in both languages.

export const MONTH_ABBR = ["ian", "feb", "mar", "apr", "mai", "iun", "iul", "aug", "sep", "oct", "nov", "dec"];
export const MONTH_NAMES = [
  "Ianuarie",
  "Februarie",
  "Martie",
  "Aprilie",
  "Mai",
  "Iunie",
  "Iulie",
  "August",
  "Septembrie",
  "Octombrie",
  "Noiembrie",
  "Decembrie",
];

/** A decimal text (or number) read from its start; empty or unreadable counts as 0. */
export function toNumber(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value !== "string") return 0;
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

const amountFormats = new Map<number, Intl.NumberFormat>();

/** 1.234,56 — always the given number of decimals. */
export function formatAmount(value: unknown, decimals = 2): string {
  let f = amountFormats.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat("ro-RO", {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      useGrouping: "always",
    } as unknown as Intl.NumberFormatOptions);
    amountFormats.set(decimals, f);
  }
  return f.format(toNumber(value));
}

/** Whole numbers in counters: rounded, Romanian grouping. */
export function formatInteger(value: unknown): string {
  return formatAmount(Math.round(toNumber(value)), 0);
}

/** A business date YYYY-MM-DD as that local day; other texts as date-times. */
export function parseDate(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const d = m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** DD.MM.YYYY from the first ten characters; empty when they are not a date. */
export function formatDateShort(text: string | null | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text ?? "");
  return m ? `${m[3]}.${m[2]}.${m[1]}` : "";
}

function two(n: number): string {
  return String(n).padStart(2, "0");
}

/** List form: "01 mar 2026", "—" for none. */
export function formatDateList(value: string | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "—";
  const d = value instanceof Date ? value : parseDate(value);
  if (!d) return "—";
  return `${two(d.getDate())} ${MONTH_ABBR[d.getMonth()]} ${d.getFullYear()}`;
}

/** Unix seconds in list form. */
export function formatUnixList(seconds: number | null | undefined): string {
  return seconds ? formatDateList(new Date(seconds * 1000)) : "—";
}

/** Unix seconds as DD.MM.YYYY in local time. */
export function formatUnixShort(seconds: number | null | undefined): string {
  if (!seconds) return "";
  const d = new Date(seconds * 1000);
  return `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}`;
}

/** Unix seconds as DD.MM.YYYY HH:MM in local time; empty for none. */
export function formatUnixDateTime(seconds: number | null | undefined): string {
  if (!seconds) return "";
  const d = new Date(seconds * 1000);
  return `${formatUnixShort(seconds)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** Unix seconds as the local time of day, HH:MM. */
export function formatUnixTime(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined) return "";
  const d = new Date(seconds * 1000);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** Long form: "1 Martie 2026", with " 14:05" when asked. */
export function formatDateLong(text: string, withTime = false): string {
  const d = parseDate(text);
  if (!d) return "";
  const base = `${d.getDate()} ${MONTH_NAMES[d.getMonth()]} ${d.getFullYear()}`;
  return withTime ? `${base} ${two(d.getHours())}:${two(d.getMinutes())}` : base;
}

/** Today's local date as YYYY-MM-DD (the UTC date is a day off around midnight). */
export function localToday(now: Date = new Date()): string {
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

/** What a form sends for an optional text field: the trimmed text, or null when blank. */
export const trimmedOrNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

/**
 * A text of the tax authority as Romanians read it: its stamps (202612152254) and ISO dates
 * as DD.MM.YYYY (with HH:MM), and an amount after "Sumă:" in the Romanian form.
 */
export function readableAuthorityText(text: string | null | undefined): string {
  if (!text) return "";
  return text
    .replace(/\b(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})\b/g, (all, y, mo, d, h, mi) =>
      Number(mo) >= 1 && Number(mo) <= 12 && Number(d) >= 1 && Number(d) <= 31 && Number(h) < 24 && Number(mi) < 60
        ? `${d}.${mo}.${y} ${h}:${mi}`
        : all,
    )
    .replace(/\b(\d{4})-(\d{2})-(\d{2})\b/g, "$3.$2.$1")
    .replace(/(Sumă:\s*)(-?\d+(?:\.\d+)?)(?=\s|$)/g, (_, head, n) => head + formatAmount(n));
}
