import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ChangeAwareQueryClient, coalesced, readAfterChange, readShownAgain } from "./queryClient";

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

describe("reading again after a change", () => {
  it("takes the status read after the change, not a first read answered before it", async () => {
    const qc = new QueryClient();
    const answers: ((value: boolean) => void)[] = [];
    const observer = new QueryObserver<boolean>(qc, {
      queryKey: ["anaf", "auth", "c1"],
      queryFn: () => new Promise<boolean>((resolve) => answers.push(resolve)),
    });
    const shown: (boolean | undefined)[] = [];
    const off = observer.subscribe((r) => shown.push(r.data));
    await new Promise((r) => setTimeout(r, 0));
    expect(answers).toHaveLength(1);
    // The change is made while the first read is on its way; that read saw the state before it.
    const reading = readAfterChange(qc, ["anaf"]);
    await new Promise((r) => setTimeout(r, 0));
    answers[0](false);
    expect(answers).toHaveLength(2);
    answers[1](true);
    await reading;
    expect(observer.getCurrentResult().data).toBe(true);
    expect(shown).not.toContain(false);
    off();
  });

  it("reads what the screen shows again, a first read on its way included, and nothing else", async () => {
    const qc = new QueryClient();
    const answers: ((value: string[]) => void)[] = [];
    const observer = new QueryObserver<string[]>(qc, {
      queryKey: ["invoices", "c1", "dashboard"],
      queryFn: () => new Promise<string[]>((resolve) => answers.push(resolve)),
    });
    const off = observer.subscribe(() => {});
    let hidden = 0;
    await qc.prefetchQuery({ queryKey: ["contacts"], queryFn: () => ++hidden });
    await new Promise((r) => setTimeout(r, 0));
    expect(answers).toHaveLength(1);
    // The first read was sent before the invoice was issued.
    const reading = readShownAgain(qc);
    await new Promise((r) => setTimeout(r, 0));
    answers[0]([]);
    expect(answers).toHaveLength(2);
    answers[1](["i1"]);
    await reading;
    expect(observer.getCurrentResult().data).toEqual(["i1"]);
    expect(hidden).toBe(1);
    off();
  });

  it("invalidates a first read on its way by reading once more after it, shown or not", async () => {
    const qc = new ChangeAwareQueryClient();
    const answers = new Map<string, ((value: string) => void)[]>();
    const read = (name: string) => () =>
      new Promise<string>((resolve) => answers.set(name, [...(answers.get(name) ?? []), resolve]));
    const observer = new QueryObserver<string>(qc, { queryKey: ["spor", "list"], queryFn: read("shown") });
    const off = observer.subscribe(() => {});
    // A start's read of a screen not drawn yet, and whoever awaits it.
    const awaited = qc.fetchQuery({ queryKey: ["spor", "month"], queryFn: read("hidden") });
    await new Promise((r) => setTimeout(r, 0));
    let settled = false;
    const invalidated = qc.invalidateQueries({ queryKey: ["spor"] }).then(() => (settled = true));
    await new Promise((r) => setTimeout(r, 0));
    expect(answers.get("shown")).toHaveLength(1);
    // Both first reads were answered before the change.
    answers.get("shown")![0]("before");
    answers.get("hidden")![0]("before");
    await expect(awaited).resolves.toBe("before");
    await new Promise((r) => setTimeout(r, 0));
    expect(answers.get("shown")).toHaveLength(2);
    expect(settled).toBe(false);
    answers.get("shown")![1]("after");
    await invalidated;
    expect(observer.getCurrentResult().data).toBe("after");
    // Not shown: not read now, but stale for the screen that shows it next.
    expect(answers.get("hidden")).toHaveLength(1);
    expect(
      qc
        .getQueryCache()
        .find({ queryKey: ["spor", "month"] })
        ?.isStale(),
    ).toBe(true);
    off();
  });
});
