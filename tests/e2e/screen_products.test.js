// The products screen in Debian chromium against `tovanel --headless`: the dialog's
// checks and saves, search, the stock card's selection, the negative-stock banner and
// deletion through the shell's confirmation.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("products: create, edit, search, stock card, negative stock and delete", async () => {
  const { page, companyId, violations } = await startWithCompany();
  // The headless shell answers its warning dialog with OK; the calls are watched to see
  // what was asked, and in which order.
  const calls = [];
  page.on("request", (r) => {
    if (!r.url().endsWith("/__tovanel/ipc")) return;
    const { cmd, payload } = JSON.parse(r.postData() ?? "{}");
    calls.push(cmd === "plugin:dialog|message" ? { cmd, message: payload.message, title: payload.title, kind: payload.kind } : { cmd });
  });
  const stored = async () => invoke(page, "list_products", { companyId, query: null, limit: null, offset: null });
  const row = (name) => page.locator(`tr[data-product="${name}"]`);

  await withFailureShot(page, "products", async () => {
    await page.locator("[data-nav=articole]").click();
    const screen = page.getByTestId("products");
    await screen.getByText("Niciun articol. Adăugați produse sau servicii", { exact: false }).waitFor();

    // The dialog refuses a blank name and numbers it cannot read before any call.
    await page.getByRole("button", { name: "Articol nou" }).click();
    const dialog = page.getByRole("dialog");
    await expectValue(dialog.locator("select[name=vatRate]"), "21");
    // The reduced 9 % ended on 31.07.2026: a new article no longer takes it.
    const rates = await dialog.locator("select[name=vatRate] option").evaluateAll((os) => os.map((o) => o.value));
    assert.ok(!rates.includes("9") && rates.includes("11"), JSON.stringify(rates));
    await expectValue(dialog.locator("input[name=unit]"), "buc");
    await dialog.locator("input[name=name]").fill("   ");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Denumirea este obligatorie.").waitFor();
    assert.equal(await dialog.locator("input[name=name]").getAttribute("aria-invalid"), "true");
    await dialog.locator("input[name=name]").fill("  Cuie zincate 5 mm ");
    await dialog.locator("input[name=code]").fill(" CZ-5 ");
    await dialog.locator("input[name=unit]").fill("kg");
    await dialog.locator("input[name=stockQty]").fill("1,5,0");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Cantitate invalidă.").waitFor();
    // Numbers typed the Romanian way are taken and sent as canonical text.
    await dialog.locator("input[name=stockQty]").fill("40,125");
    await dialog.locator("input[name=unitPrice]").fill("12,5a");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Preț invalid — de exemplu 12,50 sau 1.500,00.").waitFor();
    assert.equal((await stored()).length, 0);
    await dialog.locator("input[name=unitPrice]").fill("12,50");
    assert.equal(await dialog.locator("select[name=art331Code]").count(), 0);
    // Reverse charge goes with 0 %.
    await dialog.locator("select[name=vatCategory]").selectOption("AE");
    await dialog.locator("select[name=vatRate]").selectOption("0");
    await expectText(dialog.locator("select[name=art331Code] option").first(), /implicit 22 \(Deșeuri feroase\/neferoase\)/, "textContent");
    await page.screenshot({ path: join(artifacts, "products-form.png") });
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Articol adăugat.").waitFor();
    await dialog.waitFor({ state: "detached" });

    const [created] = await stored();
    assert.deepEqual(
      [created.name, created.code, created.unit, created.unitPrice, created.vatRate, created.vatCategory, created.stockQty, created.art331Code, created.productType],
      ["Cuie zincate 5 mm", "CZ-5", "kg", "12.50", "0", "AE", "40.125", null, "marfa"],
    );
    const text = await row("Cuie zincate 5 mm").textContent();
    for (const part of ["art. 331 · 22 Deșeuri feroase/neferoase", "CZ-5", "12,50", "CMP", "371", "40,125"]) assert.ok(text.includes(part), part);
    await expectText(screen.locator(".page-head p"), /^1 articol · evaluare stoc FIFO\/CMP per articol · Firma Test SRL$/, "textContent");

    // The only product, tracked, is on the stock card.
    const card = page.getByTestId("stock-card");
    await card.getByText("Fișa de magazie (gestiune) — Cuie zincate 5 mm").waitFor();
    await expectText(card, /CMP · cont stoc 371/, "textContent");
    await card.getByText("Nicio mișcare de stoc pentru acest articol.").waitFor();

    // Edit: ticking "Serviciu" hides the stock and makes the type serviciu.
    await row("Cuie zincate 5 mm").getByRole("button", { name: "Editează" }).click();
    await dialog.getByRole("heading", { name: "Editează: Cuie zincate 5 mm" }).waitFor();
    await dialog.locator("select[name=productType]").selectOption("produs_finit");
    await dialog.locator("input[name=isService]").check();
    assert.equal(await dialog.locator("input[name=stockQty]").count(), 0);
    await expectValue(dialog.locator("select[name=productType]"), "serviciu");
    await dialog.locator("input[name=code]").fill("");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Articol salvat.").waitFor();
    await dialog.waitFor({ state: "detached" });
    const [edited] = await stored();
    assert.deepEqual([edited.isService, edited.productType, edited.code], [true, "serviciu", ""]);
    const after = await row("Cuie zincate 5 mm").locator("td").allTextContents();
    assert.deepEqual([after[1], after[5], after[6], after[7]], ["—", "—", "—", "—"]);

    // A second, tracked product takes the card while none is clicked; a click takes it back.
    await invoke(page, "create_product", { companyId, input: { name: "Hârtie A4", code: "HA4", stockQty: "10", unit: "top" } });
    await page.getByRole("button", { name: "Reîmprospătează" }).click();
    await card.getByText("Fișa de magazie (gestiune) — Hârtie A4").waitFor();
    await row("Cuie zincate 5 mm").locator("td").nth(2).click();
    await card.getByText("Fișa de magazie (gestiune) — Cuie zincate 5 mm").waitFor();
    await row("Hârtie A4").getByRole("button", { name: "Gestiune (fișa de magazie)" }).click();
    await card.getByText("Fișa de magazie (gestiune) — Hârtie A4").waitFor();

    // Search by code, then a search that finds nothing.
    await page.getByPlaceholder("Caută articol sau cod…").fill("ha4");
    await page.waitForFunction(() => document.querySelectorAll("tr[data-product]").length === 1);
    await row("Hârtie A4").waitFor();
    await expectText(screen.locator(".page-head p"), /^1 din 2 articole/, "textContent");
    await page.getByPlaceholder("Caută articol sau cod…").fill("zzz");
    await screen.getByText("Niciun rezultat pentru filtrele aplicate.").waitFor();
    await page.getByPlaceholder("Caută articol sau cod…").fill("");
    await row("Cuie zincate 5 mm").waitFor();

    // A negative stock raises the banner and a red chip.
    await invoke(page, "create_product", { companyId, input: { name: "Vopsea albă", stockQty: "-3.5", unit: "l" } });
    await page.getByRole("button", { name: "Reîmprospătează" }).click();
    const banner = page.getByTestId("negative-stock");
    await banner.waitFor();
    await expectText(banner, /^Stoc negativ: Vopsea albă \(-3,5 l\)\. Ieșirile depășesc intrările înregistrate/, "textContent");
    assert.equal(await row("Vopsea albă").locator(".chip.danger").textContent(), "-3,5");
    await page.screenshot({ path: join(artifacts, "products-list.png") });

    // Delete through the shell's warning confirmation.
    calls.length = 0;
    await row("Vopsea albă").getByRole("button", { name: "Șterge" }).click();
    await page.getByText("Articol șters.").waitFor();
    await row("Vopsea albă").waitFor({ state: "detached" });
    assert.equal(await banner.count(), 0);
    const asked = calls.filter((c) => c.cmd === "plugin:dialog|message" || c.cmd === "delete_product");
    assert.deepEqual(asked, [
      { cmd: "plugin:dialog|message", message: 'Șterge articolul "Vopsea albă"? Această acțiune nu poate fi anulată.', title: "Confirmare ștergere", kind: "warning" },
      { cmd: "delete_product" },
    ]);
    assert.deepEqual((await stored()).map((p) => p.name).sort(), ["Cuie zincate 5 mm", "Hârtie A4"]);
  });
  assert.deepEqual(violations, []);
});
