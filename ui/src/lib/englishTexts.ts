// The English table, a chunk of its own: a Romanian interface never loads it.
export const englishModules = import.meta.glob("../locales/en/*.json", { eager: true, import: "default" });
