import { describe, expect, it } from "vitest";
import i18next from "i18next";
import ro from "../../../locales/ro/accounts.json";
import {
  accountErrors,
  accountInput,
  canClearClass,
  classLabel,
  filterAccounts,
  sortAccounts,
  withGroups,
  type Account,
} from "./accountRules";

const texts = i18next.createInstance();
void texts.init({
  lng: "ro",
  resources: { ro: { translation: { accounts: ro } } },
  initImmediate: false,
  showSupportNotice: false,
} as Parameters<typeof texts.init>[0]);
const t = texts.t.bind(texts);

let seq = 0;
const acc = (code: string, cls: number | null, extra: Partial<Account> = {}): Account => ({
  id: `a${++seq}`,
  companyId: "c",
  accountCode: code,
  accountName: `Cont ${code}`,
  accountClass: cls,
  parentCode: null,
  active: true,
  ...extra,
});
const codes = (rows: Account[]) => rows.map((a) => a.accountCode);

describe("account order", () => {
  it("orders codes of a class as accountants read them, parents before analytics", () => {
    const rows = ["402", "4011", "401.10", "401", "401.2", "411", "401.01"].map((c) => acc(c, 4));
    expect(codes(sortAccounts(rows))).toEqual(["401", "401.01", "401.2", "401.10", "4011", "402", "411"]);
  });

  it("orders by class first, with no class after class 9", () => {
    const rows = [acc("4282", null), acc("901", 9), acc("101", 1), acc("121", 1), acc("12", 12), acc("5121", 5)];
    expect(codes(sortAccounts(rows))).toEqual(["101", "121", "5121", "901", "12", "4282"]);
  });

  it("puts a group row before each change of class within a page", () => {
    const page = sortAccounts([acc("401", 4), acc("411", 4), acc("5121", 5), acc("4282", null)]);
    expect(withGroups(page).map((r) => ("group" in r ? `[${r.group}]` : r.account.accountCode))).toEqual([
      "[4]",
      "401",
      "411",
      "[5]",
      "5121",
      "[null]",
      "4282",
    ]);
  });

  it.each([
    [1, "1 · Conturi de capitaluri"],
    [9, "9 · Conturi interne (gestiune)"],
    [12, "Clasa 12"],
    [0, "Clasa 0"],
    [null, "Fără clasă"],
  ])("class %s is labelled %s", (cls, want) => {
    expect(classLabel(cls, t)).toBe(want);
  });
});

describe("account filter", () => {
  const rows = [
    acc("401", 4, { accountName: "Furnizori" }),
    acc("5311", 5, { accountName: "Casa în lei", active: false }),
  ];
  it.each([
    ["all", "", ["401", "5311"]],
    ["active", "", ["401"]],
    ["all", "FURN", ["401"]],
    ["all", "  53 ", ["5311"]],
    ["all", "casa ÎN", ["5311"]],
    ["active", "casa", []],
  ] as const)("tab %s, search %j", (tab, search, want) => {
    expect(codes(filterAccounts(rows, tab, search))).toEqual(want);
  });
});

describe("account input", () => {
  it("trims, reads the class as a number and leaves out an empty parent", () => {
    expect(accountInput({ code: " 4111 ", name: " Clienți ", cls: "4", parent: " 411 ", active: true })).toEqual({
      accountCode: "4111",
      accountName: "Clienți",
      accountClass: 4,
      parentCode: "411",
      active: true,
    });
    const bare = accountInput({ code: "4282", name: "Alte creanțe", cls: "", parent: "   ", active: false });
    expect(bare).toEqual({ accountCode: "4282", accountName: "Alte creanțe", active: false });
    expect("accountClass" in bare || "parentCode" in bare).toBe(false);
  });

  it("clears a stored parent on an edit, which leaving the key out would keep", () => {
    const stored: Account = {
      id: "a",
      companyId: "c",
      accountCode: "4111",
      accountName: "Clienți",
      accountClass: 4,
      parentCode: "411",
      active: true,
    };
    const v = { code: "4111", name: "Clienți", cls: "4", parent: " ", active: true };
    expect(accountInput(v, stored).parentCode).toBe("");
    expect("parentCode" in accountInput(v, { ...stored, parentCode: null })).toBe(false);
    expect(canClearClass(stored)).toBe(false);
    expect(canClearClass({ ...stored, accountClass: null })).toBe(true);
    expect(canClearClass(null)).toBe(true);
  });

  it("requires code and name, blanks counting as empty", () => {
    expect(accountErrors({ code: "  ", name: "", cls: "", parent: "", active: true })).toEqual({
      code: "accounts.form.errCode",
      name: "accounts.form.errName",
    });
    expect(accountErrors({ code: "401", name: " x ", cls: "", parent: "", active: true })).toEqual({});
  });
});

describe("plural texts", () => {
  it.each([
    [1, "1 cont"],
    [5, "5 conturi"],
    [105, "105 conturi"],
    [120, "120 de conturi"],
  ])("the subtitle for %i reads %j", (count, want) => {
    expect(t("accounts.sub", { count, n: String(count) })).toContain(` · ${want} · `);
  });

  it.each([
    [1, "1 cont standard încărcat."],
    [2, "2 conturi standard încărcate."],
    [19, "19 conturi standard încărcate."],
    [20, "20 de conturi standard încărcate."],
    [105, "105 conturi standard încărcate."],
    [120, "120 de conturi standard încărcate."],
  ])("the standard chart toast for %i reads %j", (count, want) => {
    expect(t("accounts.seeded", { count })).toBe(want);
  });
});
