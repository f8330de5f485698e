// Texts: one table per language merged from its area modules; Romanian is the default
// and the fallback.
import i18next from "i18next";
import { initReactI18next } from "react-i18next";

const roModules = import.meta.glob("../locales/ro/*.json", { eager: true, import: "default" });
const enModules = import.meta.glob("../locales/en/*.json", { eager: true, import: "default" });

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
  en: { translation: table(enModules) },
};

export function setupTexts(storage: Storage | undefined = globalThis.localStorage): typeof i18next {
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
  i18next.on("languageChanged", (l) => {
    try {
      storage?.setItem(LANG_KEY, l);
    } catch {
      // as above
    }
  });
  return i18next;
}

export function toggleLanguage(): void {
  void i18next.changeLanguage(i18next.language.startsWith("en") ? "ro" : "en");
}
