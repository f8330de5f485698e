import { describe, expect, it } from "vitest";
import { createCloseGate } from "./closeGate";

describe("a dialog's close while it saves", () => {
  it.each<[string, (g: ReturnType<typeof createCloseGate>) => void, number]>([
    ["closes at once when idle", (g) => g.request(false), 1],
    ["waits for the save", (g) => g.request(true), 0],
    ["closes once the save succeeds", (g) => (g.request(true), g.request(true), g.settled(false)), 1],
    ["stays open when the save fails", (g) => (g.request(true), g.settled(true)), 0],
    ["closes on a later ask after a failed save", (g) => (g.request(true), g.settled(true), g.request(false)), 1],
    ["a save with no close asked closes nothing", (g) => g.settled(false), 0],
    ["a failed save does not keep an old ask", (g) => (g.request(true), g.settled(true), g.settled(false)), 0],
  ])("%s", (_name, steps, closes) => {
    let n = 0;
    steps(createCloseGate(() => n++));
    expect(n).toBe(closes);
  });
});
