import { describe, expect, it } from "vitest";
import { fieldNumber, formatRate, formatStoredDecimal, parseRoNumber, readRoNumber } from "./numbers";

describe("parseRoNumber", () => {
  it.each([
    ["12,50", "12.50"],
    ["1.500,00", "1500.00"],
    ["1.500.000", "1500000"],
    ["1 500,5", "1500.5"],
    ["0.500", "0.500"],
    ["1234.567", "1234.567"],
    ["12.50", "12.50"],
    ["1,500.25", "1500.25"],
    ["-2,5", "-2.5"],
    ["+3", "3"],
    ["-0", "0"],
    ["0007", "7"],
    [",5", "0.5"],
    ["  40,125 ", "40.125"],
  ])("%s reads as %s", (typed, canonical) => {
    expect(parseRoNumber(typed)).toBe(canonical);
  });

  it.each(["", "abc", "1,2,3", "1.50,0.0", "12.", "12,", "1.5.0", "1.50.000", "1e3", "--1", "12,5a", "1.234.5"])(
    "%s is refused",
    (typed) => {
      expect(parseRoNumber(typed)).toBeNull();
    },
  );
});

describe("readRoNumber: what a Romanian types into an amount and a quantity field", () => {
  // "?" marks a text refused as ambiguous, null one refused as no number.
  it.each([
    ["5.200", "5200", "?"],
    ["5.200,50", "5200.50", "5200.50"],
    ["5200", "5200", "5200"],
    ["5,2", "5.2", "5.2"],
    ["1.250", "1250", "?"],
    ["0,001", "0.001", "0.001"],
    ["1.500.000", "1500000", "1500000"],
    ["12.500", "12500", "?"],
    ["7,123", "7.123", "7.123"],
    ["4.9775", "4.9775", "4.9775"],
    ["4,9775", "4.9775", "4.9775"],
    ["12.50", "12.50", "12.50"],
    ["-1.250", "-1250", "?"],
    ["1.250,5", "1250.5", "1250.5"],
    ["1.2500", "1.2500", "1.2500"],
    ["12.5.00", null, null],
  ])("%s: amount %s, quantity %s", (typed, amount, quantity) => {
    expect(parseRoNumber(typed, "amount")).toBe(amount);
    const read = readRoNumber(typed, "quantity");
    expect(read.ok ? read.canonical : read.ambiguous ? "?" : null).toBe(quantity);
  });

  it("names both readings of an ambiguous quantity", () => {
    expect(readRoNumber("1.250", "quantity")).toEqual({ ok: false, ambiguous: true, decimal: "1,250", whole: "1250" });
  });

  it("keeps a canonical value a field handed on and reads a typed one", () => {
    expect([fieldNumber("7.123"), fieldNumber("1.500,50"), fieldNumber("1.250?")]).toEqual(["7.123", "1500.50", null]);
  });
});

describe("formatStoredDecimal", () => {
  it.each([
    ["7.123", "7,123"],
    ["12.5", "12,50"],
    ["1500", "1.500,00"],
    ["-1234567.891", "-1.234.567,891"],
    ["0.00", "0,00"],
  ])("%s shows as %s", (stored, shown) => {
    expect(formatStoredDecimal(stored)).toBe(shown);
  });
});

describe("formatRate", () => {
  it.each([
    ["24.5", undefined, "24,5"],
    ["21.00", undefined, "21"],
    ["1500", undefined, "1.500"],
    ["2.000000", undefined, "2"],
    ["5.0912", 4, "5,0912"],
    ["4.97505", 4, "4,9751"],
    ["0.99995", 4, "1,0000"],
    [21, 2, "21,00"],
    ["-1234.5", undefined, "-1.234,5"],
    ["abc", undefined, "abc"],
  ] as const)("%s (%s decimals) shows as %s", (value, decimals, shown) => {
    expect(formatRate(value, decimals)).toBe(shown);
  });
});
