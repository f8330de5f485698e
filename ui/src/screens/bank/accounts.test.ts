import { describe, expect, it } from "vitest";
import { groupedIban, holds, ledgerChoices, ledgerFor } from "./accounts";

describe("bank account rules", () => {
  it("groups an IBAN by four whatever it was typed as", () => {
    expect(groupedIban(" ro49aaaa1b31 007593840000")).toBe("RO49 AAAA 1B31 0075 9384 0000");
  });

  it.each([
    ["RON", "5121"],
    ["", "5121"],
    ["eur", "5124"],
    ["USD", "5124"],
  ])("currency %s goes to ledger account %s", (currency, gl) => expect(ledgerFor(currency)).toBe(gl));

  it("offers the chart's bank analytics beside 5121 and 5124, not inactive ones or 512 itself", () => {
    const chart = [
      { accountCode: "512", accountName: "Conturi curente la bănci", active: true },
      { accountCode: "5121.01", accountName: "BT lei", active: true },
      { accountCode: "5124.02", accountName: "ING EUR", active: false },
      { accountCode: "5311", accountName: "Casa", active: true },
    ];
    expect(ledgerChoices(chart).map(([code]) => code)).toEqual(["5121", "5121.01", "5124"]);
  });

  it("finds an account by its IBAN written any way", () => {
    const list = [
      {
        id: "a",
        iban: "RO49 AAAA 1B31 0075 9384 0000",
        bankName: "",
        currency: "RON",
        glAccount: "5121",
        active: true,
        statementCount: 0,
      },
    ];
    expect(holds(list, "ro49aaaa1b31007593840000")).toBe(true);
    expect(holds(list, "RO66BACX0000001234567890")).toBe(false);
  });
});
