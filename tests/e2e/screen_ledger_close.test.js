// The ledger's closings and reconciliation: a month whose invoice VAT agrees with the
// ledger, its VAT settlement (after which it still agrees), the income tax, the close of
// classes 6 and 7, and the same close refused once the month is locked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, invoke, scriptDialogs, startWithCompany, withFailureShot, monthInWords } from "./harness.js";
import { validatedInvoiceThisMonth } from "./ledger_seed.js";

test("ledger closings: reconcile, settle VAT, post the tax, close the month, refused once locked", async () => {
  const { page, companyId } = await startWithCompany();
  const month = await validatedInvoiceThisMonth(page, companyId);
  const asked = await scriptDialogs(page);

  await withFailureShot(page, "ledger-reconcile", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByRole("button", { name: /Generează notele pe/ }).click();
    await page.getByText("GL generat: 1 jurnale, 3 intrări").waitFor();

    await screen.getByRole("tab", { name: "Reconciliere D300" }).click();
    const rec = screen.getByTestId("gl-reconciliation");
    await rec.getByTestId("gl-reconcile-banner").getByText("Nicio discrepanță.").waitFor();
    await expectText(rec.locator("tr[data-vat=collected]"), /210,00.*210,00.*OK/, "textContent");
    assert.equal(await rec.locator("li[data-ok=true]").count(), 2);
    await page.screenshot({ path: join(artifacts, "ledger-reconciliation.png"), fullPage: true });
  });

  await withFailureShot(page, "ledger-closings", async () => {
    const screen = page.getByTestId("ledger");
    await screen.getByRole("tab", { name: "Închideri" }).click();
    const vat = screen.getByTestId("gl-vat-close");
    await vat.getByRole("button", { name: "Rulează acum" }).click();
    await page.getByText("Închidere TVA: de plată 210,00 lei (4423).").waitFor();
    await vat.getByText("Rulată", { exact: true }).waitFor();

    // The tax first, so that the close takes 698 into 121 as well.
    const tax = screen.getByTestId("gl-income-tax");
    await tax.getByText("Estimat", { exact: true }).waitFor();
    await tax.getByRole("button", { name: "Postează impozitul" }).click();
    await page.getByText("Impozit postat: 10,00 lei (698 → 4418) — estimat.").waitFor();
    assert.equal(asked.at(-1)?.title, "Postare impozit");

    const result = screen.getByTestId("gl-result-close");
    await result.getByText("Profit", { exact: true }).waitFor();
    await result.getByRole("button", { name: "Închide perioada" }).click();
    await page.getByText("Închidere postată: rezultat 990,00 lei (4 note).").waitFor();
    assert.equal(asked.at(-1)?.title, "Închidere perioadă (6/7 → 121)");
    await page.screenshot({ path: join(artifacts, "ledger-closings.png"), fullPage: true });

    // The settlement empties 4427, yet the month still agrees with its VAT return.
    await screen.getByRole("tab", { name: "Reconciliere D300" }).click();
    const rec = screen.getByTestId("gl-reconciliation");
    await rec.getByRole("button", { name: "Rerulează verificarea" }).click();
    await page.getByText("GL reconciliat cu succes — balansat și fără discrepanțe.").waitFor();

    await invoke(page, "lock_period", { companyId, period: month, note: "D300" });
    await screen.getByRole("tab", { name: "Închideri" }).click();
    await screen.getByTestId("gl-result-close").getByRole("button", { name: "Închide perioada" }).click();
    await page.getByText(`Perioada ${monthInWords(month)} este blocată (blocare manuală) — închiderea de perioadă`, { exact: false }).waitFor();
  });
});
