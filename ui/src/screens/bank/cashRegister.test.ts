import { describe, expect, it } from "vitest";
import { toText } from "../../lib/decimal";
import {
  type CashEntry,
  closingBalance,
  dayLabel,
  foreignText,
  groupByDay,
  monthBounds,
  openingBalance,
  pickCards,
  positiveMoney,
  printFileName,
  rateText,
} from "./cashRegister";

const entry = (over: Partial<CashEntry>): CashEntry => ({
  date: "2028-02-03",
  document: "",
  explanation: "",
  contra: "",
  debit: "0.00",
  credit: "0.00",
  balance: "0.00",
  ...over,
});

describe("month bounds", () => {
  it.each([
    [2028, 2, "2028-02-01", "2028-02-29"],
    [2027, 2, "2027-02-01", "2027-02-28"],
    [2100, 2, "2100-02-01", "2100-02-28"],
    [2026, 12, "2026-12-01", "2026-12-31"],
    [2026, 4, "2026-04-01", "2026-04-30"],
  ])("%i-%i runs %s to %s", (y, m, from, to) => {
    expect(monthBounds(y, m)).toEqual({ from, to });
  });
});

describe("day grouping", () => {
  it("keeps the answer's order of days and of entries within a day", () => {
    const entries = [
      entry({ date: "2028-02-05T10:00:00", debit: "100.10", balance: "100.10", document: "a" }),
      entry({ date: "2028-02-03", debit: "0.20", balance: "100.30", document: "b" }),
      entry({ date: "2028-02-05", credit: "50", balance: "50.30", document: "c" }),
    ];
    const days = groupByDay(entries);
    expect(days.map((d) => d.day)).toEqual(["2028-02-05", "2028-02-03"]);
    expect(days[0].entries.map((e) => e.document)).toEqual(["a", "c"]);
    // Exact sums, and the balance of the day's last entry.
    expect(toText(days[0].debit)).toBe("100.10");
    expect(toText(days[0].credit)).toBe("50.00");
    expect(days[0].balance).toBe("50.30");
    expect(days[1].balance).toBe("100.30");
  });

  it("gives two subtotal groups for two entries on one day and one the next", () => {
    const days = groupByDay([
      entry({ date: "2028-02-03", debit: "0.10", balance: "0.10" }),
      entry({ date: "2028-02-03", debit: "0.20", balance: "0.30" }),
      entry({ date: "2028-02-04", credit: "0.05", balance: "0.25" }),
    ]);
    expect(days.map((d) => [d.day, toText(d.debit), toText(d.credit), d.balance])).toEqual([
      ["2028-02-03", "0.30", "0.00", "0.30"],
      ["2028-02-04", "0.00", "0.05", "0.25"],
    ]);
  });
});

describe("cell texts", () => {
  it.each([
    ["2028-02-09", "09 feb 2028"],
    ["2028-12-31T23:59:00Z", "31 dec 2028"],
    ["ieri", "ieri"],
    ["", "—"],
  ])("day %s reads %s", (date, text) => {
    expect(dayLabel(date)).toBe(text);
  });

  it.each([
    ["1234.5", "1.234,50"],
    ["0.00", "—"],
    ["-3", "—"],
    ["abc", "—"],
  ])("money %s reads %s", (value, text) => {
    expect(positiveMoney(value)).toBe(text);
  });

  it.each([
    [{ debit: "1000.00", amountFxForeign: "200.00", currencyCode: "EUR" }, "200,00 EUR", "5,0000"],
    [{ credit: "497.71", amountFxForeign: "100", currencyCode: "EUR" }, "100 EUR", "4,9771"],
    // Rounded at the fourth decimal, halves away from zero.
    [{ debit: "1", amountFxForeign: "3", currencyCode: "USD" }, "3 USD", "0,3333"],
    [{ debit: "2", amountFxForeign: "3", currencyCode: "USD" }, "3 USD", "0,6667"],
    [{ debit: "12345.60", amountFxForeign: "2.00", currencyCode: "GBP" }, "2,00 GBP", "6172,8000"],
    [{ debit: "10", amountFxForeign: "0.00", currencyCode: "EUR" }, "0,00 EUR", "—"],
    [{ debit: "10" }, "—", "—"],
    [{ debit: "10", amountFxForeign: "2" }, "—", "—"],
  ])("%o shows %s at %s", (over, amount, rate) => {
    const e = entry(over);
    expect([foreignText(e), rateText(e)]).toEqual([amount, rate]);
  });
});

describe("account rows", () => {
  it("finds 5311 and 5314 and leaves a missing one absent", () => {
    const card = {
      accountCode: "5311",
      openingDebit: "150.00",
      openingCredit: "20.50",
      closingDebit: "0",
      closingCredit: "10",
      totalDebit: "0",
      totalCredit: "0",
      entries: [],
    };
    const cards = pickCards([{ ...card, accountCode: "4111" }, card]);
    expect(cards["5311"]).toBe(card);
    expect(cards["5314"]).toBeNull();
    expect(pickCards(null)).toEqual({ "5311": null, "5314": null });
    expect(toText(openingBalance(card))).toBe("129.50");
    expect(toText(closingBalance(card))).toBe("-10");
  });

  it("names the printout by account and month", () => {
    expect(printFileName("5314", 2028, 2)).toBe("registru-casa-5314-2028-02.html");
  });
});
