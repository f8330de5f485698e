// The fixed-asset screen: an asset created in the dialog, two months depreciated with the
// back end's figures, then revalued and disposed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("fixed assets: create, depreciate two months, revalue, dispose", async () => {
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
    await dialog.getByLabel("Data achiziției").fill("2025-01-10");
    await dialog.getByLabel("Data punerii în funcțiune (PIF)").fill("2025-01-15");
    await dialog.getByLabel("Cost (lei)").fill("36000");
    await dialog.getByLabel("Durată (luni)").fill("36");
    await dialog.getByLabel("Degresivă").check();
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

    // Degressive over 3 years: 18,000.00 in the first year, 1,500.00 a month.
    for (const month of ["2025-02", "2025-03"]) {
      await screen.getByLabel("Luna").fill(month);
      await screen.getByRole("button", { name: `Rulează amortizarea — ${month}` }).click();
      await page.getByText("Amortizare postată — total 1.500,00 lei (6811 = 281x).").first().waitFor();
    }
    const run = screen.getByTestId("assets-run");
    await run.getByText("Rulare amortizare — stare per activ (2025-03)").waitFor();
    assert.match(await run.locator("tbody tr").first().innerText(), /MF-001.*1\.500,00.*3\.000,00.*33\.000,00.*6811 = 2813/s);

    await row.getByRole("button", { name: "Reevaluează" }).click();
    const reval = page.getByRole("dialog");
    await reval.getByLabel("Valoarea justă (lei) *").fill("34000,50");
    await reval.getByRole("button", { name: "Reevaluează" }).click();
    await page.getByText("Mijloc fix reevaluat (notă ASSET_REVAL postată).").waitFor();
    const revaluations = await invoke(page, "list_asset_revaluations", { companyId });
    assert.equal(revaluations.length, 1);
    assert.equal(revaluations[0].fairValue, "34000.50");
    assert.equal(revaluations[0].revaluationDate, "2025-03-31");

    await row.getByRole("button", { name: "Scoate din funcțiune (6583)" }).click();
    const dispose = page.getByRole("dialog");
    await dispose.getByLabel("Data scoaterii din funcțiune (AAAA-LL-ZZ) *").fill("2025-04-20");
    await dispose.getByRole("button", { name: "Scoate din funcțiune" }).click();
    await page.getByText("Mijloc fix scos din funcțiune (281x + 6583 / 21x).").waitFor();
    await row.getByText("Scos din funcțiune · 6583").waitFor();
    await page.screenshot({ path: join(artifacts, "assets.png"), fullPage: true });
  });
});
