import { describe, expect, it } from "vitest";
import { buildRows, fileName, pageButtons } from "./rows";

describe("documents archive rows", () => {
  it("gives an issued invoice one row per file, the receipt its own kind, a received one its label", () => {
    const rows = buildRows(
      [
        {
          id: "i1",
          fullNumber: "FACT-0001",
          issueDate: "2026-03-01",
          xmlPath: "/a/x.xml",
          pdfPath: "/a/x.pdf",
          signatureXmlPath: "/a/s.xml",
        },
      ],
      [
        {
          id: "r1",
          number: null,
          series: null,
          anafDownloadId: "3001002",
          issuerName: "Furnizor SRL",
          issueDate: "2026-03-05",
          xmlPath: "/b/r.xml",
        },
        {
          id: "r2",
          number: "17",
          series: "AB",
          anafDownloadId: "9",
          issuerName: "Beta SRL",
          issueDate: "2026-03-01",
          pdfPath: "/b/p.pdf",
        },
      ],
    );
    expect(rows.map((r) => [r.id, r.kind, r.associated])).toEqual([
      ["r1:xml", "invoice", "3001002 · Furnizor SRL"],
      ["r2:pdf", "invoice", "AB-17 · Beta SRL"],
      ["i1:xml", "invoice", "FACT-0001"],
      ["i1:pdf", "invoice", "FACT-0001"],
      ["i1:sig", "receipt", "FACT-0001"],
    ]);
  });

  it.each([
    [6, 12, [1, null, 5, 6, 7, null, 12]],
    [1, 12, [1, 2, null, 12]],
    [2, 8, [1, 2, 3, null, 8]],
    [4, 7, [1, 2, 3, 4, 5, 6, 7]],
  ])("page %i of %i shows %j", (page, pages, want) => expect(pageButtons(page, pages)).toEqual(want));

  it("names a file by what follows its last separator", () => {
    expect(fileName("C:\\arhiva\\sent\\FACT-1.xml")).toBe("FACT-1.xml");
    expect(fileName("/x/")).toBe("document");
  });
});
