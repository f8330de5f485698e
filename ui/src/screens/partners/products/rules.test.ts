import { describe, expect, it } from "vitest";
import i18next from "i18next";
import { resources } from "../../../lib/i18n";
import {
  EMPTY_PRODUCT,
  art331Shown,
  headLine,
  negativeStockText,
  productError,
  productInput,
  valuesOf,
  withService,
  withType,
  type Product,
  type ProductValues,
} from "./rules";

const i18n = i18next.createInstance();
void i18n.init({ resources, lng: "ro", fallbackLng: "ro", initImmediate: false } as any);
const t = i18n.t.bind(i18n);

const product = (over: Partial<Product> = {}): Product => ({
  id: "p1",
  companyId: "c1",
  name: "Cuie",
  unit: "buc",
  unitPrice: "1.50",
  vatRate: "21",
  vatCategory: "S",
  code: null,
  barcode: null,
  stockQty: null,
  art331Code: null,
  valuationMethod: "CMP",
  stockAccount: "371",
  isService: false,
  productType: "marfa",
  productGroupId: null,
  active: true,
  createdAt: 1,
  updatedAt: 1,
  ...over,
});
const values = (over: Partial<ProductValues> = {}): ProductValues => ({ ...EMPTY_PRODUCT, name: "Cuie", ...over });

describe("type and service flag", () => {
  it.each([
    ["serviciu", false, true],
    ["marfa", true, false],
    ["materie_prima", true, true],
    ["materie_prima", false, false],
    ["produs_finit", true, true],
  ])("choosing %s with the flag %s leaves the flag %s", (type, before, after) => {
    const v = withType(values({ isService: before }), type);
    expect([v.productType, v.isService]).toEqual([type, after]);
  });

  it.each([
    ["produs_finit", true, "serviciu"],
    ["serviciu", false, "marfa"],
    ["materie_prima", false, "materie_prima"],
  ])("flag on %s set to %s gives type %s", (type, on, out) => {
    const v = withService(values({ productType: type, isService: !on }), on);
    expect([v.productType, v.isService]).toEqual([out, on]);
  });
});

describe("saving", () => {
  it("a bare new product sends the trimmed name and the defaults, no optional keys", () => {
    expect(
      productInput(values({ name: "  Cuie 5 mm ", unit: " ", unitPrice: "", vatRate: "", vatCategory: "" })),
    ).toEqual({
      name: "Cuie 5 mm",
      unit: "buc",
      unitPrice: "0.00",
      vatRate: "21",
      vatCategory: "S",
      isService: false,
      productType: "marfa",
      active: true,
    });
  });

  it.each([
    ["stock of goods kept", { stockQty: " 12.5 " }, { stockQty: "12.5" }],
    ["stock dropped for a service flag", { stockQty: "3", isService: true }, { stockQty: undefined, isService: true }],
    [
      "stock dropped for type serviciu",
      { stockQty: "3", productType: "serviciu" },
      { stockQty: undefined, isService: true },
    ],
    ["code trimmed", { code: " SVC-1 " }, { code: "SVC-1" }],
    ["art. 331 code only for AE", { vatCategory: "S", art331Code: "25" }, { art331Code: undefined }],
    ["art. 331 code for AE", { vatCategory: "AE", art331Code: "25" }, { art331Code: "25" }],
    ["AE without code leaves it out", { vatCategory: "AE", art331Code: "" }, { art331Code: undefined }],
    ["group", { groupId: "g1" }, { productGroupId: "g1" }],
    ["price and rate as typed text", { unitPrice: "0.1", vatRate: "9" }, { unitPrice: "0.1", vatRate: "9" }],
  ])("%s", (_, over, expected) => {
    const input = productInput(values(over as Partial<ProductValues>));
    for (const [k, v] of Object.entries(expected)) expect(input[k]).toBe(v);
  });

  it("an edit clears a stored code or group with the empty text and sends the stock only when changed", () => {
    const stored = product({ code: "C1", productGroupId: "g1", stockQty: "4" });
    const input = productInput({ ...valuesOf(stored), code: " ", groupId: "" }, stored);
    expect(input).toMatchObject({ code: "", productGroupId: "" });
    expect("stockQty" in input).toBe(false);
    expect(productInput({ ...valuesOf(stored), stockQty: "5" }, stored).stockQty).toBe("5");
  });

  it("sends numbers typed the Romanian way as canonical text and keeps a stored price as it is", () => {
    const input = productInput({ ...values({}), name: "A", unitPrice: "1.500,50", stockQty: "2,125" });
    expect([input.unitPrice, input.stockQty]).toEqual(["1500.50", "2.125"]);
    const stored = product({ unitPrice: "7.123" });
    expect(productInput(valuesOf(stored), stored).unitPrice).toBe("7.123");
  });

  it.each([
    [{ name: "   " }, "name"],
    [{ stockQty: "1,5" }, null],
    [{ stockQty: "1,5,0" }, "stockQty"],
    [{ stockQty: "abc" }, "stockQty"],
    [{ unitPrice: "1.500,00" }, null],
    [{ unitPrice: "12,5a" }, "unitPrice"],
    [{ stockQty: "1,5", isService: true }, null],
    [{ stockQty: "-2.125" }, null],
    [{ stockQty: "" }, null],
  ])("fault of %o: %s", (over, field) => {
    expect(productError(values(over as Partial<ProductValues>))?.field ?? null).toBe(field);
  });
});

describe("list texts", () => {
  it("lists three negative stocks and counts the rest", () => {
    const list = [
      product({ name: "A", stockQty: "-1" }),
      product({ name: "B", stockQty: "5" }),
      product({ name: "C", stockQty: "-2.5", unit: "kg" }),
      product({ name: "D", stockQty: "-0.1235" }),
      product({ name: "E", stockQty: null }),
      product({ name: "F", stockQty: "-7" }),
      product({ name: "G", stockQty: "-9", isService: true, productType: "serviciu" }),
    ];
    const text = negativeStockText(list, t);
    expect(text.startsWith("Stoc negativ: A (-1 buc), C (-2,5 kg), D (-0,124 buc) și încă 1. Ieșirile depășesc")).toBe(
      true,
    );
    expect(negativeStockText(list.slice(0, 3), t)).toMatch(/^Stoc negativ: A \(-1 buc\), C \(-2,5 kg\)\. Ieșirile/);
    expect(negativeStockText([product({ stockQty: "0" }), product({ stockQty: "-0" })], t)).toBe("");
  });

  it.each([
    [{ vatCategory: "AE", art331Code: null }, "22"],
    [{ vatCategory: "AE", art331Code: "" }, "22"],
    [{ vatCategory: "AE", art331Code: "29" }, "29"],
    [{ vatCategory: "S", art331Code: "29" }, null],
  ])("art. 331 chip of %o: %s", (over, code) => expect(art331Shown(product(over))).toBe(code));

  it.each([
    [1, 1, "Firma SRL", "1 articol · evaluare stoc FIFO/CMP per articol · Firma SRL"],
    [3, 3, undefined, "3 articole · evaluare stoc FIFO/CMP per articol"],
    [20, 20, undefined, "20 de articole · evaluare stoc FIFO/CMP per articol"],
    [2, 20, "X", "2 din 20 articole · evaluare stoc FIFO/CMP per articol · X"],
  ])("head line %i of %i", (shown, total, company, line) => expect(headLine(shown, total, company, t)).toBe(line));
});
