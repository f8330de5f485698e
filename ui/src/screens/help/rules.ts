// The question search of the help screen: case and diacritics do not count.

/** Lower case, decomposed, combining marks U+0300–U+036F removed. */
export function normalizeSearch(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "");
}

/** The positions of the entries whose question or answer holds the query. */
export function matchingEntries(entries: { q: string; a: string }[], query: string): number[] {
  const q = normalizeSearch(query);
  return entries
    .map((e, i) => ({ e, i }))
    .filter(({ e }) => q === "" || normalizeSearch(e.q).includes(q) || normalizeSearch(e.a).includes(q))
    .map(({ i }) => i);
}

/** Each step done as far as the books show it; the first one not done is the current one. */
export function stepStates(done: boolean[]): ("done" | "current" | "todo")[] {
  const next = done.indexOf(false);
  return done.map((d, i) => (d ? "done" : i === next ? "current" : "todo"));
}
