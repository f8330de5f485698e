import { describe, expect, it } from "vitest";
import { avizNumber, filterAvize } from "./avize";

const note = (over: Record<string, unknown>) =>
  ({
    id: "x",
    contactId: "c1",
    fullNumber: "",
    series: "AVZ",
    number: 7,
    avizDate: "2026-03-01",
    status: "DRAFT",
    invoiceId: null,
    gestiuneId: null,
    currency: "RON",
    totalAmount: "1.00",
    destination: null,
    ...over,
  }) as never;

describe("delivery note list", () => {
  it("pads the number when the full number is missing", () => {
    expect(avizNumber(note({}))).toBe("AVZ-0007");
    expect(avizNumber(note({ fullNumber: "AVZ-0012" }))).toBe("AVZ-0012");
  });

  it("filters by tab and by number, client or destination", () => {
    const notes = [
      note({ id: "a", status: "DRAFT", destination: "Depozit Cluj" }),
      note({ id: "b", status: "ISSUED", number: 8 }),
      note({ id: "c", status: "INVOICED", number: 9, contactId: "c2" }),
    ];
    const client = (a: { contactId: string }) => (a.contactId === "c2" ? "Beta SRL" : "Alfa SRL");
    const ids = (tab: "all" | "draft" | "invoiced", q: string) => filterAvize(notes, tab, q, client).map((a) => a.id);
    expect(ids("all", "")).toEqual(["a", "b", "c"]);
    expect(ids("draft", "")).toEqual(["a"]);
    expect(ids("invoiced", "")).toEqual(["b", "c"]);
    expect(ids("all", "CLUJ")).toEqual(["a"]);
    expect(ids("all", "beta")).toEqual(["c"]);
    expect(ids("all", "0008")).toEqual(["b"]);
  });
});
