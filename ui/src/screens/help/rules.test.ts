import { describe, expect, it } from "vitest";
import ro from "../../locales/ro/help.json";
import { matchingEntries } from "./rules";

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
