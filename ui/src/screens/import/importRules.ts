// The import wizard's pure parts: its sources, its steps and what the back end is sent.
import { formatDec, parseDec } from "../../lib/decimal";

export type SourceId = "SMARTBILL_XML" | "SMARTBILL_REST" | "SAGA_XML" | "SAGA_DBF" | "WINMENTOR_TXT";

export interface ImportSource {
  id: SourceId;
  /** File extensions the open dialog offers; none for the online source. */
  extensions: string[];
}

export const SOURCES: ImportSource[] = [
  { id: "SMARTBILL_XML", extensions: ["xml"] },
  { id: "SMARTBILL_REST", extensions: [] },
  { id: "SAGA_XML", extensions: ["xml"] },
  { id: "SAGA_DBF", extensions: ["dbf"] },
  { id: "WINMENTOR_TXT", extensions: ["txt"] },
];

export const SKIP = "(skip)";

export const TARGET_FIELDS = [
  SKIP,
  "cui",
  "name",
  "address",
  "city",
  "county",
  "country",
  "email",
  "phone",
  "code",
  "barcode",
  "unit",
  "vatRate",
  "price",
] as const;

export type Step = "source" | "input" | "columns" | "preview" | "commit";

export function sourceOf(id: SourceId | null): ImportSource | undefined {
  return SOURCES.find((s) => s.id === id);
}

/** The open dialog's filter: the extensions in upper case joined by "/". */
export function fileFilter(source: ImportSource): { name: string; extensions: string[] } {
  return { name: source.extensions.map((e) => e.toUpperCase()).join("/"), extensions: source.extensions };
}

/** The steps shown for a source; the columns step only when a DBF showed columns. */
export function stepsFor(source: SourceId | null, hasColumns: boolean): Step[] {
  return source === "SAGA_DBF" && hasColumns
    ? ["source", "input", "columns", "preview", "commit"]
    : ["source", "input", "preview", "commit"];
}

/** One step back; the commit and the source step have none. */
export function previousStep(step: Step, source: SourceId | null, hasColumns: boolean): Step | null {
  if (step === "source" || step === "commit") return null;
  const steps = stepsFor(source, hasColumns);
  const i = steps.indexOf(step);
  return i > 0 ? steps[i - 1] : null;
}

/**
 * The map staging receives: a skipped column maps nothing, and a map that maps nothing is
 * no map at all. Only the DBF source takes one.
 */
export function columnMapFor(source: SourceId | null, map: Record<string, string>): Record<string, string> | null {
  if (source !== "SAGA_DBF") return null;
  const mapped = Object.entries(map).filter(([, field]) => field && field !== SKIP);
  return mapped.length > 0 ? Object.fromEntries(mapped) : null;
}

/** The first `shown` errors and how many are left out. */
export function firstErrors(errors: string[], shown: number): { list: string[]; rest: number } {
  return { list: errors.slice(0, shown), rest: Math.max(0, errors.length - shown) };
}

/** The imported total in the money format and " RON", or the given text when it is no number. */
export function importedTotal(total: string | number | null | undefined, unknown: string): string {
  const parsed = total === null || total === undefined ? null : parseDec(String(total).trim());
  if (!parsed) return unknown;
  return `${formatDec(parsed)} RON`;
}
