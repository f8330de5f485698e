import { describe, expect, it } from "vitest";
import { EMPTY_EMPLOYEE, employeeInput, monthBounds, simulatorAmount } from "./payrollRules";

describe("payroll screen rules", () => {
  it("sends hours read as an integer and leaves an empty hiring date out", () => {
    const input = employeeInput({ ...EMPTY_EMPLOYEE, fullName: " Pop Ana ", grossSalary: "4050", oreNorma: "abc" });
    expect(input.oreNorma).toBe(8);
    expect(input.fullName).toBe("Pop Ana");
    expect("employmentDate" in input).toBe(false);
  });

  it("reads the simulator's amount with a decimal comma and refuses the rest", () => {
    expect(simulatorAmount("4050,50")).toEqual({ ok: true, text: "4050.50" });
    expect(simulatorAmount("")).toEqual({ ok: false, error: "empty" });
    expect(simulatorAmount("40 50")).toEqual({ ok: false, error: "invalid" });
    expect(simulatorAmount("1.2.3")).toEqual({ ok: false, error: "invalid" });
    expect(simulatorAmount("-5")).toEqual({ ok: false, error: "negative" });
  });

  it("gives the whole month's bounds", () => {
    expect(monthBounds(2028, 2)).toEqual({ from: "2028-02-01", to: "2028-02-29", period: "2028-02" });
    expect(monthBounds(2026, 12).to).toBe("2026-12-31");
  });
});
