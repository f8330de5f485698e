// The document line as the line editor holds it, and the rules the editor applies.
import { LATEST_VAT_CHANGE_DAY, VAT_RATE_TABLE } from "../lib/vatRates";

export const VAT_CATEGORY_CODES = ["S", "AE", "E", "Z", "O", "K", "G"] as const;
export type VatCategory = (typeof VAT_CATEGORY_CODES)[number];

/** The rates offered while the active catalogue is empty or not loaded: those still in force at the last change. */
export const FALLBACK_RATES = [
  ...new Set([0, ...VAT_RATE_TABLE.filter((r) => r.to === "" || r.to >= LATEST_VAT_CHANGE_DAY).map((r) => r.percent)]),
].sort((a, b) => a - b);

/** The other 26 member states of the European Union. */
export const EU_COUNTRIES = [
  "AT",
  "BE",
  "BG",
  "HR",
  "CY",
  "CZ",
  "DK",
  "EE",
  "FI",
  "FR",
  "DE",
  "GR",
  "HU",
  "IE",
  "IT",
  "LV",
  "LT",
  "LU",
  "MT",
  "NL",
  "PL",
  "PT",
  "SK",
  "SI",
  "ES",
  "SE",
];

export interface EditorLine {
  key: string;
  name: string;
  description?: string;
  quantity: number;
  unit: string;
  unitPrice: number;
  vatRate: number;
  vatCategory: string;
  cpvCode?: string;
  art331Code?: string;
  revenueKind?: string;
  /** The kind a line had before it was marked as a fixed-asset sale, given back on unmarking. */
  kindBeforeSale?: string;
  /** The catalogue product, kept only where the document moves stock. */
  productId?: string;
}

export type SentLine = Omit<EditorLine, "key" | "kindBeforeSale">;

export function defaultVatCategory(
  rate: number,
  buyerCountry: string | null | undefined,
  sellerVatPayer: boolean,
): string {
  if (rate > 0) return "S";
  if (rate !== 0) return "S";
  if (!sellerVatPayer) return "O";
  const country = (buyerCountry ?? "").trim().toUpperCase();
  if (EU_COUNTRIES.includes(country)) return "K";
  if (country && country !== "RO") return "G";
  return "E";
}

export function newKey(): string {
  return globalThis.crypto?.randomUUID?.() ?? `k-${Math.random().toString(36).slice(2)}-${Date.now()}`;
}

export function newLine(sellerVatPayer: boolean, buyerCountry = "RO"): EditorLine {
  const vatRate = sellerVatPayer ? 21 : 0;
  return {
    key: newKey(),
    name: "",
    quantity: 1,
    unit: "buc",
    unitPrice: 0,
    vatRate,
    vatCategory: defaultVatCategory(vatRate, buyerCountry, sellerVatPayer),
  };
}

/** A field change as the editor applies it: the rate sets the category, a non-S category the rate. */
export function changeLine(
  line: EditorLine,
  field: keyof EditorLine,
  value: unknown,
  buyerCountry: string,
  sellerVatPayer: boolean,
): EditorLine {
  const next = { ...line, [field]: value } as EditorLine;
  if (field === "vatRate") next.vatCategory = defaultVatCategory(Number(value), buyerCountry, sellerVatPayer);
  if (field === "vatCategory" && value !== "S") next.vatRate = 0;
  if (field === "cpvCode" && (value === "" || value === undefined)) delete next.cpvCode;
  return next;
}

/** The line marked, or no longer marked, as the sale of a fixed asset. */
export function markAssetSale(line: EditorLine, sale: boolean): EditorLine {
  const { kindBeforeSale, ...rest } = line;
  if (sale) {
    return line.revenueKind === "fixed_asset"
      ? line
      : { ...rest, revenueKind: "fixed_asset", kindBeforeSale: line.revenueKind };
  }
  if (line.revenueKind !== "fixed_asset") return line;
  return { ...rest, revenueKind: kindBeforeSale };
}

/** The line as sent: without its row key and without empty optional fields. */
export function sentLine({ key: _key, kindBeforeSale: _before, ...rest }: EditorLine): SentLine {
  const out: SentLine = { ...rest };
  for (const k of ["description", "cpvCode", "art331Code", "revenueKind"] as const) {
    if (out[k] === undefined || out[k] === null || out[k] === "") delete out[k];
  }
  return out;
}

/** The last day the reduced 9 % applies (housing); later issue dates no longer offer it. */
export const NINE_LAST_DAY = VAT_RATE_TABLE.find((r) => r.percent === 9)?.to ?? "";

/** Whether a new document of `date` may still take the rate (9 % ends after its last day). */
export function rateOffered(rate: number, date?: string): boolean {
  return !(rate === 9 && !!date && date > NINE_LAST_DAY);
}

/**
 * The rates of the select: the catalogue's (or the fallback), without 9 % on an issue date
 * after its last day, with the line's own added so an existing line still shows its rate.
 */
export function offeredRates(catalogue: number[], current: number, issueDate?: string): number[] {
  const base = catalogue.length > 0 ? catalogue : FALLBACK_RATES;
  const set = new Set(base.filter((r) => rateOffered(r, issueDate)));
  set.add(current);
  return [...set].sort((a, b) => a - b);
}

/** A typed number; what does not parse is 0. A comma counts as the decimal point. */
export function parseTyped(text: string): number {
  const n = Number(text.trim().replace(",", "."));
  return text.trim() !== "" && Number.isFinite(n) ? n : 0;
}

export interface PickedProduct {
  name: string;
  code?: string | null;
  unit: string;
  unitPrice: string;
  vatRate: string;
  vatCategory: string;
  art331Code?: string | null;
  isService?: boolean;
  stockQty?: string | null;
}

export function withProduct(line: EditorLine, p: PickedProduct): EditorLine {
  const price = Number.parseFloat(p.unitPrice);
  const rate = Number.parseFloat(p.vatRate);
  const next: EditorLine = {
    ...line,
    name: p.name,
    unit: p.unit,
    unitPrice: Number.isFinite(price) ? price : 0,
    vatRate: Number.isFinite(rate) ? rate : 0,
    vatCategory: p.vatCategory,
  };
  if (p.code) next.cpvCode = p.code;
  if (p.art331Code) next.art331Code = p.art331Code;
  else delete next.art331Code;
  if (p.isService) next.revenueKind = "service";
  else delete next.revenueKind;
  return next;
}

/** Warnings above the table, by the lines, the issue date and the seller's VAT status. */
export function lineWarnings(lines: EditorLine[], issueDate: string | undefined, sellerVatPayer: boolean): string[] {
  const out: string[] = [];
  if (lines.some((l) => l.vatRate === 19 || l.vatRate === 5)) out.push("abolished");
  if (issueDate && issueDate > NINE_LAST_DAY && lines.some((l) => l.vatRate === 9)) out.push("nineExpired");
  if (!sellerVatPayer && lines.some((l) => l.vatCategory === "S" || l.vatCategory === "Z" || l.vatRate > 0))
    out.push("nonPayer");
  return out;
}
