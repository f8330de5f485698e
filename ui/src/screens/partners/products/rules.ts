// Rules of the products screen: the record, the dialog's values and the input built from
// them, and the derived texts of the list.
import type { TFunction } from "i18next";
import { fieldNumber } from "../../../lib/numbers";

export interface Product {
  id: string;
  companyId: string;
  name: string;
  unit: string;
  unitPrice: string;
  vatRate: string;
  vatCategory: string;
  code: string | null;
  barcode: string | null;
  stockQty: string | null;
  art331Code: string | null;
  valuationMethod: string | null;
  stockAccount: string | null;
  isService: boolean;
  productType: string;
  productGroupId: string | null;
  active: boolean;
  createdAt: number;
  updatedAt: number;
}

export interface ProductGroup {
  id: string;
  companyId: string;
  name: string;
  createdAt: number;
}

export const PRODUCT_TYPES = ["marfa", "produs_finit", "materie_prima", "material_consumabil", "serviciu"] as const;
export const VAT_RATES = ["0", "9", "11", "21"];
export const VAT_CATEGORIES = ["S", "AE", "E", "Z", "O", "K", "G"];
/** Reverse-charge goods codes in the order offered; their labels are texts. */
export const ART331_CODES = [
  "22",
  "23",
  "24",
  "25",
  "26",
  "27",
  "28",
  "29",
  "30",
  "31",
  "1001",
  "1002",
  "1003",
  "1004",
  "1005",
  "1201",
  "1205",
  "120600",
  "121291",
  "10086000",
  "120400",
];
export const ART331_DEFAULT = "22";

const trimmed = (s: string | null | undefined) => (s ?? "").trim();

/**
 * Stock is tracked when a goods product carries a quantity. A product turned into a
 * service keeps its old quantity (an update cannot clear it), so services never count.
 */
export function tracksStock(p: Product): boolean {
  return !p.isService && p.productType !== "serviciu" && trimmed(p.stockQty) !== "";
}

export function isNegativeStock(p: Product): boolean {
  return tracksStock(p) && Number.parseFloat(p.stockQty!) < 0;
}

export function methodOf(p: Product): "FIFO" | "LIFO" | "CMP" {
  return p.valuationMethod === "FIFO" || p.valuationMethod === "LIFO" ? p.valuationMethod : "CMP";
}

export function stockAccountOf(p: Product): string {
  return trimmed(p.stockAccount) || "371";
}

/** The art. 331 code shown for a reverse-charge product (22 when none is chosen), else null. */
export function art331Shown(p: Pick<Product, "vatCategory" | "art331Code">): string | null {
  if (p.vatCategory !== "AE") return null;
  return trimmed(p.art331Code) || ART331_DEFAULT;
}

const qtyFormat = new Intl.NumberFormat("ro-RO", {
  maximumFractionDigits: 3,
  useGrouping: "always",
} as unknown as Intl.NumberFormatOptions);

/** A quantity with at most three decimals, Romanian format. */
export function formatQty(text: string | null | undefined): string {
  const n = Number.parseFloat(text ?? "");
  return Number.isFinite(n) ? qtyFormat.format(n) : "";
}

/** "Stoc negativ: A (-2 buc), B (-1 kg), C (-3 buc) și încă 1. Ieșirile…", or "" when none. */
export function negativeStockText(products: Product[], t: TFunction): string {
  const negative = products.filter(isNegativeStock);
  if (negative.length === 0) return "";
  const items = negative
    .slice(0, 3)
    .map((p) => `${p.name} (${formatQty(p.stockQty)} ${p.unit})`)
    .join(", ");
  const rest = negative.length - 3;
  const more = rest > 0 ? ` ${t("products.negative.more", { n: rest })}` : "";
  return `${t("products.negative.lead", { items })}${more}. ${t("products.negative.note")}`;
}

/** "3 din 12 articole" while a filter hides some, else "12 articole"; then the valuation and the company. */
export function headLine(shown: number, total: number, companyName: string | undefined, t: TFunction): string {
  const parts = [
    shown !== total ? t("products.list.countOf", { shown, total }) : t("products.list.count", { count: total }),
    t("products.list.valuation"),
  ];
  if (companyName) parts.push(companyName);
  return parts.join(" · ");
}

// ---- The product dialog ----

