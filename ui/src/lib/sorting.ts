// Sorting of list rows by a column, the way a Romanian reader orders names.

export type SortDir = "asc" | "desc";
export interface SortState<K extends string> {
  key: K;
  dir: SortDir;
}

// Made at the first sort: a collator is the page's first use of the browser's locale data,
// which costs tens of milliseconds while the page starts.
let collator: Intl.Collator | null = null;

/** Rows ordered by `value` of the sorted column; empty values last whatever the direction. */
export function sortRows<T, K extends string>(
  rows: readonly T[],
  sort: SortState<K> | null,
  value: (row: T, key: K) => string | number | null | undefined,
): T[] {
  if (!sort) return [...rows];
  const sign = sort.dir === "asc" ? 1 : -1;
  return [...rows].sort((a, b) => {
    const x = value(a, sort.key);
    const y = value(b, sort.key);
    const xe = x === null || x === undefined || x === "";
    const ye = y === null || y === undefined || y === "";
    if (xe || ye) return xe === ye ? 0 : xe ? 1 : -1;
    if (typeof x === "number" && typeof y === "number") return sign * (x - y);
    collator ??= new Intl.Collator("ro", { sensitivity: "base", numeric: true });
    return sign * collator.compare(String(x), String(y));
  });
}

/** A click on a column: first ascending, then descending, then back to ascending. */
export function nextSort<K extends string>(current: SortState<K> | null, key: K): SortState<K> {
  return current && current.key === key && current.dir === "asc" ? { key, dir: "desc" } : { key, dir: "asc" };
}
