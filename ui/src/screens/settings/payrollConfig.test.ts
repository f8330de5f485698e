import { describe, expect, it } from "vitest";
import { defaultPayrollValues, payrollInput, payrollValuesOf } from "./payrollConfig";

describe("payroll configuration", () => {
  it("sends none for defaults, blanks and defaults within blanks", () => {
    const values = { ...defaultPayrollValues(), cheltuieliSalarii: " 641 ", cas: "", cam: " 4361 " };
    const input = payrollInput(values);
    expect(input.contCheltuieliSalarii).toBeNull();
    expect(input.contCas).toBeNull();
    expect(input.contCam).toBe("4361");
    expect(input.diurnaInterna).toBeNull();
    expect(Object.keys(input)).toHaveLength(14);
  });

  it("reads the effective values over the defaults", () => {
    const v = payrollValuesOf({ netBanca: "5124", diurnaCazare: "300.00", isOverride: true });
    expect(v.netBanca).toBe("5124");
    expect(v.diurnaCazare).toBe("300.00");
    expect(v.cas).toBe("4315");
  });
});
