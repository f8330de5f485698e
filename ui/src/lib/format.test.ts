import { beforeAll, describe, expect, it } from "vitest";
import i18next from "i18next";
import {
  formatAmount,
  formatDateList,
  formatDateShort,
  formatInteger,
  formatSize,
  localToday,
  parseDateTyped,
  parseMonthTyped,
  formatMonthName,
  formatPeriodName,
  readableAuthorityText,
} from "./format";
import { countyCode, withRegisterAddress } from "./counties";
import { isCuiFormat, isValidIban } from "./validate";
import { englishResources, resources, storedLanguage } from "./i18n";

describe("display formats", () => {
  it.each([
    ["1234.5", "1.234,50"],
    ["", "0,00"],
    [undefined, "0,00"],
    ["abc", "0,00"],
    ["-0.5", "-0,50"],
    ["1000000", "1.000.000,00"],
    [12.345, "12,35"],
  ])("amount %s is %s", (value, text) => expect(formatAmount(value)).toBe(text));

  it.each([
    [undefined, "—"],
    [null, "—"],
    [-1, "—"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1,5 KB"],
    [65126, "63,6 KB"],
    [1024 * 1024 - 1, "1024,0 KB"],
    [1572864, "1,5 MB"],
    [3 * 1024 ** 3, "3,00 GB"],
  ])("a size of %s bytes reads %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it("rounds whole counters with grouping", () => expect(formatInteger("1234.6")).toBe("1.235"));

  // Counters are grouped without the browser's number format: each reads as that format would.
  it.each([
    0,
    -0.4,
    7,
    999,
    1000,
    -1000,
    12345.5,
    -12345.5,
    999999,
    1234567,
    2 ** 53 - 1,
    2 ** 53 + 2,
    -(2 ** 60),
    1e21,
  ])("counter %s reads as the Romanian number format", (value) => {
    const format = new Intl.NumberFormat("ro-RO", { maximumFractionDigits: 0, useGrouping: "always" } as never);
    expect(formatInteger(value)).toBe(format.format(Math.round(value)));
  });

  it("shows dates as the local day whatever the zone", () => {
    expect(formatDateShort("2026-03-01")).toBe("01.03.2026");
    expect(formatDateShort("2026-03-01T23:30:00Z")).toBe("01.03.2026");
    expect(formatDateShort("")).toBe("");
    expect(formatDateList("2026-03-01")).toBe("01 mar 2026");
    expect(formatDateList("2026-12-31")).toBe("31 dec 2026");
    expect(formatDateList(null)).toBe("—");
  });

  it("takes today from the local calendar, not UTC", () => {
    // 00:30 local on 1 March: a UTC date would be a day earlier east of Greenwich.
    expect(localToday(new Date(2026, 2, 1, 0, 30))).toBe("2026-03-01");
  });
});

describe("plural picks", () => {
  const t = i18next.createInstance();
  beforeAll(async () => {
    const en = await englishResources();
    await t.init({ resources: { ...resources, en }, lng: "ro", fallbackLng: "ro", initImmediate: false } as any);
  });
  const pick = (lng: string, count: number) => t.t("shell.notify.spvNew", { lng, count });
  it.each([
    [0, "few"],
    [1, "one"],
    [2, "few"],
    [19, "few"],
    [20, "other"],
    [21, "other"],
    [100, "other"],
    [101, "few"],
  ])("Romanian %i picks %s", (count, cat) => {
    const expected = {
      one: `${count} mesaj SPV nou descărcat`,
      few: `${count} mesaje SPV noi descărcate`,
      other: `${count} de mesaje SPV noi descărcate`,
    }[cat];
    expect(pick("ro", count)).toBe(expected);
  });
  it.each([0, 1, 2, 19, 20, 21, 100, 101])("English %i", (count) => {
    expect(pick("en", count)).toBe(
      count === 1 ? "1 new SPV message downloaded" : `${count} new SPV messages downloaded`,
    );
  });
  it("chooses Romanian unless English is stored", () => {
    const store = (v: string | null) => ({ getItem: () => v });
    expect(storedLanguage(store("en"))).toBe("en");
    expect(storedLanguage(store("de"))).toBe("ro");
    expect(storedLanguage(store(null))).toBe("ro");
  });
});

describe("company fields", () => {
  it.each([
    ["CLUJ", "CJ"],
    ["Județul Cluj", "CJ"],
    ["MUNICIPIUL BUCUREŞTI", "B"],
    ["București Sector 3", "B"],
    ["CARAŞ-SEVERIN", "CS"],
    ["BISTRIȚA-NĂSĂUD", "BN"],
    ["Satu Mare", "SM"],
    ["Călărași", "CL"],
    ["cj", "CJ"],
    ["", ""],
  ])("county %s is %s", (text, code) => expect(countyCode(text)).toBe(code));

  it.each([
    ["ro1234567", true],
    ["RO1", false],
    ["12345678901", false],
    ["12", true],
    ["RO 123", false],
  ])("CUI %s valid: %s", (cui, ok) => expect(isCuiFormat(cui as string)).toBe(ok));

  it.each([
    ["RO49AAAA1B31007593840000", true],
    ["RO49 AAAA 1B31 0075 9384 0000", true],
    ["RO49AAAA1B31007593840001", false],
    ["", true],
    ["RO49", false],
  ])("IBAN %s valid: %s", (iban, ok) => expect(isValidIban(iban as string)).toBe(ok));
});

describe("register answers over a form", () => {
  it("takes what the register has and keeps the rest", () => {
    const form = { legalName: "typed", address: "Str. A", city: "Cluj", county: "CJ", extra: 1 };
    expect(
      withRegisterAddress(form, { legalName: "EXEMPLU SRL", address: "", city: null, county: "MUNICIPIUL BUCUREŞTI" }),
    ).toEqual({ legalName: "EXEMPLU SRL", address: "Str. A", city: "Cluj", county: "B", extra: 1 });
  });
});

describe("typed dates, day first", () => {
  it.each([
    ["05.12.2026", "2026-12-05"],
    ["5.12.2026", "2026-12-05"],
    ["05122026", "2026-12-05"],
    ["5/12/2026", "2026-12-05"],
    ["05-12-2026", "2026-12-05"],
    ["05.12.26", "2026-12-05"],
    [" 31.12.2026 ", "2026-12-31"],
    ["2026-12-05", "2026-12-05"],
    ["29.02.2028", "2028-02-29"],
  ])("%s is %s", (text, iso) => expect(parseDateTyped(text)).toBe(iso));

  it.each([
    "",
    "05.12",
    "05.12.202",
    "31.11.2026",
    "29.02.2027",
    "13122026x",
    "12/31/2026",
    "2026-13-01",
    "00.01.2026",
  ])("%s is no date", (text) => expect(parseDateTyped(text)).toBeNull());
});

describe("typed months, month first", () => {
  it.each([
    ["12.2026", "2026-12"],
    ["3/2026", "2026-03"],
    ["122026", "2026-12"],
    ["2026-04", "2026-04"],
    ["decembrie 2026", "2026-12"],
    ["Martie 2026", "2026-03"],
  ])("%s is %s", (text, month) => expect(parseMonthTyped(text)).toBe(month));

  it.each(["", "13.2026", "2026", "December 2026", "00.2026"])("%s is no month", (text) =>
    expect(parseMonthTyped(text)).toBeNull(),
  );

  it("names the month in Romanian", () => expect(formatMonthName("2026-12")).toBe("Decembrie 2026"));

  it.each([
    ["2026-12", "ro", "decembrie 2026"],
    ["2026-01", "en", "January 2026"],
    ["2026-12", "en-GB", "December 2026"],
    ["2026-13", "ro", "2026-13"],
    ["2026-T4", "en", "2026-T4"],
    ["2026", "ro", "2026"],
  ])("period %s in %s is %s", (period, language, name) => expect(formatPeriodName(period, language)).toBe(name));
});

describe("the authority's texts", () => {
  it.each([
    ["RECIPISA D300 202612152254", "RECIPISA D300 15.12.2026 22:54"],
    ["Sumă: 7160.00 RON — 2026-12-03", "Sumă: 7.160,00 RON — 03.12.2026"],
    ["Sumă: 1234567.5 EUR", "Sumă: 1.234.567,50 EUR"],
    // Not a stamp: a month 13 or a longer number stays as it is.
    ["index 202613152254 și 1234567890123", "index 202613152254 și 1234567890123"],
    ["", ""],
  ])("%s", (raw, shown) => {
    expect(readableAuthorityText(raw)).toBe(shown);
  });
});
