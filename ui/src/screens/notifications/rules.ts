// How the notifications screen presents a notice: by its type, its age and its page.
import { MONTH_ABBR } from "../../lib/format";

export interface Notification {
  id: string;
  notificationType: string;
  title: string;
  body: string;
  data?: string | null;
  isRead: boolean;
  createdAt: number;
}

export type Tone = "danger" | "ok" | "warn" | "muted";
export type LabelKey = "error" | "receipt" | "reminder" | "system" | "notice";
export type Icon = "warning" | "check" | "clock" | "sync" | "send";

export interface Presentation {
  sender: "anaf" | "spv";
  avatar: "AN" | "SP";
  tone: Tone;
  label: LabelKey;
  icon: Icon;
}

/** Tested on the upper-cased type in this order, the first match winning. */
export function presentationOf(type: string): Presentation {
  const u = type.toUpperCase();
  if (/REJECT|FAIL|ERROR/.test(u))
    return { sender: "anaf", avatar: "AN", tone: "danger", label: "error", icon: "warning" };
  if (/VALID|ACCEPT|RECIPIS/.test(u))
    return { sender: "anaf", avatar: "AN", tone: "ok", label: "receipt", icon: "check" };
  if (/STALE|WARN|EXPIR/.test(u))
    return { sender: "spv", avatar: "SP", tone: "warn", label: "reminder", icon: "clock" };
  if (/SYNC/.test(u)) return { sender: "spv", avatar: "SP", tone: "muted", label: "system", icon: "sync" };
  if (/IMPORT|RECEIV/.test(u)) return { sender: "spv", avatar: "SP", tone: "muted", label: "notice", icon: "send" };
  return { sender: "anaf", avatar: "AN", tone: "muted", label: "notice", icon: "send" };
}

export const PAGE_SIZE = 20;
/** How long the authority keeps its messages. */
export const KEEP_DAYS = 60;

const two = (n: number) => String(n).padStart(2, "0");

function dayStart(d: Date): number {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** "14:05" */
export function clock(d: Date): string {
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** "07 mar 2026" */
export function dayMonthYear(d: Date): string {
  return `${two(d.getDate())} ${MONTH_ABBR[d.getMonth()]} ${d.getFullYear()}`;
}

export type Age =
  | { kind: "minutes"; count: number }
  | { kind: "hours"; count: number }
  | { kind: "yesterday"; time: string }
  | { kind: "date"; text: string };

/** The age of a notice created at `seconds` (Unix), seen at `now`. */
export function ageOf(seconds: number, now: Date): Age {
  const at = new Date(seconds * 1000);
  const elapsed = Math.floor((now.getTime() - at.getTime()) / 1000);
  const today = dayStart(now);
  const day = dayStart(at);
  if (day === today) {
    if (elapsed < 3600) return { kind: "minutes", count: Math.max(1, Math.floor(elapsed / 60)) };
    return { kind: "hours", count: Math.floor(elapsed / 3600) };
  }
  const yesterday = dayStart(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  if (day === yesterday) return { kind: "yesterday", time: clock(at) };
  return { kind: "date", text: dayMonthYear(at) };
}

export type SyncWhen = { kind: "today" | "yesterday"; time: string } | { kind: "date"; text: string };

/** The last synchronisation; none for a value that is not a whole number above 0. */
export function lastSyncOf(value: string | null | undefined, now: Date): SyncWhen | null {
  const text = (value ?? "").trim();
  if (!/^\d+$/.test(text)) return null;
  const seconds = Number(text);
  if (!(seconds > 0)) return null;
  const at = new Date(seconds * 1000);
  const day = dayStart(at);
  if (day === dayStart(now)) return { kind: "today", time: clock(at) };
  if (day === dayStart(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1)))
    return { kind: "yesterday", time: clock(at) };
  return { kind: "date", text: dayMonthYear(at) };
}

/** The text must occur in the title, the body or the type (all lower case). */
export function matches(n: Notification, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  return [n.title, n.body, n.notificationType].some((s) => s.toLowerCase().includes(q));
}

/** Whole days until the oldest notice leaves the authority, rounded up; none once past. */
export function daysUntilOldestExpires(rows: Notification[], now: Date): number | null {
  if (rows.length === 0) return null;
  const oldest = Math.min(...rows.map((r) => r.createdAt));
  const left = oldest + KEEP_DAYS * 86400 - now.getTime() / 1000;
  if (left <= 0) return null;
  return Math.ceil(left / 86400);
}

/** Where a notice leads when clicked, or none. */
export function targetOfNotice(data: string | null | undefined): string | null {
  if (!data) return null;
  try {
    const parsed = JSON.parse(data);
    if (parsed && typeof parsed.entityType === "string" && typeof parsed.entityId === "string") {
      if (parsed.entityType === "invoice") return `/invoices/${parsed.entityId}`;
      if (parsed.entityType === "received") return `/received/${parsed.entityId}`;
      return null;
    }
  } catch {
    // Not JSON: maybe a message reference.
  }
  if (data.startsWith("spv_msg_")) return "/received";
  return null;
}
