import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { debounce } from "./journalSearch";

describe("debounce", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("settles only the last of the values typed within the pause, once", () => {
    const settled: string[] = [];
    const d = debounce(300, (v: string) => settled.push(v));
    for (const v of ["f", "fa", "fac", "fact"]) {
      d.push(v);
      vi.advanceTimersByTime(299);
    }
    expect(settled).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(settled).toEqual(["fact"]);
    vi.advanceTimersByTime(1000);
    expect(settled).toEqual(["fact"]);
    // A later value after a pause is settled in its turn; one cancelled never is.
    d.push("factura");
    vi.advanceTimersByTime(300);
    d.push("x");
    d.cancel();
    vi.advanceTimersByTime(1000);
    expect(settled).toEqual(["fact", "factura"]);
  });
});
