import { describe, expect, test } from "vitest";
import { pdfRefusal, xmlRefusal } from "./store";
import { categoryText, findMatches, longDate, money, quantity, withPdfExtension } from "./viewerRules";

describe("what the viewers refuse", () => {
  const pdf = new TextEncoder().encode("%PDF-1.7");
  test.each([
    [0, pdf, "Fișier PDF invalid (gol sau peste 100 MB)."],
    [104_857_600, pdf, null],
    [104_857_601, pdf, "Fișier PDF invalid (gol sau peste 100 MB)."],
    [10, new TextEncoder().encode("<html>"), "Fișierul nu este un PDF valid (lipsește semnătura %PDF)."],
    [3, new TextEncoder().encode("%PD"), "Fișierul nu este un PDF valid (lipsește semnătura %PDF)."],
  ])("a PDF of %i bytes", (size, head, refusal) => expect(pdfRefusal(size, head)).toBe(refusal));

  test("XML of blanks only, or above 25 MiB", () => {
    expect(xmlRefusal(" \n\t ")).toBe("XML gol — nimic de afișat.");
    expect(xmlRefusal("<a/>")).toBeNull();
    expect(xmlRefusal("x".repeat(26_214_401))).toBe("Fișier XML prea mare pentru editor (peste 25 MB).");
  });
});

describe("the invoice summary's formats", () => {
  test.each([
    ["1234567.5", "RON", "1.234.567,50 RON"],
    ["-0.004", "EUR", "0,00 EUR"],
    ["-12.345", "", "-12,35"],
    ["n/a", "RON", "n/a"],
  ])("money %s %s", (v, c, out) => expect(money(v, c)).toBe(out));

  test.each([
    ["10.000", "10"],
    ["2.50", "2,5"],
    ["abc", "abc"],
  ])("quantity %s", (v, out) => expect(quantity(v)).toBe(out));

  test.each([
    ["S", "21.00", "21%"],
    ["S", "", "TVA standard"],
    ["AE", "0", "0% (taxare inversă)"],
    ["K", "0", "0% (intracomunitar)"],
    ["X", "", "X"],
  ])("category %s at %s", (cat, pct, out) => expect(categoryText(cat, pct)).toBe(out));

  test("dates and names", () => {
    expect(longDate("2026-07-01")).toBe("1 iulie 2026");
    expect(longDate("2026-13-01")).toBe("2026-13-01");
    expect(withPdfExtension("FACT-1")).toBe("FACT-1.pdf");
    expect(withPdfExtension("a.PDF")).toBe("a.PDF");
  });
});

test("search joins the items a word was split into, and maps a match back to them", () => {
  const page = (items: string[], eol: boolean[] = []) => ({ items, eol });
  const pages = [
    page(["Comand", "ă", " ", "deschis", "ă", " ", "Alfa"]),
    page(["PROIECTARE", "și proiectare"], [true]),
  ];
  expect(findMatches(pages, "deschisă alfa")).toEqual([
    {
      page: 1,
      parts: [
        { item: 3, start: 0, end: 7 },
        { item: 4, start: 0, end: 1 },
        { item: 5, start: 0, end: 1 },
        { item: 6, start: 0, end: 4 },
      ],
    },
  ]);
  expect(findMatches(pages, "Proiectare").map((m) => m.parts)).toEqual([
    [{ item: 0, start: 0, end: 10 }],
    [{ item: 1, start: 3, end: 13 }],
  ]);
  // A line end is no blank: the two lines do not run together.
  expect(findMatches(pages, "proiectareși")).toEqual([]);
  expect(findMatches(pages, "  ")).toEqual([]);
});
