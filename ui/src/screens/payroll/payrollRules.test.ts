import { describe, expect, it } from "vitest";
import {
  EMPTY_EMPLOYEE,
  type Employee,
  employeeChips,
  employeeInput,
  employeeValues,
  monthBounds,
  searchEmployees,
  simulatorAmount,
} from "./payrollRules";

const STORED: Employee = {
  id: "e1",
  fullName: "Pop Ana",
  cnp: "1800101221144",
  grossSalary: "4050",
  personalDeduction: "0",
  deducereSuplimentaraCopii: "0",
  tipContract: "N",
  oreNorma: 8,
  pensionar: false,
  exceptieCasMin: "",
  sediuCif: "",
  beneficiarSumaNetaxabila: false,
  employmentDate: "2025-01-15",
  contractEndDate: "2026-06-30",
  functia: "",
  codCor: "",
  active: true,
  persoaneIntretinere: 2,
};

// The chip texts by key, so the table reads as the screen does.
const chipText = (key: string, o?: Record<string, unknown>) =>
  key === "payroll.chip.contract" ? `${o?.tip} · ${o?.hours}h` : key.replace("payroll.", "");

describe("payroll screen rules", () => {
  it("sends hours read as an integer and leaves an empty hiring date out", () => {
    const input = employeeInput({ ...EMPTY_EMPLOYEE, fullName: " Pop Ana ", grossSalary: "4050", oreNorma: "abc" });
    expect(input.oreNorma).toBe(8);
    expect(input.fullName).toBe("Pop Ana");
    expect("employmentDate" in input).toBe(false);
    expect(input.persoaneIntretinere).toBe(0);
  });

  it("clears on edit a date or the dependants emptied in the dialog, and leaves out what was never set", () => {
    const cleared = employeeInput({ ...employeeValues(STORED), contractEndDate: "", dependants: "" }, STORED);
    expect(cleared.contractEndDate).toBe("");
    expect(cleared.employmentDate).toBe("2025-01-15");
    expect(cleared.clearPersoaneIntretinere).toBe(true);
    expect("persoaneIntretinere" in cleared).toBe(false);
    const never = { ...STORED, contractEndDate: null, persoaneIntretinere: null };
    const kept = employeeInput(employeeValues(never), never);
    expect("contractEndDate" in kept).toBe(false);
    expect("clearPersoaneIntretinere" in kept).toBe(false);
    // Five stored dependants are shown, and sent back, as the "four or more" choice.
    expect(employeeValues({ ...STORED, persoaneIntretinere: 5 }).dependants).toBe("4");
  });

  it.each([
    [{}, ["N · 8h"]],
    [{ tipContract: "P4", oreNorma: 4 }, ["P4 · 4h", "minimumBase:warn"]],
    [{ tipContract: "P4", exceptieCasMin: "ucenic" }, ["P4 · 4h", "chip.exception.ucenic:ok"]],
    [{ tipContract: "P2", pensionar: true, active: false }, ["P2 · 2h", "chip.retired:ok", "chip.inactive"]],
  ])("chips of %o", (patch, expected) => {
    const chips = employeeChips({ ...STORED, ...patch }, chipText);
    expect(chips.map((c) => (c.tone ? `${c.text}:${c.tone}` : c.text))).toEqual(expected);
  });

  it("searches the name or the CNP, case aside", () => {
    const list = [STORED, { ...STORED, id: "e2", fullName: "Marin Maria", cnp: "" }];
    expect(searchEmployees(list, "  MARIN ").map((e) => e.id)).toEqual(["e2"]);
    expect(searchEmployees(list, "180010").map((e) => e.id)).toEqual(["e1"]);
    expect(searchEmployees(list, "")).toHaveLength(2);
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
