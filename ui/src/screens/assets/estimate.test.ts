import { describe, expect, it } from "vitest";
import { toText } from "../../lib/decimal";
import { estimate } from "./estimate";

const lathe = {
  acquisitionCost: "3600",
  lifeMonths: 36,
  startUpDate: "2026-01-15",
  dateOfAcquisition: "2026-01-10",
  disposalDate: null as string | null,
};

describe("straight-line estimate", () => {
  it.each([
    ["in service, April", lathe, 2026, 4, 3, "300.00", "3300.00", false],
    [
      "disposed in February stops there",
      { ...lathe, disposalDate: "2026-02-20" },
      2026,
      4,
      1,
      "100.00",
      "3500.00",
      false,
    ],
    ["before start-up charges nothing", lathe, 2025, 12, 0, "0.00", "3600.00", false],
    ["past its life ends at its cost", lathe, 2030, 1, 36, "3600.00", "0.00", true],
    ["without a life charges nothing", { ...lathe, lifeMonths: 0 }, 2026, 4, 0, "0", "3600", false],
    ["acquisition date when no start-up", { ...lathe, startUpDate: "" }, 2026, 3, 2, "200.00", "3400.00", false],
  ])("%s", (_, asset, y, m, months, acc, rem, full) => {
    const e = estimate(asset, y, m);
    expect(e.monthsCharged).toBe(months);
    expect(toText(e.accumulated)).toBe(acc);
    expect(toText(e.remaining)).toBe(rem);
    expect(e.fullyDepreciated).toBe(full);
  });

  it("rounds a third once, not per month", () => {
    const e = estimate({ ...lathe, acquisitionCost: "1000", lifeMonths: 3 }, 2026, 3);
    expect(toText(e.monthly)).toBe("333.33");
    expect(toText(e.accumulated)).toBe("666.67");
  });
});
