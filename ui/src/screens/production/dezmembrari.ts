import { type Dec, formatDec, parseDec, ZERO } from "../../lib/decimal";
import type { Product } from "../partners/products/rules";
import { stockProducts, useProducts } from "../stock/DocumentFrame";

export interface Dezmembrare {
  id: string;
  gestiuneId: string;
  dezmembrareDate: string;
  dismantledProductId: string;
  dismantledQty: string;
  dismantledCarryingCost: string;
  status: string;
  notes: string | null;
}

export interface DezmembrareLine {
  id: string;
  productId: string;
  qty: string;
  unitFairValue: string;
  totalFairValue: string;
}

export interface Detail {
  dezmembrare: Dezmembrare;
  lines: DezmembrareLine[];
}

export const dec = (text: string | null | undefined) => parseDec((text ?? "").trim()) ?? ZERO;
export const money = (d: Dec) => `${formatDec(d, 2)} RON`;
const MONTHS = ["ian.", "feb.", "mar.", "apr.", "mai", "iun.", "iul.", "aug.", "sept.", "oct.", "nov.", "dec."];

/** The counter account the back end posts a stock account's movements against. */
export function stockExpenseAccount(stockAccount: string): string {
  const head = stockAccount.slice(0, 3);
  if (stockAccount.length < 3) return "607";
  if (head === "301") return "601";
  if (head === "302") return "602";
  if (head === "303") return "603";
  if (head === "345" || head === "348") return "711";
  if (head === "381") return "608";
  return "607";
}

export const accountOf = (p: Product | undefined) => p?.stockAccount?.trim() || "371";

export function shortDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${Number(m[3])} ${MONTHS[Number(m[2]) - 1] ?? m[2]} ${m[1]}` : iso;
}

export function useStockProducts(companyId: string) {
  return stockProducts(useProducts(companyId, 60_000).data);
}
