import { describe, expect, it } from "vitest";
import { toText } from "../../lib/decimal";
import { estimate, runPreview } from "./estimate";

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

describe("run preview", () => {
  const asset = (assetCode: string, over: Partial<typeof lathe & { active: boolean; accountId: string }> = {}) => ({
    ...lathe,
    id: assetCode,
    assetCode,
    active: true,
    accountId: "2131",
    ...over,
  });
  const listed = (y: number, m: number) =>
    runPreview(
      [
        asset("A"),
        asset("B", { accountId: "" }),
        asset("C", { active: false }),
        asset("D", { lifeMonths: 0 }),
        asset("E", { startUpDate: "", dateOfAcquisition: "" }),
        asset("F", { lifeMonths: 1 }),
      ],
      y,
      m,
    ).map((r) => `${r.asset.assetCode} ${r.amortAccount} ${toText(r.amount)}`);

  it.each([
    ["the start-up month itself is not charged", 2026, 1, []],
    ["the month after is, with the class digit or x", 2026, 2, ["A 2813 100.00", "B 281x 100.00", "F 2813 3600.00"]],
    ["the last month of its life still is", 2029, 1, ["A 2813 100.00", "B 281x 100.00"]],
    ["past its life it is not", 2029, 2, []],
  ])("%s", (_, y, m, want) => {
    expect(listed(y, m)).toEqual(want);
  });
});
