import { describe, expect, it } from "vitest";
import { NAV, companyToActivate, filterPalette, initials, isActive } from "./nav";
import { targetOf } from "./targets";

const entry = (key: string) => NAV.flatMap((g) => g.entries).find((e) => e.key === key)!;

describe("sidebar and palette rules", () => {
  it.each([
    ["facturi-emise", "/invoices/42/edit", true],
    ["facturi-emise", "/invoicesx", false],
    ["companii", "/companies/new", true],
    ["privire", "/", true],
    ["privire", "/contacts", false],
    ["clienti", "/contacts/5", false],
  ])("%s active at %s: %s", (key, path, active) => expect(isActive(entry(key as string), path as string)).toBe(active));

  it.each([
    ["Exemplu Soft S.R.L.", "ES"],
    ["ȘTEFAN & ȚARA 2000", "ȘȚ"],
    ["123", "AC"],
  ])("initials of %s", (name, out) => expect(initials(name)).toBe(out));

  const items = [
    { label: "Privire generală", section: "Navigare" },
    { label: "Factură nouă", section: "Acțiuni" },
    { label: "Companie nouă", section: "Acțiuni" },
    { label: "Factură FCT-0001", section: "Recente" },
  ];
  it("filters by label or section, sections in order of their first item", () => {
    expect(filterPalette(items, "tva")).toEqual([]);
    expect(filterPalette(items, "acț").map((i) => i.label)).toEqual(["Factură nouă", "Companie nouă"]);
    expect(filterPalette(items, "factură").map((i) => i.section)).toEqual(["Acțiuni", "Recente"]);
  });

  it.each([
    [JSON.stringify({ entityType: "invoice", entityId: "i9" }), "/invoices/i9"],
    [JSON.stringify({ entityType: "received", entityId: "r2" }), "/received/r2"],
    [JSON.stringify({ entityType: "contact", entityId: "c1" }), "/notifications"],
    ["spv_msg_123", "/received"],
    ["not json", "/notifications"],
    [null, "/notifications"],
  ])("a notification with data %s opens %s", (data, path) => expect(targetOf(data)).toBe(path));
});

describe("the company made active", () => {
  it.each([
    ["the only company, nothing kept", ["a"], null, null, true, "a"],
    ["several companies, nothing kept", ["a", "b"], null, null, true, undefined],
    ["the user's last company at sign-in", ["a", "b"], "a", "b", true, "b"],
    ["the browser's choice after sign-in", ["a", "b"], "a", "b", false, undefined],
    ["the last company when nothing is kept", ["a", "b"], null, "b", true, "b"],
    ["none chosen on purpose after sign-in", ["a"], null, "a", false, undefined],
    ["a last company that is gone", ["a", "b"], null, "x", true, undefined],
    ["a kept company that is gone", ["a", "b"], "x", null, false, "a"],
    ["no companies", [], null, "b", true, undefined],
  ])("%s", (_what, ids, active, last, signedIn, expected) => {
    expect(
      companyToActivate(ids as string[], active as string | null, last as string | null, signedIn as boolean),
    ).toBe(expected);
  });
});
