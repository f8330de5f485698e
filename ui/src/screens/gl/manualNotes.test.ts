import { describe, expect, it } from "vitest";
import { editorProblem, editorTotals, filterJournal, readAmount } from "./manualNotes";

const row = (document: string, explanation: string, debitAccount: string, creditAccount: string) => ({
  document,
  explanation,
  debitAccount,
  creditAccount,
});

describe("journal search", () => {
  const rows = [row("F-0001", "Factură Client SRL", "4111", "707"), row("NC", "Sold inițial", "5121", "1012")];
  it.each([
    ["", 2],
    ["client", 1],
    ["SOLD", 1],
    ["512", 1],
    ["nimic", 0],
  ])("%j matches %i rows", (search, n) => {
    expect(filterJournal(rows, search)).toHaveLength(n);
  });
});

describe("note editor", () => {
  const l = (accountCode: string, debit: string, credit: string) => ({ accountCode, debit, credit });
  it.each([
    ["12,50", 12.5],
    [" 7 ", 7],
    ["-5", 0],
    ["abc", 0],
    ["", 0],
  ])("reads %j as %d", (text, n) => {
    expect(readAmount(text)).toBe(n);
  });

  it.each([
    ["balanced", "2025-03-01", [l("4111", "100", ""), l("5121", "", "100")], null],
    ["within half a ban", "2025-03-01", [l("4111", "100", ""), l("5121", "", "99.995")], null],
    ["no date", "", [l("4111", "100", ""), l("5121", "", "100")], "tooFew"],
    ["one line", "2025-03-01", [l("4111", "100", "")], "tooFew"],
    ["no account", "2025-03-01", [l("4111", "100", ""), l("", "", "100")], "noAccount"],
    ["both sides", "2025-03-01", [l("4111", "100", "1"), l("5121", "", "100")], "bothSides"],
    ["an empty second line", "2025-03-01", [l("4111", "100", ""), l("5121", "", "")], "noSide"],
    ["unbalanced", "2025-03-01", [l("4111", "100", ""), l("5121", "", "99.99")], "unbalanced"],
  ])("%s", (_what, date, lines, problem) => {
    expect(editorProblem(date as string, lines as ReturnType<typeof l>[])).toBe(problem);
  });

  it("is not balanced while nothing is entered", () => {
    expect(editorTotals([l("4111", "", ""), l("5121", "", "")]).balanced).toBe(false);
  });
});
