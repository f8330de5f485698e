// What the declaration views of the reports screen share: the period they are opened for
// and how they show the amounts the back end answers.
import { formatDec, parseDec } from "../../../lib/decimal";
import { decOf } from "./rules";

/** Romanian grouping with the decimals the value carries. */
export function asCarried(v: unknown): string {
  const d = decOf(v);
  return formatDec(d, d.scale);
}

export const XML_FILTER = [{ name: "XML", extensions: ["xml"] }];

export interface ViewProps {
  companyId: string;
  dateFrom: string;
  dateTo: string;
}

export function monthOf(date: string): { an: number; luna: number } {
  return { an: Number(date.slice(0, 4)), luna: Number(date.slice(5, 7)) };
}

/** A decimal answered as text or number, in the Romanian form; text that is no number as it is. */
export function moneyShown(v: unknown): string {
  const d = parseDec(String(v ?? "").trim());
  return d ? formatDec(d) : String(v ?? "");
}
