import { describe, expect, it } from "vitest";
import { compare, parseDec, toText } from "../../lib/decimal";
import { previewAdjustment } from "./CapitalGoodsScreen";

describe("capital-good adjustment preview", () => {
  it.each([
    ["210000", 20, 100, 60, "-4200.00"],
    ["50000", 5, 50, 80, "3000.00"],
    // Exact percents: 0.01 points of 1,000.00 over 20 years is half a ban, rounded up.
    ["1000.00", 20, 50, 50.01, "0.01"],
    ["1000.00", 20, 100, 33.33, "-33.34"],
    ["x", 5, 100, 0, "0"],
  ])("VAT %s over %i years from %d %% to %d %%", (vat, years, initial, next, expected) => {
    const got = previewAdjustment(vat, years, initial, next);
    expect(compare(got, parseDec(expected) ?? { digits: 1n, scale: 0 }), toText(got)).toBe(0);
  });
});
