import { describe, expect, it } from "vitest";
import type { Product } from "../partners/products/rules";
import { stockedLineNames } from "./StockNote";

const product = (name: string, extra: Partial<Product>) =>
  ({ name, isService: false, productType: "marfa", stockQty: "5", ...extra }) as Product;

describe("lines whose goods an invoice leaves in stock", () => {
  const products = [
    product("Cuie", {}),
    product("Montaj", { isService: true, productType: "serviciu" }),
    product("Fără stoc", { stockQty: null }),
    product("Vopsea", { productType: "produs_finit" }),
  ];
  it.each([
    [["Cuie", "Montaj"], ["Cuie"]],
    [
      [" Cuie ", "Cuie", "Vopsea"],
      ["Cuie", "Vopsea"],
    ],
    [["Fără stoc", "Lucrare liberă"], []],
  ])("%j → %j", (lines, expected) => {
    expect(stockedLineNames(lines, products)).toEqual(expected);
  });
});
