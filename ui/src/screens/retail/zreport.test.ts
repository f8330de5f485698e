import { describe, expect, it } from "vitest";
import { vatOfRate } from "./zreport";

describe("VAT of a Z report per rate", () => {
  const lines = [
    { rate: "21.00", baza: "1000.00", tva: "210.00" },
    { rate: "21", baza: "10", tva: "2.10" },
    { rate: "11", baza: "100", tva: "11" },
  ];
  it.each([
    [21, "212.10"],
    [11, "11.00"],
    [9, null],
  ])("rate %d gives %s", (rate, expected) => {
    expect(vatOfRate(lines, rate)).toBe(expected);
  });
});
