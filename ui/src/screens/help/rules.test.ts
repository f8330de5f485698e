import { describe, expect, it } from "vitest";
import ro from "../../locales/ro/help.json";
import { matchingEntries, stepStates } from "./rules";

const entries = [1, 2, 3, 4, 5].map((n) => ({
  q: (ro.faq as Record<string, string>)[`q${n}`],
  a: (ro.faq as Record<string, string>)[`a${n}`],
}));

describe("question search", () => {
  it.each([
    ["stornez", [4]],
    ["TVA", [2]],
    ["incasare", [2]],
    ["   ", [0, 1, 2, 3, 4]],
    ["nimic-de-gasit", []],
  ])("%s", (query, found) => {
    expect(matchingEntries(entries, query as string)).toEqual(found);
  });
});

it("the ceilings answer converts at the kept year-end rate, not a fixed one", () => {
  expect(ro.faq.a3).not.toMatch(/curs \d/);
  expect(ro.faq.a3).toContain("cursul BNR de la sfârșitul anului precedent");
});

describe("start guide", () => {
  it.each([
    [
      [true, false, false, false],
      ["done", "current", "todo", "todo"],
    ],
    [
      [true, true, true, false],
      ["done", "done", "done", "current"],
    ],
    [
      [true, false, true, false],
      ["done", "current", "done", "todo"],
    ],
  ])("%j gives %j", (done, states) => {
    expect(stepStates(done)).toEqual(states);
  });
});
