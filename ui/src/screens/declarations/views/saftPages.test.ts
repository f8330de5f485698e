import { describe, expect, it } from "vitest";
import { lineBlocks, markedParts } from "./SaftPagesDialog";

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

describe("the SAF-T page in blocks of lines", () => {
  const text = (blocks: ReturnType<typeof lineBlocks>) =>
    blocks.map((b) => b.parts.map((p) => p.text).join("")).join("\n");
  it.each([
    ["a\nb\nc\nd\ne\n", 2],
    ["a\n\n\nb", 2],
    ["a\nb", 5],
    ["\n\n\n\n", 2],
    ["<x>\n<Cui>1</Cui>\n<y/>\n", 2],
  ])("cuts %j only at line ends, each block's end drawing the break it took", (page, size) => {
    const blocks = lineBlocks(markedParts(page, "cui"), size);
    expect(text(blocks)).toBe(page);
    expect(blocks.every((b) => b.lines <= size && b.parts.length > 0)).toBe(true);
    expect(blocks.flatMap((b) => b.parts).filter((p) => p.hit)).toHaveLength(page.includes("Cui") ? 2 : 0);
  });
});
