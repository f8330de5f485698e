import { describe, expect, it } from "vitest";
import { nextSort, sortRows } from "./sorting";

const rows = [
  { name: "Șurub", price: 3 },
  { name: "ana", price: 10 },
  { name: "Zeta", price: null },
  { name: "Bec 10", price: 2 },
  { name: "Bec 9", price: 2.5 },
];
const value = (r: (typeof rows)[number], k: "name" | "price") => r[k];

describe("sorting a list", () => {
  it("orders names as Romanian does, numbers inside names by value", () => {
    expect(sortRows(rows, { key: "name", dir: "asc" }, value).map((r) => r.name)).toEqual([
      "ana",
      "Bec 9",
      "Bec 10",
      "Șurub",
      "Zeta",
    ]);
  });

  it("keeps empty values last in both directions", () => {
    expect(sortRows(rows, { key: "price", dir: "asc" }, value).map((r) => r.price)).toEqual([2, 2.5, 3, 10, null]);
    expect(sortRows(rows, { key: "price", dir: "desc" }, value).map((r) => r.price)).toEqual([10, 3, 2.5, 2, null]);
  });

  it("turns a column from ascending to descending and back", () => {
    const first = nextSort(null, "name");
    const second = nextSort(first, "name");
    expect([first.dir, second.dir, nextSort(second, "name").dir, nextSort(second, "price")]).toEqual([
      "asc",
      "desc",
      "asc",
      { key: "price", dir: "asc" },
    ]);
  });
});
