// Paging and list helpers shared by the catalogue screens.

/** Rows per page of every paged list. */
export const PAGE_SIZE = 50;
/** Lists ask one row more than they show, so the screen knows the list was cut. */
export const LIST_LIMIT = 1001;
export const LIST_MAX = 1000;

export function pageCount(total: number, size = PAGE_SIZE): number {
  return Math.max(1, Math.ceil(total / size));
}

/** At most five page numbers around the current one, shifted at the ends. */
export function pageWindow(page: number, pages: number): number[] {
  const start = Math.max(1, Math.min(page - 2, pages - 4));
  const out: number[] = [];
  for (let p = start; p <= Math.min(pages, start + 4); p++) out.push(p);
  return out;
}

export function pageSlice<T>(rows: T[], page: number, size = PAGE_SIZE): T[] {
  return rows.slice((page - 1) * size, page * size);
}

/** Upper-case first letters of the first two words; with `pad`, a one-word name gives its first two characters. */
export function initials(name: string, pad = false): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length === 1 && pad) return Array.from(words[0]).slice(0, 2).join("").toUpperCase();
  return words
    .slice(0, 2)
    .map((w) => Array.from(w)[0])
    .join("")
    .toUpperCase();
}
