import { describe, expect, it } from "vitest";
import { markedParts } from "./SaftPagesDialog";

describe("the SAF-T page search marks", () => {
  it("marks every place of the term without case and keeps the text whole", () => {
    const parts = markedParts("<Cui>1</cui>", "CUI");
    expect(parts.filter((p) => p.hit).map((p) => p.text)).toEqual(["Cui", "cui"]);
    expect(parts.map((p) => p.text).join("")).toBe("<Cui>1</cui>");
  });

  it("stops marking after the limit, the rest left as text", () => {
    const parts = markedParts("a a a a", "a", 2);
    expect(parts.filter((p) => p.hit)).toHaveLength(2);
    expect(parts.map((p) => p.text).join("")).toBe("a a a a");
  });
});
