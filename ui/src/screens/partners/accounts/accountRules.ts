// The chart's list order, class labels and the input sent to the back end.
import type { TFunction } from "i18next";

export interface Account {
  id: string;
  companyId: string;
  accountCode: string;
  accountName: string;
  accountClass?: number | null;
  parentCode?: string | null;
  active: boolean;
}

export interface AccountValues {
  code: string;
  name: string;
  /** "" for no class, else the class number as text. */
  cls: string;
  parent: string;
  active: boolean;
}

export interface AccountInput {
  accountCode: string;
  accountName: string;
  accountClass?: number;
  parentCode?: string;
  active: boolean;
}

export const CLASSES = [1, 2, 3, 4, 5, 6, 7, 8, 9];

// As accountants read a chart: the synthetic code digit by digit (401, 4011, 402), then
// each analytic suffix by value (401.2 before 401.10), so a parent comes before its children.
const suffixOrder = new Intl.Collator("ro", { numeric: true });

function compareCodes(a: string, b: string): number {
  const x = a.split(".");
  const y = b.split(".");
  if (x[0] !== y[0]) return x[0] < y[0] ? -1 : 1;
  for (let i = 1; i < Math.max(x.length, y.length); i++) {
    if (x[i] === undefined) return -1;
    if (y[i] === undefined) return 1;
    const c = suffixOrder.compare(x[i], y[i]);
    if (c !== 0) return c;
  }
  return 0;
}

function classRank(cls: number | null | undefined): number {
  return cls === null || cls === undefined ? Number.POSITIVE_INFINITY : cls;
}

export function compareAccounts(a: Account, b: Account): number {
  return classRank(a.accountClass) - classRank(b.accountClass) || compareCodes(a.accountCode, b.accountCode);
}

export function sortAccounts(rows: Account[]): Account[] {
  return [...rows].sort(compareAccounts);
}

export function classLabel(cls: number | null | undefined, t: TFunction): string {
  if (cls === null || cls === undefined) return t("accounts.classes.none");
  if (CLASSES.includes(cls)) return t(`accounts.classes.c${cls}`);
  return t("accounts.classes.other", { n: cls });
}

export type Tab = "all" | "active";

/** Case-insensitive containment of the search text in code or name. */
export function filterAccounts(rows: Account[], tab: Tab, search: string): Account[] {
  const needle = search.trim().toLocaleLowerCase("ro");
  return rows.filter(
    (a) =>
      (tab === "all" || a.active) &&
      (!needle ||
        a.accountCode.toLocaleLowerCase("ro").includes(needle) ||
        a.accountName.toLocaleLowerCase("ro").includes(needle)),
  );
}

export type ListRow = { group: number | null; key: string } | { account: Account; key: string };

/** The rows of one page, with a group row before every change of class. */
export function withGroups(page: Account[]): ListRow[] {
  const out: ListRow[] = [];
  let last: number | null | undefined;
  for (const a of page) {
    const cls = a.accountClass ?? null;
    if (cls !== last) out.push({ group: cls, key: `class-${cls ?? "none"}-${a.id}` });
    last = cls;
    out.push({ account: a, key: a.id });
  }
  return out;
}

export function valuesOf(a: Account | null): AccountValues {
  if (!a) return { code: "", name: "", cls: "", parent: "", active: true };
  return {
    code: a.accountCode,
    name: a.accountName,
    cls: a.accountClass === null || a.accountClass === undefined ? "" : String(a.accountClass),
    parent: a.parentCode ?? "",
    active: a.active,
  };
}

export function accountErrors(v: AccountValues): { code?: string; name?: string } {
  const e: { code?: string; name?: string } = {};
  if (!v.code.trim()) e.code = "accounts.form.errCode";
  if (!v.name.trim()) e.name = "accounts.form.errName";
  return e;
}

/**
 * The input of a create, or of an update of `stored`. The back end keeps a stored parent
 * when the key is left out, so a parent emptied on an edit is sent as "" (shown as none).
 */
export function accountInput(v: AccountValues, stored?: Account | null): AccountInput {
  const input: AccountInput = { accountCode: v.code.trim(), accountName: v.name.trim(), active: v.active };
  const cls = Number.parseInt(v.cls, 10);
  if (Number.isSafeInteger(cls)) input.accountClass = cls;
  const parent = v.parent.trim();
  if (parent || stored?.parentCode) input.parentCode = parent;
  return input;
}

/** A stored class cannot be taken away again, so the edit offers no "without class". */
export function canClearClass(stored: Account | null): boolean {
  return stored === null || stored.accountClass === null || stored.accountClass === undefined;
}
