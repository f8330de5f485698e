import { describe, expect, it } from "vitest";
import {
  d101Due,
  declaredRange,
  defaultHeader,
  headerValid,
  monthlyDue,
  officialFileName,
  overrideValue,
  preflightLine,
  rateText,
  returnPosition,
  taxedOnProfit,
  writtenOutcome,
  type D300Result,
  type Overrides,
} from "./rules";

describe("declared period of the official return", () => {
  it.each([
    ["L", 3, "2026-03-01", "2026-03-31", "d300-2026-03.xml"],
    ["T", 12, "2026-10-01", "2026-12-31", "d300-2026-12.xml"],
    ["T", 2, "2026-01-01", "2026-03-31", "d300-2026-03.xml"],
    ["S", 5, "2026-01-01", "2026-06-30", "d300-2026-06.xml"],
    ["S", 7, "2026-07-01", "2026-12-31", "d300-2026-12.xml"],
    ["A", 4, "2026-01-01", "2026-12-31", "d300-2026-12.xml"],
  ] as const)("%s for month %i", (tip, month, from, to, name) => {
    const r = declaredRange(tip, 2026, month);
    expect(r).toEqual({ from, to });
    expect(officialFileName(r)).toBe(name);
  });

  it("a leap February ends on the 29th", () => {
    expect(declaredRange("L", 2028, 2).to).toBe("2028-02-29");
  });
});

describe("due dates", () => {
  it("December's returns fall due in January of the next year", () => {
    expect(monthlyDue(2026, 12)).toBe("2027-01-25");
    expect(monthlyDue(2026, 12, true)).toBe("2027-01-31");
    expect(monthlyDue(2026, 1, true)).toBe("2026-02-28");
  });
  it("the yearly profit tax moves from June to March after 2025", () => {
    expect(d101Due(2026)).toEqual({ year: 2025, due: "2026-06-25" });
    expect(d101Due(2027)).toEqual({ year: 2026, due: "2027-03-25" });
  });
  // A company micro now still files the D101 of a year it was taxed on profit.
  it.each([
    [false, [], [], true],
    [true, [], [{ accountCode: "704" }], false],
    [true, [], [{ accountCode: "691" }], true],
    [true, [], [{ accountCode: "4411" }], true],
    [true, [{ kind: "D101", period: "2025" }], [], true],
    [
      true,
      [
        { kind: "D101", period: "2024" },
        { kind: "D100", period: "2025-03" },
      ],
      [],
      false,
    ],
  ])("micro now %s, filings %j, accounts %j: taxed on profit %s", (micro, filings, accounts, expected) => {
    expect(taxedOnProfit(micro, 2025, filings, accounts)).toBe(expected);
  });
});

describe("overrides sent with the return", () => {
  it.each([
    ["0", false, 0], // a 0 typed over a computed row must replace it
    ["0", true, null],
    ["", false, null],
    ["12.6", false, 13],
    ["-12.5", true, -13],
    ["1500", true, 1500],
  ] as const)("%j (zero as null: %s) is sent as %j", (text, zeroAsNull, sent) => {
    expect(overrideValue(text, zeroAsNull)).toBe(sent);
  });
});

describe("balance of the return", () => {
  // Collected 1,000 (100 of it regularised, row 16) and deducted 1,200: row 33 is 200.
  const result = {
    rows: [
      { name: "R16_2", value: 100 },
      { name: "R17_2", value: 1000 },
      { name: "R30_2", value: 0 },
      { name: "R32_2", value: 1200 },
    ],
  } as D300Result;
  const typed = (o: Partial<Overrides>): Overrides => ({
    r16Base: "0",
    r16Vat: "100",
    r30Base: "0",
    r30Vat: "0",
    row35: "0",
    row36: "0",
    row38: "0",
    row39: "0",
    ...o,
  });
  it.each([
    ["the rows as computed", typed({}), -200, null],
    ["a regularisation typed over row 16", typed({ r16Vat: "500" }), 200, null],
    ["a deduction typed over row 30", typed({ r30Vat: "-300" }), 100, null],
    ["a negative balance carried (row 38)", typed({ row38: "300" }), -200, -500],
    ["an unpaid balance carried (row 35) over the negative amount", typed({ row35: "450" }), -200, 250],
  ])("follows the return's rows: %s", (_what, o, period, end) => {
    expect(returnPosition(result, o)).toMatchObject({ period, end });
  });
  it("is absent for a period without a form", () => {
    expect(returnPosition({ ...result, rows: null }, null)).toBeNull();
    expect(returnPosition(null, null)).toBeNull();
  });
});

describe("header of the official export", () => {
  const ok = { ...defaultHeader(undefined), numeDeclar: "Pop", prenumeDeclar: "Ana" };
  it.each([
    [{}, true],
    [{ caen: "620" }, false],
    [{ caen: "" }, false],
    [{ numeDeclar: "  " }, false],
    [{ proRata: "100.01" }, false],
    [{ proRata: "0" }, true],
    [{ proRata: "abc" }, false],
  ])("%j valid: %s", (change, valid) => {
    expect(headerValid({ ...ok, ...change })).toBe(valid);
  });
});

describe("summaries", () => {
  it("counts errors before warnings", () => {
    expect(preflightLine([])).toEqual({ kind: "clean" });
    const w = { severity: "warning", code: "W", message: "m" };
    const e = { severity: "error", code: "E", message: "m" };
    expect(preflightLine([w, e, e])).toEqual({ kind: "errors", count: 2 });
    expect(preflightLine([w, w])).toEqual({ kind: "warnings", count: 2 });
  });
  it("says valid only of a file the validator passed", () => {
    const base = { path: "p", written: true, issues: [] };
    expect(writtenOutcome({ ...base, dukAvailable: true, dukPassed: true })).toBe("valid");
    expect(writtenOutcome({ ...base, dukAvailable: true, dukPassed: false })).toBe("overridden");
    expect(writtenOutcome({ ...base, dukAvailable: false, dukPassed: false })).toBe("unvalidated");
  });
});

describe("rates", () => {
  it.each([
    ["21.00", "21"],
    ["5.50", "5,5"],
    ["0.00", "0"],
    ["", ""],
  ])("%j shows as %j", (rate, shown) => {
    expect(rateText(rate)).toBe(shown);
  });
});
