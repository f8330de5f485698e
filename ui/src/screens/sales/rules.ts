// The quote and order records, their numbers as shown, and their lines as the editor takes them.
import { newKey, type EditorLine } from "../../components/lineItems";

export type Twin = "quotes" | "orders";

export interface Doc {
  id: string;
  kind?: string;
  series: string | null;
  number: number;
  fullNumber: string | null;
  contactId: string | null;
  issueDate?: string;
  validUntil?: string | null;
  orderDate?: string;
  expectedDelivery?: string | null;
  currency: string;
  totalAmount: string;
  notes: string | null;
  status: string;
}

export interface DocLine {
  name: string;
  description: string | null;
  quantity: string;
  unit: string | null;
  unitPrice: string;
  vatRate: string;
  vatCategory: string | null;
  revenueKind: string | null;
}

export const TONES: Record<string, "ok" | "warn" | "danger" | "muted"> = {
  draft: "muted",
  sent: "warn",
  accepted: "ok",
  invoiced: "ok",
  cancelled: "danger",
  expired: "warn",
};

export const docKey = (twin: Twin, companyId: string) => [twin, companyId] as const;

/** The number a document prints: its full number, else the series and the padded number. */
export function shownNumber(twin: Twin, d: Pick<Doc, "fullNumber" | "series" | "number">): string {
  if (d.fullNumber) return d.fullNumber;
  const series = twin === "orders" ? "CMD" : d.series || "OFR";
  return `${series}-${String(d.number).padStart(4, "0")}`;
}

function parsed(text: string | null | undefined, fallback: number): number {
  const n = Number.parseFloat(text ?? "");
  return Number.isFinite(n) ? n : fallback;
}

/** Stored lines as editor lines (quantity 1 when unreadable or 0, rate 21 when unreadable). */
export function editorLines(lines: DocLine[]): EditorLine[] {
  return lines.map((l) => {
    const quantity = parsed(l.quantity, 1);
    return {
      key: newKey(),
      name: l.name,
      description: l.description ?? undefined,
      quantity: quantity === 0 ? 1 : quantity,
      unit: l.unit || "buc",
      unitPrice: parsed(l.unitPrice, 0),
      vatRate: parsed(l.vatRate, 21),
      vatCategory: l.vatCategory || "S",
      revenueKind: l.revenueKind || "goods",
    };
  });
}

export function blankLine(): EditorLine {
  return {
    key: newKey(),
    name: "",
    quantity: 1,
    unit: "buc",
    unitPrice: 0,
    vatRate: 21,
    vatCategory: "S",
    revenueKind: "goods",
  };
}
