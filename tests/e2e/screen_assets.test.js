// The fixed-asset screen: an asset created in the dialog, two months depreciated through the
// run dialog (its estimate first, then the back end's figures), edited, found by search, then revalued and disposed through the row's
// menu, the summary and tabs following it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, startWithCompany, withFailureShot } from "./harness.js";

// Last year: the run dialog offers the previous, the current and the next year.
const Y = new Date().getFullYear() - 1;

// What the screen's straight-line estimate gives today for an asset started in January of Y.
function expectedToday(cost, life) {
  const now = new Date();
  const months = Math.min(Math.max((now.getFullYear() - Y) * 12 + (now.getMonth() + 1 - 1), 0), life);
  const acc = Math.round((cost * months * 100) / life) / 100;
  const fmt = (n) => n.toLocaleString("ro-RO", { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: "always" });
  return { months, accumulated: fmt(acc), remaining: fmt(cost - acc), monthly: fmt(months >= life ? 0 : cost / life) };
}

async function rowAction(page, row, name) {
  await row.getByRole("button", { name: "Acțiuni" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name }).click();
}

test("fixed assets: create, depreciate two months, edit, search, revalue, dispose", async () => {
  const { page, companyId } = await startWithCompany();
  await withFailureShot(page, "assets", async () => {
    await page.locator(".nav-group").getByText("Mijloace fixe", { exact: true }).click();
    const screen = page.getByTestId("assets");
    await screen.getByText("Niciun mijloc fix.", { exact: false }).waitFor();

    await screen.getByRole("button", { name: "Mijloc fix nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Descriere *").fill("Strung CNC");
    await dialog.getByLabel("Cod").fill("MF-001");
    await dialog.getByLabel("Cont (21x)").fill("2131");
    await dialog.getByLabel("Data achiziției").fill(`10.01.${Y}`);
    await dialog.getByLabel("Data punerii în funcțiune (PIF)").fill(`15.01.${Y}`);
    await dialog.getByLabel("Cost (lei)").fill("36000");
    await dialog.getByLabel("Durată (luni)").fill("36");
    // Each method but the straight line says what it does.
    const methods = await dialog.locator("fieldset .method-choice").allTextContents();
    assert.deepEqual(methods.map((m) => m.replace(/\s+/g, " ").trim()), [
      "Liniară",
      "Degresivă — cotă degresivă cu switch la liniară; DNU ≥ 2 ani",
      "Accelerată — 50% în Y1, restul liniar (art. 28 Cod Fiscal)",
      "Super-accelerată 2026 (OUG 8/2026) — 65% în Y1; numai active noi, subgrupa 2.1, PIF 2026",
    ]);
    await dialog.getByLabel("Degresivă").check();
    await page.screenshot({ path: join(artifacts, "assets-dialog.png") });
    // Two quick clicks register the asset once.
    let creates = 0;
    page.on("request", (r) => {
      if (r.url().endsWith("/__tovanel/ipc") && JSON.parse(r.postData() ?? "{}").cmd === "create_fixed_asset") creates++;
    });
    await dialog.getByRole("button", { name: "Salvează" }).evaluate((el) => {
      el.click();
      el.click();
    });
    const row = screen.getByTestId("assets-list").locator("tr[data-code='MF-001']");
    await row.waitFor();
    await dialog.waitFor({ state: "detached" });
    assert.equal(creates, 1);
    const listed = await invoke(page, "list_fixed_assets", { companyId, query: null, limit: null, offset: null });
    assert.equal(listed.filter((a) => a.assetCode === "MF-001").length, 1);

    // The run dialog: its estimate for the month chosen, nothing in the start-up month itself.
    await screen.getByRole("button", { name: /^Rulează amortizarea — / }).click();
    let runDialog = page.getByRole("dialog");
    await runDialog.getByLabel("Anul").selectOption(String(Y));
    await runDialog.getByLabel("Luna").selectOption({ label: "ianuarie" });
    await page.getByRole("dialog", { name: `Rulează amortizarea — Ianuarie ${Y}` }).waitFor();
    await runDialog.getByText("Niciun activ de amortizat în luna selectată (estimare).").waitFor();
    // Degressive over 3 years: 18,000.00 in the first year, 1,500.00 a month; the straight-line
    // estimate says 1,000.00.
    for (const [value, name] of [
      ["2", "februarie"],
      ["3", "martie"],
    ]) {
      if (!(await runDialog.isVisible())) {
        // The head's button names the month chosen last.
        await screen.getByRole("button", { name: "Rulează amortizarea — februarie" }).click();
        runDialog = page.getByRole("dialog");
      }
      await runDialog.getByLabel("Luna").selectOption(value);
      const preview = runDialog.getByTestId("assets-preview");
      assert.match(
        await preview.innerText(),
        new RegExp(`MF-001 · Strung CNC\\s+6811 = 2813\\s+1\\.000,00[\\s\\S]*Total amortizare ${name}\\s+1\\.000,00`),
      );
      await runDialog.getByText("Sumele sunt estimative — nota exactă se calculează la rulare").waitFor();
      await runDialog.getByRole("button", { name: "Rulează amortizarea" }).click();
      await page.getByText("Amortizare postată — total 1.500,00 lei (6811 = 281x).").first().waitFor();
      await runDialog.waitFor({ state: "detached" });
    }
    const run = screen.getByTestId("assets-run");
    await run.getByText(`Rulare amortizare — stare per activ (martie ${Y})`).waitFor();
    assert.equal(await run.getByTestId("assets-run-chip").innerText(), "notă 6811 = 281x · liniară");
    await run.getByRole("button", { name: "Export" }).click();
    await page.getByText("În curând.").first().waitFor();
    assert.match(await run.locator("tbody tr").first().innerText(), /MF-001.*1\.500,00.*3\.000,00.*33\.000,00.*6811 = 2813/s);
    assert.match(await run.locator("tbody tr").last().innerText(), new RegExp(`Total amortizare martie ${Y}\\s+1\\.500,00\\s+3\\.000,00\\s+33\\.000,00\\s+Postată`));

    // Columns and summary carry the straight-line estimate of today.
    const want = expectedToday(36000, 36);
    assert.match(await row.innerText(), new RegExp(`36 de luni.*${want.accumulated.replace(/\./g, "\\.")}.*${want.remaining.replace(/\./g, "\\.")}`, "s"));
    const summary = screen.getByTestId("assets-summary");
    assert.match(await summary.innerText(), /Valoare de inventar\s+36\.000,00 RON\s+1 activ în funcțiune/);
    assert.match(await summary.innerText(), new RegExp(`Valoare rămasă\\s+${want.remaining.replace(/\./g, "\\.")} RON`));

    // Edited through the menu: the register keeps the new description and life.
    await rowAction(page, row, "Editează");
    const edit = page.getByRole("dialog", { name: "Editează: Strung CNC" });
    assert.equal(await edit.getByLabel("Cod").inputValue(), "MF-001");
    await edit.getByLabel("Descriere *").fill("Strung CNC revizuit");
    await edit.getByLabel("Durată (luni)").fill("48");
    await edit.getByRole("button", { name: "Salvează" }).click();
    await edit.waitFor({ state: "detached" });
    await row.getByText("Strung CNC revizuit").waitFor();
    await row.getByText("48 de luni").waitFor();
    const [stored] = (await invoke(page, "list_fixed_assets", { companyId, query: null, limit: null, offset: null }))
      .filter((a) => a.assetCode === "MF-001");
    assert.equal(stored.lifeMonths, 48);
    assert.equal(stored.depreciationMethod, "degresiva");

    // A second asset, already fully charged, sits under its own tab; the search narrows both.
    await screen.getByRole("button", { name: "Mijloc fix nou" }).click();
    const second = page.getByRole("dialog");
    await second.getByLabel("Descriere *").fill("Laptop vechi");
    await second.getByLabel("Cod").fill("MF-002");
    await second.getByLabel("Data punerii în funcțiune (PIF)").fill("05.01.2020");
    await second.getByLabel("Cost (lei)").fill("1200");
    await second.getByLabel("Durată (luni)").fill("24");
    await second.getByRole("button", { name: "Salvează" }).click();
    await second.waitFor({ state: "detached" });
    await screen.getByRole("tab", { name: /Amortizate integral\s*1/ }).waitFor();
    await screen.getByRole("tab", { name: /Amortizate integral/ }).click();
    await screen.getByTestId("assets-list").locator("tr[data-code='MF-002']").waitFor();
    assert.equal(await screen.getByTestId("assets-list").locator("tr[data-code='MF-001']").count(), 0);
    await screen.getByRole("tab", { name: /În funcțiune/ }).click();
    await screen.getByPlaceholder("Caută activ…").fill("laptop");
    await screen.getByText("Nicio înregistrare pentru filtrele aplicate.").waitFor();
    await screen.getByRole("tab", { name: /Amortizate integral\s*1/ }).waitFor();
    await screen.getByPlaceholder("Caută activ…").fill("");
    await row.waitFor();

    // The history only announces itself.
    await rowAction(page, row, "Istoric amortizare");
    await page.getByText("În curând.").first().waitFor();

    await rowAction(page, row, "Reevaluează");
    const reval = page.getByRole("dialog");
    await reval.getByLabel("Valoarea justă (lei) *").fill("34000,50");
    await reval.getByRole("button", { name: "Reevaluează" }).click();
    await page.getByText("Mijloc fix reevaluat (notă ASSET_REVAL postată).").waitFor();
    const revaluations = await invoke(page, "list_asset_revaluations", { companyId });
    assert.equal(revaluations.length, 1);
    assert.equal(revaluations[0].fairValue, "34000.50");
    assert.equal(revaluations[0].revaluationDate, `${Y}-03-31`);

    await rowAction(page, row, "Scoate din funcțiune (6583)");
    const dispose = page.getByRole("dialog");
    await dispose.getByLabel("Data scoaterii din funcțiune (ZZ.LL.AAAA) *").fill(`20.04.${Y}`);
    await dispose.getByRole("button", { name: "Scoate din funcțiune" }).click();
    await page.getByText("Mijloc fix scos din funcțiune (281x + 6583 / 21x).").waitFor();
    await screen.getByRole("tab", { name: /Scoase din funcțiune\s*1/ }).click();
    await row.getByText("Scos din funcțiune · 6583").waitFor();
    // A disposed asset offers neither revaluation nor disposal again.
    await row.getByRole("button", { name: "Acțiuni" }).click();
    assert.equal(await page.getByRole("menu").getByRole("menuitem", { name: "Reevaluează" }).count(), 0);
    await page.screenshot({ path: join(artifacts, "assets.png"), fullPage: true });
  });
});
