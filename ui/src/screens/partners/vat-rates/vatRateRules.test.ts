import { describe, expect, it } from "vitest";
import { sortOrderOf, sortVatRates, vatRateError, vatRateInput, type VatRate } from "./vatRateRules";

const values = (rate: string, label = "Cotă", sortOrder = "0") => ({ rate, label, sortOrder, active: true });

describe("VAT-rate checks, in order", () => {
  it.each([
    ["", "", "vatRates.form.errRate"],
    ["  ", "Cotă", "vatRates.form.errRate"],
    ["abc", " ", "vatRates.form.errLabel"],
    ["abc", "Cotă", "vatRates.form.errRange"],
    ["100.5", "Cotă", "vatRates.form.errRange"],
    ["100.01", "Cotă", "vatRates.form.errRange"],
    ["100.0000000000000001", "Cotă", "vatRates.form.errRange"],
    ["-1", "Cotă", "vatRates.form.errRange"],
    ["1e1", "Cotă", "vatRates.form.errRange"],
    ["101", "Cotă", "vatRates.form.errRange"],
    ["100", "Cotă", null],
    ["100.00", "Cotă", null],
    [" 0 ", "Cotă", null],
    ["9.5", "Cotă", null],
    ["099.99", "Cotă", null],
  ])("rate %j, label %j", (rate, label, want) => {
    expect(vatRateError(values(rate, label))).toBe(want);
  });

  it("sends the rate as the trimmed text it was typed as", () => {
    expect(vatRateInput(values(" 9.50 ", " Redus ", " 4 "))).toEqual({
      rate: "9.50",
      label: "Redus",
      active: true,
      sortOrder: 4,
    });
  });

  it.each([
    ["", 0],
    ["x", 0],
    ["-2", 0],
    ["2.5", 0],
    ["12", 12],
  ])("order %j reads as %i", (text, want) => {
    expect(sortOrderOf(text)).toBe(want);
  });
});

describe("VAT-rate order", () => {
  const r = (id: string, rate: string, sortOrder: number): VatRate => ({
    id,
    rate,
    label: id,
    active: true,
    sortOrder,
  });
  it("sorts by order, then by the rate as a number", () => {
    const rows = [r("a", "19", 8), r("b", "21", 0), r("c", "9", 1), r("d", "11", 1), r("e", "5.5", 1), r("f", "0", 3)];
    expect(sortVatRates(rows).map((x) => x.id)).toEqual(["b", "e", "c", "d", "f", "a"]);
  });
});
