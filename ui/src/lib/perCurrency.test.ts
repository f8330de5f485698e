import { describe, expect, it } from "vitest";
import { parseDec } from "./decimal";
import { formatPerCurrency, sumPerCurrency } from "./perCurrency";

describe("sums per currency", () => {
  const rows = [
    { c: "EUR", a: "100.10" },
    { c: "RON", a: "1000.50" },
    { c: "USD", a: "5" },
    { c: "", a: "0.50" },
    { c: "EUR", a: "0.90" },
  ];
  it("keeps each currency apart, lei first, without rounding", () => {
    const sums = sumPerCurrency(
      rows,
      (r) => r.c,
      (r) => parseDec(r.a)!,
    );
    expect(sums.map((s) => s.currency)).toEqual(["RON", "EUR", "USD"]);
    expect(formatPerCurrency(sums)).toBe("1.001,00 RON · 101,00 EUR · 5,00 USD");
  });
  it("shows nothing as zero lei", () => {
    expect(formatPerCurrency([])).toBe("0,00 RON");
  });
});
