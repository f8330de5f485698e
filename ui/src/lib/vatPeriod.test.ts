import { describe, expect, it } from "vitest";
import { vatPeriodOf, vatRange } from "./vatPeriod";

describe("the VAT period of a month", () => {
  it.each([
    ["monthly", 2026, 12, "2026-12-01", "2026-12-31", null, 12],
    ["quarterly", 2026, 11, "2026-10-01", "2026-12-31", 4, 12],
    ["quarterly", 2028, 2, "2028-01-01", "2028-03-31", 1, 3],
    ["quarterly", 2026, 6, "2026-04-01", "2026-06-30", 2, 6],
  ] as const)("%s, %i-%i covers %s to %s", (period, year, month, from, to, quarter, lastMonth) => {
    expect(vatRange(period, year, month)).toEqual({ from, to, quarter, lastMonth });
  });

  it("is monthly unless the company says quarterly", () => {
    expect([vatPeriodOf(undefined), vatPeriodOf({}), vatPeriodOf({ vatPeriod: "quarterly" })]).toEqual([
      "monthly",
      "monthly",
      "quarterly",
    ]);
  });
});
