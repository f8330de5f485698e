import { describe, expect, it } from "vitest";
import { type Advance, advanceRemaining, delegationDays, EMPTY_LINE, reportInput } from "./deconturiRules";

describe("expense-report rules", () => {
  it("counts a delegation's calendar days, both ends included", () => {
    const cases: [string, string, number | null][] = [
      ["2026-03-30", "2026-04-02", 4],
      ["2026-03-30", "2026-03-30", 1],
      ["2026-12-30", "2027-01-02", 4],
      ["2026-04-02", "2026-03-30", null],
      ["2026-02-30", "2026-03-02", null],
      ["", "2026-03-02", null],
    ];
    for (const [from, to, days] of cases) expect(delegationDays(from, to)).toBe(days);
  });

  it("keeps only the lines with an amount, empty fields as null", () => {
    const values = {
      advanceId: "",
      employeeId: " ",
      destination: " Cluj ",
      delegationFrom: "2026-03-30",
      delegationTo: "2026-04-02",
      days: "4",
      diurnaAcordata: "",
      salariuBaza: "",
      reportDate: "2026-04-03",
      notes: "",
    };
    const input = reportInput("c1", values, [
      { ...EMPTY_LINE, category: "transport", amount: "120" },
      { ...EMPTY_LINE, description: "fără sumă" },
    ]);
    expect(input.lines).toEqual([
      { category: "transport", description: null, amount: "120", vatAmount: null, accountCode: null },
    ]);
    expect(input).toMatchObject({
      advanceId: null,
      employeeId: null,
      destination: "Cluj",
      days: 4,
      diurnaAcordata: null,
    });
  });

  it("shows what an advance still has to settle", () => {
    const a: Advance = {
      id: "a",
      employeeId: null,
      amount: "500.00",
      grantedDate: "",
      method: "cash",
      notes: null,
      status: "granted",
    };
    expect(advanceRemaining(a)).toBe("500.00");
    expect(advanceRemaining({ ...a, status: "settled" })).toBe("0");
    expect(advanceRemaining({ ...a, status: "returned" })).toBe("0");
  });
});
