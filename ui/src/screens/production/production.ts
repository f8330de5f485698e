// What the production screens share: their records, the order states and the quantity format.
import { useQuery } from "@tanstack/react-query";
import { api } from "../../api";
import { type Dec, formatDec, parseDec, ZERO } from "../../lib/decimal";
import { LIST_LIMIT } from "../../lib/paging";
import { formatQuantity } from "../../lib/numbers";
import { keys } from "../../lib/queryClient";
import type { Product } from "../partners/products/rules";

export interface BomLine {
  id: string;
  lineNo: number;
  componentProductId: string;
  qty: string;
  um: string | null;
}

export interface Bom {
  id: string;
  name: string;
  productId: string;
  outputQty: string;
  lines?: BomLine[];
}

export interface Order {
  id: string;
  status: string;
  plannedDate: string | null;
  productionDate: string;
  bomId: string;
  productId: string;
  gestiuneId: string;
  qtyProduced: string;
  unitCost: string;
  totalMaterialCost: string;
  labourCost: string;
  overheadAbsorbed: string;
  overheadUnabsorbed: string;
  fullCost: string;
  fullUnitCost: string;
  notes: string | null;
}

export const today = () => new Date().toISOString().slice(0, 10);
export const dec = (text: string | null | undefined) => parseDec((text ?? "").trim()) ?? ZERO;
export const OPEN = new Set(["draft", "planned", "in_progress"]);
export const TONES: Record<string, "ok" | "accent" | "warn" | "danger" | "muted"> = {
  finalized: "ok",
  planned: "accent",
  in_progress: "warn",
  cancelled: "danger",
  draft: "muted",
};

export function useProducts(companyId: string) {
  return useQuery<Product[]>({
    queryKey: keys.products(companyId),
    queryFn: () => api.products.list(companyId, null, LIST_LIMIT, 0),
  });
}

export function shortDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : iso;
}

/** Romanian format with 2 to 6 decimals. */
export function formatQty(text: string): string {
  return formatQtyDec(dec(text));
}

/** A quantity with the decimals it has and its unit: "2 buc", "1,5 kg". */
export function withUnit(qty: string, unit: string | null | undefined): string {
  const shown = formatQuantity(qty.trim());
  return unit ? `${shown} ${unit}` : shown;
}

export function formatQtyDec(d: Dec): string {
  let shown = formatDec(d, 6);
  while (/,\d{3,}$/.test(shown) && shown.endsWith("0")) shown = shown.slice(0, -1);
  return shown;
}
