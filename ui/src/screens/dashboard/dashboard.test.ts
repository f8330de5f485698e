import { describe, expect, it } from "vitest";
import {
  bucketWidths,
  calendarCells,
  isMissingCommand,
  lastSixMonths,
  noticeIcon,
  runway,
  turnoverChange,
  vatPosition,
  availableCash,
} from "./dashboard";

const row = (accountCode: string, periodDebit: string, periodCredit: string) => ({
  accountCode,
  periodDebit,
  periodCredit,
});

describe("overview figures", () => {
  it.each([
    ["recoverable", [row("4427", "0", "1900"), row("4426", "2100", "0")], -200, "recoverable"],
    ["payable", [row("4427", "100", "1900"), row("4426", "500", "0"), row("707", "0", "9")], 1300, "payable"],
    ["nothing", [row("4111", "5", "0")], 0, "zero"],
  ])("VAT position %s", (_what, rows, net, kind) => {
    const p = vatPosition(rows);
    expect(p.net).toBeCloseTo(net as number, 6);
    expect(p.kind).toBe(kind);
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
