import { describe, expect, it } from "vitest";
import { cashVatPct, formatRate, levelChip, meterWidth, rateFromAnswer, type TaxRegimeStatus } from "./ceilings";

const status = (over: Partial<TaxRegimeStatus>): TaxRegimeStatus => ({
  taxRegime: "micro",
  ytdTurnoverRon: "0",
  ceilingRon: "509850",
  pct: 0,
  level: "ok",
  cashVatPlafonRon: "5000000",
  cashVatLevel: "ok",
  ...over,
});

describe("ceiling monitor rules", () => {
  it.each([
    [4.9702, 4.9702],
    ["5.0985", 5.0985],
    [{ rate: "4.97" }, 4.97],
    [{ rate: 0 }, null],
    ["x", null],
    [null, null],
  ])("bank answer %j gives %j", (answer, want) => {
    expect(rateFromAnswer(answer)).toBe(want);
  });

  it.each([
    [null, 0],
    [-5, 0],
    [42, 42],
    [180, 100],
  ])("meter of %j is %j", (pct, want) => {
    expect(meterWidth(pct)).toBe(want);
  });

  it("derives the cash-VAT share from the turnover", () => {
    expect(cashVatPct(status({ ytdTurnoverRon: "4500000.00" }))).toBe(90);
    expect(cashVatPct(status({ cashVatLevel: "na", ytdTurnoverRon: "4500000" }))).toBeNull();
  });

  it("shows the rate with up to four decimals", () => {
    expect(formatRate(5.0985)).toBe("5,0985");
    expect(formatRate(4.97)).toBe("4,97");
  });
});

describe("the level chip", () => {
  it.each([
    ["ok", "ok"],
    ["approaching", "approaching"],
    ["exceeded", "exceeded"],
    ["none", "na"],
    ["na", "na"],
    ["unknown", "na"],
  ])("%s reads %s", (level, chip) => expect(levelChip(level)).toBe(chip));
});
