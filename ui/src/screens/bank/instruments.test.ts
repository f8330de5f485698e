import { describe, expect, it } from "vitest";
import { draftErrors, matchesSearch, rowActions, type PaymentInstrument } from "./instruments";

const base: PaymentInstrument = {
  id: "1",
  kind: "BO",
  direction: "received",
  partnerCui: "RO123",
  number: "BO-7",
  amount: "1500.00",
  currency: "RON",
  issueDate: "2026-01-01",
  scadenta: "2026-03-01",
  status: "registered",
  notes: null,
};

describe("row actions", () => {
  it.each([
    [{ status: "registered" }, ["deposit", "discount", "edit"]],
    [{ status: "deposited" }, ["collect", "dishonor", "discount"]],
    [{ kind: "CEC", direction: "issued" }, ["pay", "edit"]],
    [{ kind: "CEC", status: "deposited" }, ["collect", "dishonor"]],
    [{ status: "collected" }, []],
  ])("%o offers %o", (over, actions) => {
    expect(rowActions({ ...base, ...over })).toEqual(actions);
  });
});

describe("search", () => {
  it.each([
    ["bilet", true],
    ["500", true],
    ["bo-7", true],
    ["ro12", true],
    ["cec", false],
  ])("%s found: %s", (q, found) => {
    expect(matchesSearch(base, q, "Bilet la ordin")).toBe(found);
  });
});

describe("draft validation", () => {
  it.each([
    [{ kind: "BO", amount: "10", issueDate: "2026-01-01", scadenta: "2026-02-01" }, {}],
    [
      { kind: "BO", amount: "0", issueDate: "", scadenta: "" },
      { amount: "errAmount", issueDate: "errIssueDate", scadenta: "errBoMaturity" },
    ],
    [{ kind: "CEC", amount: "5", issueDate: "2026-01-01", scadenta: "2026-02-01" }, { scadenta: "errCecMaturity" }],
  ])("%o", (draft, errors) => {
    expect(draftErrors(draft)).toEqual(errors);
  });
});
