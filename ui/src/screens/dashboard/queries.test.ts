import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { prefetchLayout } from "../layout/queries";
import { prefetchDashboard, QUICK_READS, regimeLacksRate } from "./queries";

describe("the overview's reads at the start", () => {
  const sent: { cmd: string; args: unknown; group?: string }[] = [];
  let answerRate: (rate: unknown) => void = () => {};
  beforeEach(() => {
    sent.length = 0;
    (globalThis as any).window = {
      __TOVANEL_IPC__: {
        invoke: (cmd: string, args: unknown, options?: { together?: string }) => {
          sent.push({ cmd, args, group: options?.together });
          // The BNR and the release server may take the network's time, or never answer.
          if (cmd === "fetch_bnr_rate") return new Promise((resolve) => (answerRate = resolve));
          if (cmd === "check_form_versions") return new Promise(() => {});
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

  it("sends every read at once, the network's alone, so nothing waits on the network; in once all are", async () => {
    const qc = new QueryClient();
    const overview = prefetchDashboard(qc, "c1", new Date(2026, 11, 20));
    prefetchLayout(qc, "c1", QUICK_READS);
    await settle();
    const group = (cmd: string) => sent.filter((s) => s.cmd === cmd).map((s) => s.group);
    // Alone: outside any group, or in a group of its own.
    const alone = (g: string | undefined) => g === undefined || sent.filter((s) => s.group === g).length === 1;
    // The heavy reads first, in one request with the ceilings.
    expect(sent.slice(0, 4).map((s) => s.cmd)).toEqual([
      "aging_report",
      "compute_d300",
      "aging_report",
      "tax_regime_status",
    ]);
    expect(new Set(sent.slice(0, 4).map((s) => s.group)).size).toBe(1);
    expect(alone(sent[0].group)).toBe(false);
    expect(group("fetch_bnr_rate").map(alone)).toEqual([true]);
    expect(group("check_form_versions").map(alone)).toEqual([true]);
    expect(group("unread_notification_count")).toEqual([QUICK_READS]);
    // The latest invoices, naming their partners, and the latest rejected one with the quick reads.
    expect(group("list_invoices")).toEqual([QUICK_READS, QUICK_READS]);
    expect(sent.find((s) => s.cmd === "list_invoices")?.args).toMatchObject({ filter: { page: { names: true } } });
    const count = sent.length;

    let settled = false;
    void overview.then(() => (settled = true));
    await settle();
    // The overview is in only once the slowest read has answered.
    expect(settled).toBe(false);
    answerRate({ rate: "4.9741" });
    await settle();
    expect(settled).toBe(true);
    // No read was waiting for another's answer.
    expect(sent).toHaveLength(count);
    expect(group("list_contacts")).toEqual([]);
    expect(group("tax_regime_status")).toHaveLength(1);
    qc.clear();
  });

  it("reads the ceilings again only when the rate just read was not kept when they were read", () => {
    const kept = { eurRate: "4.9741" } as never;
    const none = { eurRate: null } as never;
    expect(regimeLacksRate(4.9741, none)).toBe(true);
    expect(regimeLacksRate(4.9741, kept)).toBe(false);
    expect(regimeLacksRate(null, none)).toBe(false);
    expect(regimeLacksRate(4.9741, undefined)).toBe(false);
  });
});
