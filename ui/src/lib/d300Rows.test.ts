import { describe, expect, it } from "vitest";
import { d300Rows, rowField, rowFieldLabel } from "./d300Rows";

describe("D300 row fields", () => {
  it("reads row, sub-row and column from a field name", () => {
    const cases: [string, ReturnType<typeof rowField>][] = [
      ["R9_1", { row: "9", column: 1 }],
      ["R9_2", { row: "9", column: 2 }],
      ["R12_1_2", { row: "12.1", column: 2 }],
      ["R3_1_1", { row: "3.1", column: 1 }],
      ["totalPlata_A", null],
      ["valoare_a", null],
      ["R9_3", null],
    ];
    for (const [name, expected] of cases) expect(rowField(name), name).toEqual(expected);
    expect(rowFieldLabel("R12_1_2")).toBe("Rd. 12.1 — din care: cu cota 21% · TVA");
    expect(rowFieldLabel("nr_evid")).toBe("nr_evid");
  });

  it("joins base and VAT into rows in the form's order, leaving out zero rows", () => {
    const rows = d300Rows([
      { name: "R22_1", value: 1000 },
      { name: "R22_2", value: 210 },
      { name: "R12_1_1", value: 3000 },
      { name: "R12_1_2", value: 630 },
      { name: "R12_1", value: 3000 },
      { name: "R12_2", value: 630 },
      { name: "R9_1", value: 0 },
      { name: "R9_2", value: 0 },
      { name: "R3_1", value: 500 },
      { name: "totalPlata_A", value: 1 },
    ]);
    expect(rows.map((r) => [r.row, r.base, r.vat])).toEqual([
      ["3", 500, null],
      ["12", 3000, 630],
      ["12.1", 3000, 630],
      ["22", 1000, 210],
    ]);
    expect(d300Rows([{ name: "R9_1", value: 0 }], true).map((r) => r.row)).toEqual(["9"]);
  });
});
