import { describe, expect, it } from "vitest";
import { contractPeriod } from "./ContractsPage";
import { editorLines, shownNumber } from "./rules";

const stored = (over: Record<string, string | null>) => ({
  name: "Montaj",
  description: null,
  quantity: "2",
  unit: "ora",
  unitPrice: "10.5",
  vatRate: "21",
  vatCategory: "S",
  revenueKind: "service",
  ...over,
});

describe("quote and order screens", () => {
  it("numbers a document without a full number from its series and padded number", () => {
    expect(shownNumber("quotes", { fullNumber: null, series: null, number: 7 })).toBe("OFR-0007");
    expect(shownNumber("quotes", { fullNumber: null, series: "DEV", number: 12345 })).toBe("DEV-12345");
    expect(shownNumber("orders", { fullNumber: null, series: "X", number: 3 })).toBe("CMD-0003");
    expect(shownNumber("orders", { fullNumber: "C-0009", series: "C", number: 9 })).toBe("C-0009");
  });

  it("loads stored lines for editing with the editor's defaults", () => {
    const [a, b, c] = editorLines([
      stored({}),
      stored({ vatRate: "0", quantity: "0", unit: null, vatCategory: null, revenueKind: null }),
      stored({ quantity: "abc", unitPrice: "x", vatRate: "" }),
    ]);
    expect(a).toMatchObject({ quantity: 2, unit: "ora", unitPrice: 10.5, vatRate: 21, revenueKind: "service" });
    expect(b).toMatchObject({ quantity: 1, unit: "buc", vatRate: 0, vatCategory: "S", revenueKind: "goods" });
    expect(c).toMatchObject({ quantity: 1, unitPrice: 0, vatRate: 21 });
  });

  it("shows a contract's period by year and month", () => {
    expect(contractPeriod("2026-01-15", "2026-12-31")).toBe("2026-01 — 2026-12");
    expect(contractPeriod("2026-01-15", null)).toBe("2026-01 —");
    expect(contractPeriod(null, null)).toBe("—");
  });
});
