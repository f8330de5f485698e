import { describe, expect, it } from "vitest";
import { initials, pageCount, pageSlice, pageWindow } from "./paging";

describe("paging", () => {
  it.each([
    [1, 1, [1]],
    [1, 2, [1, 2]],
    [1, 9, [1, 2, 3, 4, 5]],
    [5, 9, [3, 4, 5, 6, 7]],
    [9, 9, [5, 6, 7, 8, 9]],
    [8, 9, [5, 6, 7, 8, 9]],
    [2, 3, [1, 2, 3]],
  ])("page %i of %i shows %j", (page, pages, want) => {
    expect(pageWindow(page, pages)).toEqual(want);
  });

  it("counts and slices pages of fifty", () => {
    const rows = Array.from({ length: 51 }, (_, i) => i);
    expect(pageCount(0)).toBe(1);
    expect(pageCount(50)).toBe(1);
    expect(pageCount(51)).toBe(2);
    expect(pageSlice(rows, 2)).toEqual([50]);
  });

  it.each([
    ["Exemplu Soft SRL", false, "ES"],
    ["  ion   popescu ", false, "IP"],
    ["Ștefan", false, "Ș"],
    ["Consultanță", true, "CO"],
    ["", true, "?"],
  ])("initials of %j", (name, pad, want) => {
    expect(initials(name, pad)).toBe(want);
  });
});
