import { afterEach, describe, expect, it, vi } from "vitest";
import { coalesced } from "./queryClient";

describe("answers told together", () => {
  afterEach(() => vi.useRealTimers());
  it("runs the callbacks of one run in one later task, in order, past one that throws", () => {
    vi.useFakeTimers();
    const schedule = coalesced();
    const ran: string[] = [];
    schedule(() => ran.push("a"));
    schedule(() => {
      throw new Error("b");
    });
    schedule(() => ran.push("c"));
    expect(ran).toEqual([]);
    expect(vi.getTimerCount()).toBe(1);
    // The one that threw is reported in a task of its own.
    expect(() => vi.runOnlyPendingTimers()).not.toThrow();
    expect(ran).toEqual(["a", "c"]);
    expect(() => vi.runOnlyPendingTimers()).toThrow("b");
    schedule(() => ran.push("d"));
    vi.runOnlyPendingTimers();
    expect(ran).toEqual(["a", "c", "d"]);
  });
});
