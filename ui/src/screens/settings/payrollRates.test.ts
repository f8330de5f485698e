import { describe, expect, it } from "vitest";
import { nextMonthAfter } from "./PayrollRatesCard";

describe("the payroll figures card", () => {
  it.each([
    [[{ lastMonth: "2026-06" }, { lastMonth: "2026-12" }], "2027-01"],
    [[{ lastMonth: "2027-03" }], "2027-04"],
    [[], ""],
  ])("offers the month after the table's last: %j", (rows, month) => expect(nextMonthAfter(rows)).toBe(month));
});
