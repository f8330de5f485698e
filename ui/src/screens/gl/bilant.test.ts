import { describe, expect, it } from "vitest";
import { bilantArgs, caenValid, equityWithResult } from "./bilant";

describe("balance-sheet dialog", () => {
  it("wants four digits for the CAEN code", () => {
    expect([" 6201 ", "6201", "620", "62010", "62A1", ""].map(caenValid)).toEqual([
      true,
      true,
      false,
      false,
      false,
      false,
    ]);
  });
  it("sends null for empty choices and an unreadable employee count", () => {
    const base = { companyId: "c1", year: 2026, caen: " 6201 ", formOverride: "", priorYearForm: "BS" };
    expect(bilantArgs({ ...base, employees: "" })).toEqual(["c1", 2026, "6201", null, null, "BS", null]);
    expect(bilantArgs({ ...base, employees: "", administrator: " Pop Ana " })[6]).toBe("Pop Ana");
    expect(bilantArgs({ ...base, employees: "12" })[3]).toBe(12);
    expect(bilantArgs({ ...base, employees: "1,5" })[3]).toBe(null);
  });
  it("shows equity with the unclosed result of the year", () => {
    expect(equityWithResult({ equity: "1000.00", currentResult: "-1500.50" })).toBe("-500.50");
  });
});
