import { describe, expect, it } from "vitest";
import {
  changeLine,
  defaultVatCategory,
  markAssetSale,
  newLine,
  offeredRates,
  sentLine,
  withProduct,
} from "../../components/lineItems";
import {
  advanceFigures,
  composeNotes,
  editLineFault,
  filterRows,
  footerTotals,
  linesFromJson,
  newLineFaults,
  nextIssueDate,
  notesShown,
  seriesOrderBreak,
  submissionDeadline,
  type Invoice,
} from "./rules";
import { invoiceMailto } from "./rules";
import { toText } from "../../lib/decimal";

const t = (key: string, o?: Record<string, unknown>) => `${key}${o ? JSON.stringify(o) : ""}`;
const line = (over: Record<string, unknown> = {}) => ({ ...newLine(true), name: "X", ...over });

describe("line editor rules", () => {
  it.each([
    [21, "RO", true, "S"],
    [0, "DE", true, "K"],
    [0, "US", true, "G"],
    [0, "RO", true, "E"],
    [0, "", true, "E"],
    [0, " de ", true, "K"],
    [0, "DE", false, "O"],
    [0, "US", false, "O"],
  ])("rate %s, buyer %s, seller payer %s → %s", (rate, country, payer, cat) => {
    expect(defaultVatCategory(rate, country, payer)).toBe(cat);
  });

  it.each([["service"], ["product"], [undefined]])(
    "a %s line marked and unmarked as an asset sale keeps its kind",
    (kind) => {
      const sold = markAssetSale(line({ revenueKind: kind }), true);
      expect(sold.revenueKind).toBe("fixed_asset");
      expect(sentLine(sold)).not.toHaveProperty("kindBeforeSale");
      expect(markAssetSale(markAssetSale(sold, true), false).revenueKind).toBe(kind);
    },
  );

  it("ties the rate and the category together", () => {
    expect(changeLine(line({ vatRate: 21, vatCategory: "S" }), "vatCategory", "AE", "RO", true)).toMatchObject({
      vatRate: 0,
      vatCategory: "AE",
    });
    expect(changeLine(line({ vatRate: 0, vatCategory: "E" }), "vatRate", 21, "RO", true)).toMatchObject({
      vatRate: 21,
      vatCategory: "S",
    });
    expect(newLine(false)).toMatchObject({ vatRate: 0, vatCategory: "O", quantity: 1, unit: "buc", unitPrice: 0 });
  });

  it("offers a line's own rate that the catalogue lacks, and sends lines without their key", () => {
    expect(offeredRates([0, 11, 21], 19)).toEqual([0, 11, 19, 21]);
    expect(offeredRates([], 21)).toEqual([0, 9, 11, 21]);
    expect(offeredRates([0, 9, 11, 21], 21, "2026-07-31")).toEqual([0, 9, 11, 21]);
    expect(offeredRates([0, 9, 11, 21], 21, "2026-08-01")).toEqual([0, 11, 21]);
    expect(offeredRates([], 9, "2026-08-01")).toEqual([0, 9, 11, 21]);
    const sent = sentLine({ ...line(), cpvCode: "", description: "d" });
    expect(sent).not.toHaveProperty("key");
    expect(sent).not.toHaveProperty("cpvCode");
    expect(sent.description).toBe("d");
  });

  it("takes a product's fields, keeping the quantity and a code when the product has none", () => {
    const l = withProduct(line({ quantity: 4, cpvCode: "OLD" }), {
      name: "Consultanță",
      unit: "ora",
      unitPrice: "abc",
      vatRate: "21",
      vatCategory: "S",
      isService: true,
      code: null,
    });
    expect(l).toMatchObject({
      name: "Consultanță",
      quantity: 4,
      unitPrice: 0,
      vatRate: 21,
      cpvCode: "OLD",
      revenueKind: "service",
    });
  });
});

describe("invoice form checks", () => {
  it("the new screen lists every fault in line order; the edit screen stops at the first", () => {
    const lines = [line({ name: " " }), line({ unitPrice: -1, vatRate: 10 })];
    expect(newLineFaults(lines, t)).toEqual([
      'invoiceForm.err.lineName{"n":1}',
      'invoiceForm.err.linePrice{"n":2}',
      'invoiceForm.err.lineRate{"n":2}',
    ]);
    expect(editLineFault(lines, t)?.error).toBe('invoiceForm.err.editName{"n":1}');
    expect(newLineFaults([line({ vatRate: 9 }), line({ vatRate: 19 })], t)).toEqual([]);
  });

  it("composes the notes with the method, IBAN and reference parts", () => {
    expect(composeNotes("Mulțumim", "card", "", "CMD-7")).toBe("Mulțumim\nMetodă plată: card | Ref: CMD-7");
    expect(composeNotes("", "ot", "RO49AAAA", "")).toBe("IBAN: RO49AAAA");
    expect(composeNotes("n", "ot", "", "")).toBe("n");
    expect(notesShown("STORNO_OF:FACT-0001|Retur marfă")).toBe("Retur marfă");
  });
});

const inv = (issueDate: string, totalAmount: string, currency = "RON") =>
  ({ issueDate, totalAmount, subtotalAmount: totalAmount, vatAmount: "0", currency }) as Invoice;

