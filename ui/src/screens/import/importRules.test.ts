import { describe, expect, it } from "vitest";
import { importedTotal } from "./importRules";
import { tokenToSend } from "../settings/SmartbillCard";
import { SKIP, columnMapFor, fileFilter, firstErrors, previousStep, sourceOf, stepsFor } from "./importRules";

describe("import wizard steps", () => {
  it("shows the columns step only for a DBF that showed columns", () => {
    expect(stepsFor("SAGA_DBF", true)).toContain("columns");
    expect(stepsFor("SAGA_DBF", false)).not.toContain("columns");
    expect(stepsFor("SAGA_XML", true)).not.toContain("columns");
  });

  it.each([
    ["preview", "SAGA_XML", false, "input"],
    ["preview", "SAGA_DBF", true, "columns"],
    ["preview", "SAGA_DBF", false, "input"],
    ["columns", "SAGA_DBF", true, "input"],
    ["input", "SMARTBILL_REST", false, "source"],
    ["source", "SAGA_XML", false, null],
    ["commit", "SAGA_XML", false, null],
  ] as const)("back from %s of %s (columns %s) goes to %s", (step, source, columns, want) => {
    expect(previousStep(step, source, columns)).toBe(want);
  });

  it("filters the open dialog by the source's extensions in upper case", () => {
    expect(fileFilter(sourceOf("SAGA_DBF")!)).toEqual({ name: "DBF", extensions: ["dbf"] });
  });
});

describe("column map sent to staging", () => {
  it("maps only the chosen columns, and nothing when every column is skipped", () => {
    expect(columnMapFor("SAGA_DBF", { COD_FISCAL: "cui", DENUMIRE: "name", OBS: SKIP, TVA: "vatRate" })).toEqual({
      COD_FISCAL: "cui",
      DENUMIRE: "name",
      TVA: "vatRate",
    });
    expect(columnMapFor("SAGA_DBF", { OBS: SKIP, X: SKIP })).toBeNull();
    expect(columnMapFor("SAGA_DBF", {})).toBeNull();
    expect(columnMapFor("SAGA_XML", { DENUMIRE: "name" })).toBeNull();
  });
});

describe("small answers shown", () => {
  it("lists the first errors and counts the rest", () => {
    const twelve = Array.from({ length: 12 }, (_, i) => `e${i}`);
    expect(firstErrors(twelve, 10)).toEqual({ list: twelve.slice(0, 10), rest: 2 });
    expect(firstErrors(["a"], 5)).toEqual({ list: ["a"], rest: 0 });
  });

  it.each([
    ["41340576.71", "41.340.576,71 RON"],
    ["12.5", "12,50 RON"],
    ["1.005", "1,01 RON"],
    [7, "7,00 RON"],
    ["abc", "?"],
    ["", "?"],
    [null, "?"],
  ] as const)("imported total %j reads %j", (total, want) => {
    expect(importedTotal(total, "?")).toBe(want);
  });

  it("sends a token only when one was typed over the mask", () => {
    expect(tokenToSend("")).toBeNull();
    expect(tokenToSend("••••••••")).toBeNull();
    expect(tokenToSend("•x")).toBeNull();
    expect(tokenToSend("abc123")).toBe("abc123");
  });
});