export interface ProductValues {
  name: string;
  code: string;
  unit: string;
  unitPrice: string;
  vatRate: string;
  vatCategory: string;
  productType: string;
  groupId: string;
  isService: boolean;
  stockQty: string;
  art331Code: string;
  active: boolean;
}

export const EMPTY_PRODUCT: ProductValues = {
  name: "",
  code: "",
  unit: "buc",
  unitPrice: "0.00",
  vatRate: "21",
  vatCategory: "S",
  productType: "marfa",
  groupId: "",
  isService: false,
  stockQty: "",
  art331Code: "",
  active: true,
};

export function valuesOf(p: Product): ProductValues {
  return {
    name: p.name,
    code: p.code ?? "",
    unit: p.unit,
    unitPrice: p.unitPrice,
    vatRate: p.vatRate,
    vatCategory: p.vatCategory,
    productType: p.productType,
    groupId: p.productGroupId ?? "",
    isService: p.isService || p.productType === "serviciu",
    stockQty: p.stockQty ?? "",
    art331Code: p.art331Code ?? "",
    active: p.active,
  };
}

/** Choosing a type: serviciu sets the service flag, marfa clears it, the others leave it. */
export function withType(v: ProductValues, productType: string): ProductValues {
  const isService = productType === "serviciu" ? true : productType === "marfa" ? false : v.isService;
  return { ...v, productType, isService };
}

/** Ticking the service flag makes the type serviciu; unticking turns serviciu back into marfa. */
export function withService(v: ProductValues, isService: boolean): ProductValues {
  const productType = isService ? "serviciu" : v.productType === "serviciu" ? "marfa" : v.productType;
  return { ...v, isService, productType };
}

export function isServiceValue(v: ProductValues): boolean {
  return v.isService || v.productType === "serviciu";
}

/** The text key of the first fault of the values, or null. */
export function productError(v: ProductValues): { field: "name" | "stockQty" | "unitPrice"; key: string } | null {
  if (!v.name.trim()) return { field: "name", key: "products.form.errName" };
  // Typed the Romanian way ("12,50", "1.500,00"); the canonical text is what is sent.
  const price = v.unitPrice.trim();
  if (price && fieldNumber(price) === null) return { field: "unitPrice", key: "products.form.errPrice" };
  const stock = v.stockQty.trim();
  if (!isServiceValue(v) && stock && fieldNumber(stock) === null)
    return { field: "stockQty", key: "products.form.errStock" };
  return null;
}

/**
 * The create or update input. Empty optional fields are left out; on an update, where a
 * left-out field keeps its stored value, a cleared code or group is sent as the empty text
 * so the clearing is not lost, and the stock goes only when it was changed.
 */
export function productInput(v: ProductValues, stored?: Product | null): Record<string, unknown> {
  const opt = (s: string) => (s.trim() ? s.trim() : undefined);
  const number = (s: string) => (s.trim() ? (fieldNumber(s) ?? s.trim()) : undefined);
  const service = isServiceValue(v);
  const input: Record<string, unknown> = {
    name: v.name.trim(),
    code: opt(v.code),
    unit: opt(v.unit) ?? "buc",
    unitPrice: number(v.unitPrice) ?? "0.00",
    vatRate: opt(v.vatRate) ?? "21",
    vatCategory: opt(v.vatCategory) ?? "S",
    stockQty: service ? undefined : number(v.stockQty),
    art331Code: v.vatCategory === "AE" ? opt(v.art331Code) : undefined,
    isService: service,
    productType: v.productType,
    productGroupId: opt(v.groupId),
    active: v.active,
  };
  if (stored) {
    if (input.code === undefined && trimmed(stored.code)) input.code = "";
    if (input.productGroupId === undefined && trimmed(stored.productGroupId)) input.productGroupId = "";
    // The stock subsystem rewrites the quantity; an unchanged field must not put back an old one.
    if (input.stockQty === trimmed(stored.stockQty)) input.stockQty = undefined;
  }
  for (const k of Object.keys(input)) if (input[k] === undefined) delete input[k];
  return input;
}

/** The offered choices plus the stored one when it is not among them. */
export function withStored(options: string[], stored: string, numeric = false): string[] {
  if (!stored || options.includes(stored)) return options;
  const all = [...options, stored];
  return numeric ? all.sort((a, b) => Number(a) - Number(b)) : all;
}
