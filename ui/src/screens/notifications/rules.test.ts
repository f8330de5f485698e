import { describe, expect, it } from "vitest";
import { ageOf, daysUntilOldestExpires, lastSyncOf, presentationOf, targetOfNotice, type Notification } from "./rules";

const at = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);
const secs = (d: Date) => Math.floor(d.getTime() / 1000);

describe("notification presentation", () => {
  it.each([
    ["spv_sync_stale", "reminder", "spv"],
    ["SPV_MESSAGE", "notice", "anaf"],
    ["cert_expired", "reminder", "spv"],
    ["auto_submit_failed", "error", "anaf"],
    ["validated", "receipt", "anaf"],
    ["upload_reconciled", "notice", "anaf"],
    ["received", "notice", "spv"],
  ])("%s reads as %s from %s", (type, label, sender) => {
    expect(presentationOf(type)).toMatchObject({ label, sender });
  });
});

describe("age of a notice", () => {
  const now = at(2026, 3, 10, 0, 5);
  it.each([
    [at(2026, 3, 10, 0, 4, 30), { kind: "minutes", count: 1 }],
    [at(2026, 3, 9, 23, 6), { kind: "yesterday", time: "23:06" }],
    [at(2026, 3, 8, 12, 0), { kind: "date", text: "08 mar 2026" }],
  ])("%s", (created, age) => {
    expect(ageOf(secs(created), now)).toEqual(age);
  });
  it("counts whole hours later the same day", () => {
    expect(ageOf(secs(at(2026, 3, 10, 9, 0)), at(2026, 3, 10, 12, 59))).toEqual({ kind: "hours", count: 3 });
  });
});

describe("last synchronisation", () => {
  const now = at(2026, 3, 10, 15, 0);
  it.each([
    ["", null],
    ["abc", null],
    ["0", null],
    ["-5", null],
    [String(secs(at(2026, 3, 10, 8, 7))), { kind: "today", time: "08:07" }],
    [String(secs(at(2026, 3, 9, 22, 0))), { kind: "yesterday", time: "22:00" }],
    [String(secs(at(2026, 1, 2, 9, 0))), { kind: "date", text: "02 ian 2026" }],
  ])("%s", (value, when) => {
    expect(lastSyncOf(value, now)).toEqual(when);
  });
});

describe("where a notice leads", () => {
  it.each([
    ['{"entityType":"invoice","entityId":"i1"}', "/invoices/i1"],
    ['{"entityType":"received","entityId":"r1"}', "/received/r1"],
    ['{"entityType":"contract","entityId":"k1"}', null],
    ["spv_msg_123", "/received"],
    ["c-1", null],
    [null, null],
  ])("%s", (data, target) => {
    expect(targetOfNotice(data)).toBe(target);
  });
});

it("the oldest notice's days left, rounded up, and none once past 60 days", () => {
  const now = at(2026, 3, 10, 12, 0);
  const row = (created: Date): Notification => ({
    id: "n",
    notificationType: "general",
    title: "",
    body: "",
    isRead: false,
    createdAt: secs(created),
  });
  expect(daysUntilOldestExpires([], now)).toBeNull();
  expect(daysUntilOldestExpires([row(at(2026, 3, 10, 11, 0)), row(at(2026, 2, 1, 12, 0))], now)).toBe(23);
  expect(daysUntilOldestExpires([row(at(2026, 1, 8, 12, 0))], now)).toBeNull();
});
