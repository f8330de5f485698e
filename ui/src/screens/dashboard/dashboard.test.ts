import { describe, expect, it } from "vitest";
import {
  bucketWidths,
  calendarCells,
  isMissingCommand,
  lastSixMonths,
  longDate,
  noticeIcon,
  runway,
  turnoverChange,
  vatPosition,
  availableCash,
  countingText,
} from "./dashboard";
import { formatDec, fromNumber } from "../../lib/decimal";

const row = (accountCode: string, periodDebit: string, periodCredit: string) => ({
  accountCode,
  periodDebit,
  periodCredit,
});

describe("overview figures", () => {
  const fields = (r17: number, r32: number, r16 = 0) => [
    { name: "R16_2", value: r16 },
    { name: "R17_2", value: r17 },
    { name: "R32_2", value: r32 },
    { name: "R33_2", value: Math.max(r32 - r17, 0) },
    { name: "R34_2", value: Math.max(r17 - r32, 0) },
  ];
  it.each([
    ["recoverable", fields(1900, 2100), -200, "recoverable"],
    ["payable", fields(1800, 500, 100), 1300, "payable"],
    ["nothing", fields(0, 0), 0, "zero"],
  ])("VAT position %s follows the return's rows", (_what, rows, net, kind) => {
    const p = vatPosition(rows);
    expect(p?.net).toBe(net);
    expect(p?.kind).toBe(kind);
  });
  it("has no VAT position for a period without a return", () => {
    expect(vatPosition(null)).toBeNull();
  });

  it("compares the turnover only with a previous month that had one", () => {
    expect(turnoverChange(1500, 1000)).toBe(50);
    expect(turnoverChange(500, 1000)).toBe(-50);
    expect(turnoverChange(500, 0)).toBeNull();
  });

  it("tells no runway without expenses or cash", () => {
    expect(runway(1000, [0, 0, 0, 0, 0, 0])).toBeNull();
    expect(runway(null, [10])).toBeNull();
    expect(runway(600, [100, 200, 300])).toBe(3);
    expect(runway(-600, [100])).toBe(0);
  });

  it("draws no bucket bar for nothing outstanding", () => {
    expect(bucketWidths([0, 0, 0, 0, 0])).toBeNull();
    expect(bucketWidths([50, 25, 25, 0, 0])).toEqual([50, 25, 25, 0, 0]);
  });

  it("counts six months back across a year", () => {
    expect(lastSixMonths("2026-03")).toEqual(["2025-10", "2025-11", "2025-12", "2026-01", "2026-02", "2026-03"]);
  });

  it("lays a month out from the Sunday before its first day", () => {
    const cells = calendarCells(2026, 0); // January 2026 begins on a Thursday
    expect(cells).toHaveLength(42);
    expect(cells[0].date.getDate()).toBe(28);
    expect(cells[0].inMonth).toBe(false);
    expect(cells[4].date.getDate()).toBe(1);
    expect(cells[4].inMonth).toBe(true);
  });

  it.each([
    ["INVOICE_REJECTED", "reject"],
    ["INVOICE_VALIDATED", "send"],
    ["SYNC_DONE", "sync"],
    ["RECEIVED_INVOICE", "document"],
    ["CERT_EXPIRY", "mail"],
  ])("%s shows the %s icon", (type, icon) => {
    expect(noticeIcon(type)).toBe(icon);
  });

  it("knows a command the back end lacks", () => {
    expect(isMissingCommand("Command bilant not found")).toBe(true);
    expect(isMissingCommand({ kind: "Validation", message: "x" })).toBe(false);
  });
});

describe("money at hand", () => {
  const row = (accountCode: string, closingDebit: string, closingCredit: string) => ({
    accountCode,
    periodDebit: "0",
    periodCredit: "0",
    closingDebit,
    closingCredit,
  });
  it("takes an overdrawn bank account off the cash, leaves investments and other classes out", () => {
    const rows = [
      row("5311", "1200.50", "0"),
      row("5121", "0", "300.25"),
      row("5124", "100", "0"),
      row("5081", "5000", "0"),
      row("4111", "999", "0"),
    ];
    expect(availableCash(rows)).toBe("1000.25");
    expect(availableCash([row("5121", "0", "300")])).toBe("-300");
  });
});

describe("the head's date", () => {
  // Every weekday and every month, against the browser's own Romanian long date.
  const days = [
    ...Array.from({ length: 7 }, (_, i) => new Date(2026, 11, 13 + i)),
    ...Array.from({ length: 12 }, (_, m) => new Date(2027, m, 1)),
  ];
  const romanian = new Intl.DateTimeFormat("ro-RO", {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  });
  it.each(days)("reads %s as the Romanian format does", (day) => {
    const text = romanian.format(day);
    expect(longDate(day, "ro")).toBe(text.charAt(0).toUpperCase() + text.slice(1));
  });
  it("upper-cases the English weekday too", () =>
    expect(longDate(new Date(2026, 11, 18), "en")).toMatch(/^Friday,? 18 December 2026$/));
});

describe("count-up frames", () => {
  // Each frame's text is the exact one but where a value falls on half a ban.
  it.each([0, -0, 0.004, -0.004, 0.1 + 0.2, 7.5, -1234.5, 999.99, 1234567.891, -98765432.1, 4.2e13, 9.1e13, 1e16])(
    "writes %s as the exact amount does",
    (x) => expect(countingText(x)).toBe(formatDec(fromNumber(x))),
  );
});
