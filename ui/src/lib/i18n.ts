// Texts: one table per language merged from its area modules; Romanian is the default
// and the fallback, part of the page's first code; English is read when it is chosen.
import i18next from "i18next";
import { initReactI18next } from "react-i18next";

const roModules = import.meta.glob("../locales/ro/*.json", { eager: true, import: "default" });

function table(modules: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [path, content] of Object.entries(modules)) {
    const area = path.replace(/^.*\/(\w+)\.json$/, "$1");
    out[area] = content;
  }
  return out;
}

export const LANG_KEY = "tavirodex.lang";
export type Lang = "ro" | "en";

export function storedLanguage(storage: Pick<Storage, "getItem"> | undefined): Lang {
  let value: string | null = null;
  try {
    value = storage?.getItem(LANG_KEY) ?? null;
  } catch {
    value = null;
  }
  return value === "en" ? "en" : "ro";
}

export const resources = {
  ro: { translation: table(roModules) },
};

/** The English table, from its own chunk. */
export async function englishResources(): Promise<{ translation: Record<string, unknown> }> {
  const { englishModules } = await import("./englishTexts");
  return { translation: table(englishModules) };
}

let english: Promise<void> | undefined;
function loadEnglish(): Promise<void> {
  english ??= englishResources().then(
    (r) => void i18next.addResourceBundle("en", "translation", r.translation),
    (e: unknown) => {
      english = undefined;
      throw e;
    },
  );
  return english;
}

const FIXED_OPTIONS = new Set(["lng", "lngs", "ns", "keyPrefix"]);

const known = new Map<string, unknown>();
const forget = () => known.clear();
let remembering = false;
/**
 * A text asked for by its key alone is looked up once per language: a first screen asks for
 * the same few hundred labels again at each redraw, and each lookup walks the table,
 * resolves nesting and interpolates. Texts with values, counts or defaults are looked up each
 * time; a change of language or of the tables forgets them all.
 */
function rememberPlainTexts(): void {
  // Each set-up makes a new store: its changes are listened to anew.
  forget();
  i18next.store.on("added", forget);
  i18next.store.on("removed", forget);
  if (remembering) return;
  remembering = true;
  i18next.on("languageChanged", forget);
  const lookup = i18next.t as unknown as (...a: unknown[]) => unknown;
  const remembered = (key: unknown, options?: unknown, ...rest: unknown[]) => {
    const o = options as Record<string, unknown> | undefined;
    const plain =
      typeof key === "string" &&
      rest.length === 0 &&
      (o === undefined ||
        (typeof o === "object" &&
          o !== null &&
          !o.keyPrefix &&
          Object.keys(o).every((k) => FIXED_OPTIONS.has(k) && (o[k] == null || typeof o[k] === "string"))));
    if (!plain) return lookup(key, options, ...rest);
    const id = `${i18next.language}\u0000${o?.lng ?? ""}\u0000${o?.lngs ?? ""}\u0000${o?.ns ?? ""}\u0000${key}`;
    if (known.has(id)) return known.get(id);
    const text = lookup(key, options);
    known.set(id, text);
    return text;
  };
  i18next.t = remembered as unknown as typeof i18next.t;
}

/** Sets up the texts; resolves once the chosen language's table is in (at once for Romanian). */
export function setupTexts(storage: Storage | undefined = globalThis.localStorage): Promise<typeof i18next> {
  const lng = storedLanguage(storage);
  try {
    storage?.setItem(LANG_KEY, lng);
  } catch {
    // A storage that refuses writes keeps the choice for this run only.
  }
  void i18next.use(initReactI18next).init({
    resources,
    lng,
    fallbackLng: "ro",
    supportedLngs: ["ro", "en"],
    interpolation: { escapeValue: false },
    returnNull: false,
    initImmediate: false,
    showSupportNotice: false,
  } as Parameters<typeof i18next.init>[0]);
  rememberPlainTexts();
  i18next.on("languageChanged", (l) => {
    try {
      storage?.setItem(LANG_KEY, l);
    } catch {
      // as above
    }
  });
  if (lng !== "en") return Promise.resolve(i18next);
  // A table that cannot be read leaves the interface in Romanian, the fallback.
  return loadEnglish()
    .catch(() => undefined)
    .then(() => i18next);
}

/** Switches between the two languages; English waits for its table, and stays off if it fails. */
export async function toggleLanguage(): Promise<void> {
  if (i18next.language.startsWith("en")) await i18next.changeLanguage("ro");
  else
    await loadEnglish().then(
      () => i18next.changeLanguage("en"),
      () => undefined,
    );
}
