import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { prefetchDashboard, QUICK_READS } from "./queries";

describe("the overview's reads at the start", () => {
  const sent: { cmd: string; args: unknown; group?: string }[] = [];
  let answerRate: (rate: unknown) => void = () => {};
  beforeEach(() => {
    sent.length = 0;
    (globalThis as any).window = {
      __TOVANEL_IPC__: {
        invoke: (cmd: string, args: unknown, options?: { together?: string }) => {
          sent.push({ cmd, args, group: options?.together });
          // The BNR may take the network's time, or never answer.
          if (cmd === "fetch_bnr_rate") return new Promise((resolve) => (answerRate = resolve));
          if (cmd === "list_invoices") return Promise.resolve({ items: [{ id: "i1", contactId: "p1" }] });
          return Promise.resolve(null);
        },
        listen: () => () => {},
      },
    };
  });
  afterEach(() => {
    delete (globalThis as any).window;
  });

  const settle = () => new Promise((r) => setTimeout(r, 0));

  it("sends the EUR rate alone, so the latest invoices and their partners do not wait on the BNR", async () => {
    const qc = new QueryClient();
    prefetchDashboard(qc, "c1", new Date(2026, 11, 20));
    await settle();
    const group = (cmd: string) => sent.filter((s) => s.cmd === cmd).map((s) => s.group);
    // Alone: outside any group, or in a group of its own.
    const alone = (g: string | undefined) => g === undefined || sent.filter((s) => s.group === g).length === 1;
    // The heavy reads first, in one request.
    expect(sent.slice(0, 3).map((s) => s.cmd)).toEqual(["aging_report", "compute_d300", "aging_report"]);
    expect(new Set(sent.slice(0, 3).map((s) => s.group)).size).toBe(1);
    expect(alone(sent[0].group)).toBe(false);
    expect(group("fetch_bnr_rate").map(alone)).toEqual([true]);
    // The latest invoices alone, the latest rejected one with the quick reads.
    expect(group("list_invoices").map((g) => (g === QUICK_READS ? g : alone(g)))).toEqual([true, QUICK_READS]);
    expect(group("list_contacts")).toHaveLength(1);
    expect(group("tax_regime_status")).toEqual([]);

    answerRate({ rate: "4.9741" });
    await settle();
    // The ceilings follow the rate.
    expect(group("tax_regime_status").map(alone)).toEqual([true]);
    qc.clear();
  });
});
