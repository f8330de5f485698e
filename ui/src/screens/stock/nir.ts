// The goods-received note as the screens hold it, and the rules of its list.
import { formatDateShort } from "../../lib/format";
import type { ReceivedInvoice } from "../payments/received/rules";

export interface NirDocument {
  id: string;
  gestiuneId: string;
  receivedInvoiceId: string | null;
  supplierName: string | null;
  supplierCui: string | null;
  nirSeries: string | null;
  nirNumber: number;
  nirDate: string;
  retailMode: boolean;
  status: string;
  comisieReceptie?: string | null;
  observatii?: string | null;
}

export interface NirLine {
  id: string;
  lineNo: number;
  productId: string | null;
  denumire: string;
  um: string | null;
  qty: string;
  unitCost: string;
  vatRate: string;
  valueCost: string;
  adaosPct?: string | null;
  valueAdaos?: string | null;
  valueTvaNeex?: string | null;
  pretAmanunt?: string | null;
}

export interface LineInput {
  productId: string | null;
  denumire: string;
  um: string | null;
  qty: string;
  unitCost: string;
  vatRate: string;
  adaosPct: string | null;
  lineNo: number;
}

export const displayNumber = (d: NirDocument) => (d.nirSeries ? `${d.nirSeries}-${d.nirNumber}` : String(d.nirNumber));

/** A received invoice as the user knows it: its number and date. */
export function receivedInvoiceLabel(r: Pick<ReceivedInvoice, "series" | "number" | "issueDate">): string {
  // The number is written as the supplier wrote it, its series mostly in it already.
  const series = (r.series ?? "").trim();
  const own = (r.number ?? "").trim();
  const number = series && !own.startsWith(series) ? `${series}${own}` : own || series;
  return [number || "—", formatDateShort(r.issueDate)].filter(Boolean).join(" / ");
}

export type NirTab = "all" | "draft" | "finalized";

/** The notes of a tab whose display number or supplier holds the search text. */
export function filterNotes(notes: NirDocument[], tab: NirTab, search: string): NirDocument[] {
  const needle = search.trim().toLowerCase();
  return notes.filter(
    (d) =>
      (tab === "all" || d.status === tab) &&
      (!needle ||
        displayNumber(d).toLowerCase().includes(needle) ||
        (d.supplierName ?? "").toLowerCase().includes(needle)),
  );
}
