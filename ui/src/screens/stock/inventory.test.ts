import { describe, expect, it } from "vitest";
import { formatDec } from "../../lib/decimal";
import { committeeJson, nextYear, shownDates, sumTexts } from "./inventory";

describe("stock count screen", () => {
  it("sends the committee as its trimmed names, or nothing", () => {
    expect(committeeJson("  Ion Popescu , , Maria Ionescu ")).toBe('["Ion Popescu","Maria Ionescu"]');
    for (const empty of ["", " , ,", "   "]) expect(committeeJson(empty)).toBeUndefined();
  });

  it("cycles the year button back five years, then to the current year", () => {
    const seen = [2026];
    for (let i = 0; i < 6; i++) seen.push(nextYear(seen[seen.length - 1], 2026));
    expect(seen).toEqual([2026, 2025, 2024, 2023, 2022, 2021, 2026]);
  });

  it("totals amount texts exactly, an empty text as zero", () => {
    expect(formatDec(sumTexts(["0.10", "0.20", "", " -0.30 ", "x"]))).toBe("0,00");
    expect(formatDec(sumTexts(["1234.56", "0.01"]))).toBe("1.234,57");
  });

  it("shows the register text's dates day first and leaves other figures alone", () => {
    expect(shownDates("Stoc ct. 371 (inventariere 2025-03-10)")).toBe("Stoc ct. 371 (inventariere 10.03.2025)");
    expect(shownDates("Stoc ct. 371-2025 (cod 12025-03-101)")).toBe("Stoc ct. 371-2025 (cod 12025-03-101)");
  });
});
