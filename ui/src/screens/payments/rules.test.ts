import { describe, expect, it } from "vitest";
import { formatDec, toText } from "../../lib/decimal";
import {
  exceedsRemaining,
  exchangeDifference,
  isOverdue,
  leftAfter,
  proposedAmount,
  rateArg,
  rateText,
  remainingOf,
  ronEquivalent,
  settles,
  trackingChip,
} from "./rules";

describe("remaining balance and proposed amount", () => {
  it.each([
    ["1190.00", "0", "1190.00", "1190.00"],
    ["1190.00", "190.00", "1000.00", "1000.00"],
    ["100.00", "150.00", "0", ""],
    ["100.004", "0", "100.004", "100.00"],
    ["100.005", "0", "100.005", "100.01"],
    ["1190", undefined, "1190", "1190.00"],
  ])("total %s paid %s", (total, paid, left, proposed) => {
    const r = remainingOf(total, paid);
    expect(toText(r)).toBe(left);
    expect(proposedAmount(r)).toBe(proposed);
  });
});

describe("overdue and the tracking chip", () => {
  const today = "2026-03-15";
  it("is overdue only with an earlier due date and an unpaid status", () => {
    expect(isOverdue("2026-03-14", "PARTIAL", today)).toBe(true);
    expect(isOverdue("2026-03-15", "UNPAID", today)).toBe(false);
    expect(isOverdue("2026-03-01", "PAID", today)).toBe(false);
    expect(isOverdue("", "UNPAID", today)).toBe(false);
    expect(isOverdue(null, undefined, today)).toBe(false);
  });
  it("shows overdue before the payment status", () => {
    expect(trackingChip("PARTIAL", true)).toEqual({ key: "overdue", tone: "danger" });
    expect(trackingChip("PARTIAL", false).key).toBe("PARTIAL");
    expect(trackingChip(undefined, false).key).toBe("UNPAID");
  });
});

describe("settling hint", () => {
  it("allows half a cent on the tracking screen, none on the invoice", () => {
    const left = remainingOf("100.004", "0");
    expect(settles("100.00", left)).toBe(true);
    expect(settles("99.99", left)).toBe(false);
    expect(settles("100.00", left, false)).toBe(false);
    expect(settles("abc", left)).toBe(null);
    expect(formatDec(leftAfter("40", left))).toBe("60,00");
    expect(formatDec(leftAfter("500", left))).toBe("0,00");
  });

  it("asks before a payment above what remains, not at it", () => {
    const left = remainingOf("1000.50", "0");
    expect(exceedsRemaining("1000.50", left)).toBe(false);
    expect(exceedsRemaining("1000.51", left)).toBe(true);
    expect(exceedsRemaining("abc", left)).toBe(false);
  });
});

describe("foreign-currency payments", () => {
  it("computes the exchange difference exactly", () => {
    const gain = exchangeDifference("100", "4.9750", 4.97);
    expect(gain && formatDec(gain)).toBe("0,50");
    const loss = exchangeDifference("250.50", "4.9650", 4.97);
    expect(loss && formatDec(loss)).toBe("-1,25");
    expect(exchangeDifference("100", "", 4.97)).toBe(null);
    expect(exchangeDifference("100", "4.97", null)).toBe(null);
    expect(exchangeDifference("0", "4.97", 4.9)).toBe(null);
  });
  it("shows rates with four decimals and the RON equivalent", () => {
    expect(rateText(4.97)).toBe("4,9700");
    const eq = ronEquivalent("100", "4.9750");
    expect(eq && formatDec(eq)).toBe("497,50");
    expect(ronEquivalent("", "4.9")).toBe(null);
    expect(rateArg("4,975")).toBe(4.975);
    expect(rateArg("0")).toBe(undefined);
  });
});
