import { describe, expect, it } from "vitest";
import { toText } from "../../../lib/decimal";
import {
  cashMonthRates,
  cashMonthsOf,
  cashRowsOf,
  d394Totals,
  digitsOnly,
  op2Of,
  partnerChecks,
  saftPeriod,
  sumOf,
  missingFilesText,
} from "./rules";

const op = (tara: string, codO: string, denO = "Partner GmbH") => ({ tip: "L", tara, codO, denO, baza: 100 });

describe("D390 partner code check", () => {
  it.each([
    [op("de", "123456789"), null],
    [op("DE", "12 34 56"), null],
    [op("EL", "094014201"), null],
    [op("DE", "de123"), "format"],
    [op("US", "123"), "format"],
    [op("GR", "094014201"), "format"],
    [op("DE", "  "), "missing"],
    [op("", ""), "missing"],
  ])("%j → %s", (o, problem) => {
    const found = partnerChecks([o]);
    expect(found.map((c) => c.problem)).toEqual(problem ? [problem] : []);
  });

  it("names each partner once", () => {
    expect(partnerChecks([op("DE", "x1"), { ...op("DE", "x1"), tip: "S" }, op("DE", "x1", "Other")])).toHaveLength(2);
  });
});

describe("sums of the views", () => {
  it("add figures exactly whether answered as numbers or texts", () => {
    expect(toText(sumOf([0.1, "0.2", "", null, "abc", 1]))).toBe("1.3");
  });
});

describe("D394 cash grid", () => {
  it("keeps only the digits typed and sends the rates that hold a value", () => {
    expect(digitsOnly("1.250,5 lei")).toBe("12505");
    expect(cashRowsOf({})).toEqual([]);
    const rows = cashRowsOf({ 9: { bazaI2: "100", tvaI2: "9" }, 21: { bazaFsl: "0" } });
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ cota: 9, bazaI2: 100, tvaI2: 9, bazaFsl: 0, tvaBfai: 0 });
    expect(Object.keys(rows[0])).toHaveLength(13);
  });

  it("fills every month of the range from the Z reports and sends them back as typed", () => {
    const months = cashMonthsOf(1, 3, [
      { luna: 2, registers: 1, zReports: 2, receipts: 25, rates: [{ cota: 19, baza: 500, tva: 95 }] },
    ]);
    expect(months.map((m) => [m.luna, m.registers, m.receipts])).toEqual([
      [1, "0", "0"],
      [2, "1", "25"],
      [3, "0", "0"],
    ]);
    expect(cashMonthRates(months)).toEqual([21, 19, 11, 9]);
    months[2].rates[21] = { baza: "100", tva: "21" };
    months[2].receipts = "4";
    expect(op2Of(months)[1]).toEqual({
      luna: 2,
      registers: 1,
      zReports: 2,
      receipts: 25,
      rates: [{ cota: 19, baza: 500, tva: 95 }],
    });
    expect(op2Of(months)[2]).toMatchObject({ luna: 3, receipts: 4, rates: [{ cota: 21, baza: 100, tva: 21 }] });
    expect(d394Totals.receipts({ 9: { bazaI2: "10", tvaI2: "1" } }, months)).toEqual({ i1: 716, i2: 11 });
  });
});

describe("SAF-T period of a cadence", () => {
  it.each([
    ["quarterly", 2025, 8, "2025-07-01", "2025-09-30", "T3"],
    ["quarterly", 2025, 1, "2025-01-01", "2025-03-31", "T1"],
    ["monthly", 2024, 2, "2024-02-01", "2024-02-29", "02"],
    ["annual", 2025, 8, "2025-01-01", "2025-12-31", "anual"],
  ] as const)("%s %i-%i", (cadence, year, month, from, to, suffix) => {
    const p = saftPeriod(cadence, year, month);
    expect([p.from, p.to, p.suffix]).toEqual([from, to, suffix]);
  });
});

describe("the archive's missing files", () => {
  it("names four files and counts the others", () => {
    const paths = Array.from({ length: 11 }, (_, i) => `/arhiva/2026/f${i + 1}.xml`);
    expect(missingFilesText(paths)).toBe("f1.xml · f2.xml · f3.xml · f4.xml … (+7)");
    expect(missingFilesText(paths.slice(0, 4))).toBe("f1.xml · f2.xml · f3.xml · f4.xml");
  });
});
