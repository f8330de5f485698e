import { describe, expect, it } from "vitest";
import { formatDec } from "../../../lib/decimal";
import {
  advanceSettlement,
  art331Lines,
  detailLabel,
  documentLabel,
  foreignVatOnly,
  footerTotals,
  listInitials,
  offersIntraEu,
  receivedOrigin,
  rowActions,
  searchRows,
  statusChip,
  type ReceivedInvoice,
} from "./rules";

const row = (over: Partial<ReceivedInvoice>): ReceivedInvoice => ({
  id: "r1",
  anafDownloadId: "3001",
  issuerName: "Furnizor Exemplu SRL",
  issuerCui: "RO18547290",
  issueDate: "2026-03-01",
  netAmount: "100.00",
  vatAmount: "21.00",
  totalAmount: "121.00",
  currency: "RON",
  status: "NEW",
  ...over,
});

describe("how a received invoice came in", () => {
  it.each([
    [{ anafDownloadId: "3001" }, "spv", "3001"],
    [{ anafDownloadId: "manual-4f2a", sourceFile: "f.xml" }, "file", "—"],
    [{ anafDownloadId: "import-9c1d" }, "import", "—"],
  ] as const)("%o came from %s and is labelled %s", (over, origin, label) => {
    expect(receivedOrigin(row(over))).toBe(origin);
    expect(detailLabel(row({ ...over, series: null, number: null }))).toBe(label);
  });
});

describe("VAT the returns do not read", () => {
  const fr = { id: "f1", state: "FR", vatRate: "5.5", vatCategory: "S", baseAmount: "100.00", vatAmount: "5.50" };
  it("says when the whole VAT is another state's", () => {
    expect(foreignVatOnly(row({ vatAmount: "5.50", foreignVat: [fr] }))).toBe(true);
    expect(foreignVatOnly(row({ vatAmount: "26.50", foreignVat: [fr] }))).toBe(false);
    expect(foreignVatOnly(row({ vatAmount: "5.50" }))).toBe(false);
  });
  it("offers an art. 331 category only for a Romanian supplier's reverse charge", () => {
    const ae = { id: "v1", vatRate: "0", vatCategory: "AE", baseAmount: "3000", vatAmount: "0" };
    const s = { ...ae, id: "v2", vatCategory: "S" };
    expect(art331Lines(row({ vatLines: [ae, s] })).map((l) => l.id)).toEqual(["v1"]);
    expect(art331Lines(row({ issuerCui: "DE123456789", vatLines: [ae] }))).toEqual([]);
  });
});

describe("received rows", () => {
  it.each([
    [{ series: "TOSL", number: "TOSL108" }, "TOSL108"],
    [{ series: "FX", number: "FX-12" }, "FX-12"],
    [{ series: null, number: "12" }, "12"],
    [{ series: "FX", number: null }, "3001"],
  ])("labels %o as %s", (over, label) => {
    expect(documentLabel(row(over))).toBe(label);
  });

  it("counts absent VAT as 0 in net and VAT but keeps the full total, and leaves other currencies out", () => {
    const foot = footerTotals([
      row({}),
      row({ netAmount: null, vatAmount: null, totalAmount: "50.50" }),
      row({ currency: "EUR", totalAmount: "999" }),
    ]);
    expect([formatDec(foot.net), formatDec(foot.vat), formatDec(foot.total), foot.otherCurrency]).toEqual([
      "100,00",
      "21,00",
      "171,50",
      1,
    ]);
  });

  it("matches a CUI fragment whatever its case", () => {
    const rows = [row({}), row({ id: "r2", issuerCui: "RO999", issuerName: "Alt" })];
    expect(searchRows(rows, "  ro1854 ").map((r) => r.id)).toEqual(["r1"]);
    expect(searchRows(rows, "FX").length).toBe(0);
  });

  it("offers actions by status, the VAT re-examination only without a breakdown", () => {
    expect(rowActions(row({}))).toEqual(["approve", "reject"]);
    expect(rowActions(row({ status: "REVIEWED", vatAmount: null }))).toEqual(["approve", "reject", "reexamineVat"]);
    expect(rowActions(row({ status: "APPROVED" }))).toEqual(["archive"]);
    expect(rowActions(row({ status: "REJECTED" }))).toEqual(["reexamine"]);
    expect(rowActions(row({ status: "ARCHIVED" }))).toEqual([]);
    expect(statusChip("WHATEVER").key).toBe("NEW");
  });

  it("takes initials from two words, or two letters of one", () => {
    expect(listInitials("furnizor exemplu srl")).toBe("FE");
    expect(listInitials("  Șantier ")).toBe("ȘA");
  });
});

describe("advance settlement", () => {
  it.each([
    // candidate net, candidate VAT, typed base -> base, vat, rate
    ["1000.00", "190.00", "", "1000.00", "190.00", "19.00"],
    ["1000.00", "210.00", "500,5", "500.50", "105.11", "21.00"],
    ["0", "10", "100", "100.00", "0.00", "0.00"],
    ["300.00", "27.00", "abc", "300.00", "27.00", "9.00"],
  ])("net %s VAT %s typed %j", (net, vat, typed, base, outVat, rate) => {
    expect(advanceSettlement({ netAmount: net, vatAmount: vat }, typed)).toEqual({ base, vat: outVat, rate });
  });
});

describe("offersIntraEu", () => {
  it.each([
    [{ issuerCui: "RO18547290" }, false],
    [{ issuerCui: "18547290" }, false],
    [{ issuerCui: "DE123456789" }, true],
    [{ issuerCui: " atu12345678" }, true],
    [{ issuerCui: "RO18547290", intraEuKind: "goods" }, false],
  ])("%o: %s", (over, offered) => {
    expect(offersIntraEu(row(over))).toBe(offered);
  });
});
