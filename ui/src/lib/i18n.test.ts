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

describe("texts asked for by key alone", () => {
  it("follow a change of language and of the tables, and texts with values are not kept", async () => {
    const i18n = await setupTexts(undefined);
    if (i18n.language.startsWith("en")) await toggleLanguage();
    const key = "dashboard.title";
    const romanian = i18n.t(key);
    expect(i18n.t(key)).toBe(romanian);
    await toggleLanguage();
    expect(i18n.t(key)).not.toBe(romanian);
    expect(i18n.t(key)).toBe(i18n.getResource("en", "translation", key));
    await toggleLanguage();
    expect(i18n.t(key)).toBe(romanian);
    i18n.addResource("ro", "translation", key, "Alt titlu");
    expect(i18n.t(key)).toBe("Alt titlu");
    expect(i18n.t("shell.notify.spvNew", { count: 1 })).toBe("1 mesaj SPV nou descărcat");
    expect(i18n.t("shell.notify.spvNew", { count: 2 })).not.toBe("1 mesaj SPV nou descărcat");
    i18n.addResource("ro", "translation", key, romanian);
  });
});

describe("Romanian counts of invoices", () => {
  it("agree with the number: one, a few, and «de» from twenty", async () => {
    const i18n = await setupTexts(undefined);
    if (i18n.language.startsWith("en")) await toggleLanguage();
    const cases: [string, number, string][] = [
      ["payments.figureCollectedLine", 1, "1 factură achitată"],
      ["payments.figureCollectedLine", 2, "2 facturi achitate"],
      ["payments.figureCollectedLine", 20, "20 de facturi achitate"],
      ["payments.figureOpenLine", 1, "1 factură neachitată"],
      ["payments.figureOverdueLine", 19, "19 facturi depășite"],
      ["invoices.bulk.sent", 1, "1 factură trimisă la ANAF"],
      ["invoices.bulk.sent", 101, "101 facturi trimise la ANAF"],
      ["invoices.bulk.sent", 120, "120 de facturi trimise la ANAF"],
      ["reports.d394.invoiceCount", 1, "1 factură"],
      ["payments.footInvoices", 20, "20 de facturi"],
    ];
    for (const [key, count, text] of cases) expect(i18n.t(key, { count })).toBe(text);
  });
});
