import { describe, expect, it } from "vitest";
import { dotMonth, isoMonth, nextMonthAfter } from "./PayrollRatesCard";

describe("the payroll figures card", () => {
  it.each([
    [[{ lastMonth: "2026-06" }, { lastMonth: "2026-12" }], "2027-01"],
    [[{ lastMonth: "2027-03" }], "2027-04"],
    [[], ""],
  ])("offers the month after the table's last: %j", (rows, month) => expect(nextMonthAfter(rows)).toBe(month));

  it.each([
    ["01.2027", "2027-01"],
    [" 3.2027 ", "2027-03"],
    ["2027-02", "2027-02"],
    ["ianuarie", "ianuarie"],
  ])("reads the typed month %j as %j", (typed, kept) => {
    expect(isoMonth(typed)).toBe(kept);
  });

  it("writes a kept month as ll.aaaa", () => {
    expect(dotMonth("2027-01")).toBe("01.2027");
    expect(dotMonth("")).toBe("");
  });
});
