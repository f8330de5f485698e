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

/** A file's size as every screen shows it: "812 B", "63,6 KB", "1,5 MB", "2,25 GB" (a decimal
 * comma); "—" while unknown. */
export function formatSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes) || bytes < 0) return "—";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  const comma = (n: number, digits: number) => n.toFixed(digits).replace(".", ",");
  if (bytes < 1024 * 1024) return `${comma(bytes / 1024, 1)} KB`;
  if (bytes < 1024 * 1024 * 1024) return `${comma(bytes / 1024 / 1024, 1)} MB`;
  return `${comma(bytes / 1024 / 1024 / 1024, 2)} GB`;
}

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

/**
 * Whole numbers in counters: rounded, Romanian grouping. Grouped here while the digits are
 * exact, as the number format would: the browser loads that format's data on its first use,
 * tens of milliseconds, which the first screen would wait for.
 */
export function formatInteger(value: unknown): string {
  const n = Math.round(toNumber(value));
  if (Math.abs(n) > Number.MAX_SAFE_INTEGER) return formatAmount(n, 0);
  const grouped = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return n < 0 || Object.is(n, -0) ? `-${grouped}` : grouped;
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

/** Whether year, month and day make a calendar day. */
function isCalendarDay(y: number, m: number, d: number): boolean {
  const date = new Date(y, m - 1, d);
  return y >= 1900 && y <= 2999 && date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d;
}

/**
 * A typed date read day first, whatever the browser's language: "05.12.2026", "5.12.2026",
 * "5/12/2026", "05-12-2026", "05122026" (day, month, year without separators) or a pasted
 * "2026-12-05". Two-digit years are this century. The YYYY-MM-DD text, or null when the text
 * is no calendar day.
 */
export function parseDateTyped(text: string): string | null {
  const s = text.trim();
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(s);
  const dotted = /^(\d{1,2})[./\-\s](\d{1,2})[./\-\s](\d{4}|\d{2})\.?$/.exec(s);
  const bare = /^(\d{2})(\d{2})(\d{4}|\d{2})$/.exec(s);
  let [y, m, d] = [0, 0, 0];
  if (iso) {
    [y, m, d] = [Number(iso[1]), Number(iso[2]), Number(iso[3])];
  } else {
    const parts = dotted ?? bare;
    if (!parts) return null;
    [d, m, y] = [Number(parts[1]), Number(parts[2]), Number(parts[3])];
    if (parts[3].length === 2) y += 2000;
  }
  return isCalendarDay(y, m, d) ? `${y}-${two(m)}-${two(d)}` : null;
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

/** This local month as YYYY-MM. */
export const localMonth = (now: Date = new Date()): string => localToday(now).slice(0, 7);

/** What a form sends for an optional text field: the trimmed text, or null when blank. */
export const trimmedOrNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

/**
 * A typed month read month first: "12.2026", "12/2026", "122026", "Decembrie 2026" or a pasted
 * "2026-12". The YYYY-MM text, or null when the text is no month.
 */
export function parseMonthTyped(text: string): string | null {
  const s = text.trim();
  const iso = /^(\d{4})-(\d{1,2})$/.exec(s);
  const dotted = /^(\d{1,2})[./\-\s](\d{4})$/.exec(s) ?? /^(\d{2})(\d{4})$/.exec(s);
  const named = /^(\p{L}+)\s+(\d{4})$/u.exec(s);
  let [y, m] = [0, 0];
  if (iso) [y, m] = [Number(iso[1]), Number(iso[2])];
  else if (dotted) [m, y] = [Number(dotted[1]), Number(dotted[2])];
  else if (named) {
    m = MONTH_NAMES.findIndex((n) => n.toLowerCase() === named[1].toLowerCase()) + 1;
    y = Number(named[2]);
  } else return null;
  return m >= 1 && m <= 12 && y >= 1900 && y <= 2999 ? `${y}-${two(m)}` : null;
}

/** "Decembrie 2026" for "2026-12"; the text itself when it is no month. */
export function formatMonthName(value: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(value);
  return m && Number(m[2]) >= 1 && Number(m[2]) <= 12 ? `${MONTH_NAMES[Number(m[2]) - 1]} ${m[1]}` : value;
}

/**
 * A period in a list of periods, "2026-12", as each language names it: "decembrie 2026" (the
 * Romanian month in lower case mid-text), "December 2026"; any other period text as it is.
 */
export function formatPeriodName(value: string, language: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(value);
  const month = m ? Number(m[2]) : 0;
  if (!m || month < 1 || month > 12) return value;
  const name = language.startsWith("en")
    ? new Intl.DateTimeFormat("en-GB", { month: "long" }).format(new Date(2000, month - 1, 1))
    : MONTH_NAMES[month - 1].toLowerCase();
  return `${name} ${m[1]}`;
}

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

/** Two letters standing for a name in a list's avatar. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "—";
  if (words.length === 1) return words[0].slice(0, 2).toUpperCase();
  return (words[0][0] + words[1][0]).toUpperCase();
}
