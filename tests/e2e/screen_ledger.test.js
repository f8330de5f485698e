// The ledger screen: notes generated after a validated invoice, the trial balance with its
// equalities, the account cards, and a month locked from the settings.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, invoke, openProfileItem, startWithCompany, withFailureShot, monthInWords } from "./harness.js";
import { validatedInvoiceThisMonth } from "./ledger_seed.js";

test("ledger: generate, trial balance, account card, lock a month", async () => {
  const { page, companyId } = await startWithCompany();
  const month = await validatedInvoiceThisMonth(page, companyId);

  await withFailureShot(page, "ledger", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByRole("button", { name: /Generează notele pe/ }).click();
    await page.getByText("GL generat: 1 jurnale, 3 intrări").waitFor();
    await screen.getByTestId("gl-journal").locator("tbody tr").nth(2).waitFor();

    await screen.getByRole("tab", { name: "Balanță" }).click();
    const balance = screen.getByTestId("gl-balance");
    await balance.locator("tr[data-account='4111']").waitFor();
    assert.equal(await balance.locator("li[data-ok=true]").count(), 4);
    await expectText(balance.locator("tr[data-account='4427']"), /210,00/, "textContent");
    await balance.getByRole("button", { name: "Export XLSX" }).click();
    await page.getByText("În curând.").waitFor();
    await page.screenshot({ path: join(artifacts, "ledger-balance.png"), fullPage: true });

    await screen.getByRole("tab", { name: "Cartea mare" }).click();
    const card = screen.getByTestId("gl-ledger").locator("[data-card-account='707']");
    await card.waitFor();
    await expectText(card, /4111/, "textContent");
  });

  await withFailureShot(page, "ledger-lock", async () => {
    await openProfileItem(page, "Setări");
    const locks = page.locator("[data-card=periodLocks]");
    await locks.getByText("Nicio perioadă blocată.").waitFor();
    await locks.getByLabel("Luna de blocat").fill(month);
    await locks.getByRole("button", { name: "Blochează luna" }).click();
    await locks.locator(`tr[data-period='${month}']`).getByText("Manual (contabil)").waitFor();
    assert.equal(await invoke(page, "is_period_locked", { companyId, period: month }), true);
    const refused = await page.evaluate(
      ([c, m]) => window.__TOVANEL_IPC__.invoke("generate_gl_entries", { companyId: c, periodFrom: `${m}-01`, periodTo: `${m}-01` }).then(() => "ok", (e) => e.message),
      [companyId, month],
    );
    assert.match(refused, new RegExp(`Perioada ${monthInWords(month)} este blocată`));
  });
});