describe("list filters and footer", () => {
  const rows = [inv("2026-03-02", "100"), inv("2026-02-10", "50.50"), inv("2026-03-09", "20", "EUR")];
  it.each([
    [{ month: "all", min: "abc", max: "" }, 3],
    [{ month: "2026-03", min: "", max: "" }, 2],
    [{ month: "all", min: "100", max: "50" }, 0],
    [{ month: "all", min: "50,5", max: "" }, 2],
    [{ month: "all", min: "", max: "1.000,00" }, 3],
    [{ month: "all", min: "", max: "50.50" }, 2],
  ])("%o keeps %i rows", (f, n) => {
    expect(filterRows(rows, f)).toHaveLength(n);
  });
  it("sums RON rows exactly and counts the others", () => {
    const f = footerTotals(rows);
    expect([toText(f.total), f.otherCurrency]).toEqual(["150.50", 1]);
  });
});

describe("dates", () => {
  it.each([
    ["2026-10-05", "2026-10-10"], // calendar days: a Saturday is the deadline too
    ["2026-12-18", "2026-12-23"],
    ["2026-12-28", "2027-01-02"], // into the next year, holidays counted
    ["2028-02-26", "2028-03-02"], // across a leap day
    ["x", null],
  ])("the submission deadline of %s is %s", (d, deadline) => {
    expect(submissionDeadline(d)).toBe(deadline);
  });

  it.each([
    ["monthly", 15, "2026-06-15"],
    ["monthly", 20, "2026-05-20"],
    ["monthly", 31, "2026-05-28"],
    ["quarterly", 10, "2026-08-10"],
    ["annual", 1, "2027-05-01"],
  ])("%s on day %i, asked on 15 May 2026 at noon, next issues on %s", (f, day, next) => {
    expect(nextIssueDate(f, day, new Date(2026, 4, 15, 12))).toBe(next);
  });

  it("reads stored template lines, or refuses text that is not a list", () => {
    expect(linesFromJson("nu e json", () => "k")).toBeNull();
    expect(
      linesFromJson('[{"name":"Hosting","quantity":"2","unitPrice":10,"vatRate":21}]', () => "k")?.[0],
    ).toMatchObject({
      name: "Hosting",
      quantity: 2,
      unitPrice: 10,
      vatRate: 21,
      unit: "buc",
      vatCategory: "S",
    });
  });
});

describe("advance regularisation", () => {
  it("takes the advance's own rate and rounds the VAT to cents", () => {
    expect(advanceFigures({ subtotalAmount: "1000", vatAmount: "210" }, "500,5")).toEqual({
      base: "500.50",
      vat: "105.11",
      rate: "21.00",
    });
    expect(advanceFigures({ subtotalAmount: "1000", vatAmount: "210" }, " ")).toEqual({
      base: "1000.00",
      vat: "210.00",
      rate: "21.00",
    });
    expect(advanceFigures({ subtotalAmount: "2000", vatAmount: "420" }, "1.234,56")?.base).toBe("1234.56");
    expect(advanceFigures({ subtotalAmount: "1000", vatAmount: "210" }, "12,5,0")).toBeNull();
    expect(advanceFigures({ subtotalAmount: "0", vatAmount: "0" }, "")).toEqual({
      base: "0.00",
      vat: "0.00",
      rate: "0.00",
    });
  });
});

describe("series date order", () => {
  const inv = (id: string, series: string, number: number, issueDate: string) => ({
    id,
    series,
    number,
    fullNumber: `${series}-${String(number).padStart(4, "0")}`,
    issueDate,
  });
  const others = [
    inv("a", "FACT", 7, "2026-03-10"),
    inv("b", "FACT", 8, "2026-03-20"),
    inv("c", "ALT", 9, "2026-04-01"),
    inv("d", "FACT", 12, "2026-04-05"),
  ];
  it.each([
    ["after the last issued", 13, "2026-04-05", undefined, null],
    ["before the last of its series", 13, "2026-03-15", undefined, "FACT-0012"],
    ["other series are not its neighbours", 10, "2026-03-25", undefined, null],
    ["its own row does not count", 12, "2026-03-01", "d", "FACT-0008"],
  ])("%s", (_name, number, date, self, expected) => {
    expect(seriesOrderBreak(others, "FACT", number, date, self)?.fullNumber ?? null).toBe(expected);
  });
});

describe("mail to the client", () => {
  it("percent-encodes address, subject and body", () => {
    const link = invoiceMailto(
      " ana+facturi@client.ro ",
      { fullNumber: "FACT-0007", issueDate: "2026-12-10", totalAmount: "1234.5", currency: "RON" },
      "1.234,50",
    );
    const [head, query] = link.split("?");
    expect(head).toBe("mailto:ana%2Bfacturi@client.ro");
    const params = new URLSearchParams(query.replace(/\+/g, "%2B"));
    expect(params.get("subject")).toBe("Factură FACT-0007");
    expect(params.get("body")).toBe(
      "Bună ziua,\n\nVă transmitem factura FACT-0007 din data 2026-12-10, în valoare de 1.234,50 RON.\n\nCu stimă",
    );
    expect(query).not.toMatch(/[ \n&=]{2}|[ \n]/);
  });
});
