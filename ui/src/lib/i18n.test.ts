import { describe, expect, it } from "vitest";
import { setupTexts, toggleLanguage } from "./i18n";

describe("texts by language", () => {
  it("reads the English table before an English start shows, and switches both ways", async () => {
    const stored = new Map([["tavirodex.lang", "en"]]);
    const storage = {
      getItem: (k: string) => stored.get(k) ?? null,
      setItem: (k: string, v: string) => void stored.set(k, v),
    } as unknown as Storage;
    const i18n = await setupTexts(storage);
    const text = () => i18n.t("shell.notify.spvNew", { count: 1 });
    expect(text()).toBe("1 new SPV message downloaded");
    await toggleLanguage();
    expect(text()).toBe("1 mesaj SPV nou descărcat");
    expect(stored.get("tavirodex.lang")).toBe("ro");
    await toggleLanguage();
    expect(text()).toBe("1 new SPV message downloaded");
    expect(stored.get("tavirodex.lang")).toBe("en");
  });
});
