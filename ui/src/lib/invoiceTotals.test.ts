import { describe, expect, it } from "vitest";
import { div100, formatDec, fromNumber, mul, parseDec, round, toText } from "./decimal";
import { invoiceTotals, lineAmounts } from "./invoiceTotals";

const line = (quantity: number, unitPrice: number, vatRate = 21, vatCategory = "S") => ({
  quantity,
  unitPrice,
  vatRate,
  vatCategory,
});
const texts = (t: ReturnType<typeof invoiceTotals>) => [toText(t.subtotal), toText(t.vat), toText(t.total)];

describe("decimals as the back end makes them", () => {
  it.each([
    [0.1, "0.1"],
    [19.99, "19.99"],
    [10.0, "10"],
    [1.5, "1.5"],
    [0.1 + 0.2, "0.3"],
    [-2.75, "-2.75"],
    [1e-7, "0.0000001"],
    [Number.NaN, "0"],
    [Number.POSITIVE_INFINITY, "0"],
    [1e30, "0"],
  ])("float %s reads as %s", (x, text) => {
    expect(toText(fromNumber(x))).toBe(text);
  });

  it("carries scales through products, sums and the division by 100", () => {
    expect(toText(mul(fromNumber(1.5), fromNumber(10)))).toBe("15.0");
    expect(toText(mul(fromNumber(2), fromNumber(10)))).toBe("20");
    expect(toText(div100(parseDec("1259.37")!))).toBe("12.5937");
    expect(toText(div100(parseDec("2100")!))).toBe("21");
    expect(toText(div100(parseDec("315.0")!))).toBe("3.15");
  });

  it("rounds halves away from zero and never adds zeros", () => {
    expect(toText(round(parseDec("0.125")!, 2))).toBe("0.13");
    expect(toText(round(parseDec("-0.125")!, 2))).toBe("-0.13");
    expect(toText(round(parseDec("0.1249")!, 2))).toBe("0.12");
    expect(toText(round(parseDec("1.5")!, 2))).toBe("1.5");
  });

  it("formats in the Romanian money form without floating point", () => {
    expect(formatDec(parseDec("1234567.005")!)).toBe("1.234.567,01");
    expect(formatDec(parseDec("-0.5")!)).toBe("-0,50");
    expect(formatDec(parseDec("12")!)).toBe("12,00");
  });
});

describe("invoice totals", () => {
  it("match the stored totals of one and of two lines", () => {
    expect(texts(invoiceTotals([line(3, 19.99)]))).toEqual(["59.97", "12.59", "72.56"]);
    const two = invoiceTotals([line(3, 19.99), line(1, 0.125, 9)]);
    expect(texts(two)).toEqual(["60.10", "12.60", "72.70"]);
  });

  it.each([
    // quantity, price, rate, category → net, VAT, total
    [1.5, 10, 21, "S", "15.0", "3.15", "18.15"],
    [2, 10, 21, "S", "20", "4.2", "24.2"],
    [12.5, 3.333, 21, "S", "41.66", "8.75", "50.41"],
    [1, 100, 21, "AE", "100", "0", "100"],
    [1, 100, 21, "s", "100", "0", "100"],
    [0, 0, 21, "S", "0", "0", "0"],
    [10, 10.125, 21, "S", "101.25", "21.26", "122.51"],
    // The price is kept to six decimals, and the net is made from the kept price.
    [100000, 0.1234565, 21, "S", "12345.70", "2592.60", "14938.30"],
    [0.0000004, 1000000, 21, "S", "0.00", "0.00", "0.00"],
  ])("line %s × %s at %s %% (%s)", (q, p, r, c, net, vat, total) => {
    const a = lineAmounts(line(q, p, r, c));
    expect([toText(a.net), toText(a.vat), toText(a.total)]).toEqual([net, vat, total]);
  });

  it("takes each rate's VAT from its base, not from the sum of the rounded lines", () => {
    // 41.66 + 101.25 + 0.88 = 143.79 at 21 % is 30.20; the lines' VATs make 30.19.
    const t = invoiceTotals([line(12.5, 3.333), line(10, 10.125), line(1.5, 10, 11), line(7, 0.125)]);
    expect(t.groups.map((g) => [toText(g.rate), toText(g.base), toText(g.vat)])).toEqual([
      ["21", "143.79", "30.20"],
      ["11", "15.0", "1.65"],
    ]);
    expect(texts(t)).toEqual(["158.79", "31.85", "190.64"]);
  });

  it("groups the breakdown by rate, highest first, each group summing its lines", () => {
    const t = invoiceTotals([line(1, 100, 9), line(2, 50, 21), line(1, 10, 0, "E"), line(1, 0.5, 21)]);
    expect(t.groups.map((g) => [toText(g.rate), toText(g.base), toText(g.vat)])).toEqual([
      ["21", "100.5", "21.11"],
      ["9", "100", "9"],
      ["0", "10", "0"],
    ]);
    expect(texts(t)).toEqual(["210.5", "30.11", "240.61"]);
  });
});
