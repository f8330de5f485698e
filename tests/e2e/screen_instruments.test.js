// The payment instruments screen in Debian chromium against `tovanel --headless`: a
// promissory note received from a customer is registered through the dialog, deposited at
// the bank and then collected, each step moving its row and offering the next operations.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("instruments: a promissory note registered, deposited, then collected", async () => {
  const { page, companyId } = await startWithCompany();
  const screen = page.getByTestId("payment-instruments");
  await withFailureShot(page, "instruments", async () => {
    const link = page.locator("[data-nav=cecuri]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await screen.getByText("Niciun instrument.").waitFor();

    await screen.getByRole("button", { name: "Instrument nou" }).click();
    const dialog = page.getByRole("dialog", { name: "Instrument de plată nou" });
    // Each instrument names its own law: the cheque 59/1934, the promissory note 58/1934.
    await dialog
      .getByText("CEC (Legea 59/1934) sau Bilet la ordin (Legea 58/1934) — generează înregistrare contabilă.")
      .waitFor();
    await dialog.locator("select[name=kind]").selectOption("BO");
    await dialog.locator("input[name=number]").fill("BO-0042");
    await dialog.locator("input[name=partnerCui]").fill("RO18547290");
    // A note without maturity is refused under its field, nothing is sent.
    await dialog.locator("input[name=amount]").fill("2500.00");
    await dialog.getByRole("button", { name: "Înregistrează instrument" }).click();
    await dialog.getByText("Biletul la ordin necesită scadentă (Legea 58/1934).").waitFor();
    await dialog.locator("input[name=scadenta]").fill("2027-03-31");
    await dialog.getByRole("button", { name: "Înregistrează instrument" }).click();
    await page.getByText("Instrument înregistrat cu succes").waitFor();

    const row = screen.locator('tr[data-instrument="BO-0042"]');
    await row.getByText("Înregistrat", { exact: true }).waitFor();
    await expectText(row, /Bilet la ordin.*Primit.*RO18547290.*2\.500,00 RON.*31 mar 2027/, "textContent");

    await row.getByRole("button", { name: "Depune la bancă" }).click();
    const deposit = page.getByRole("dialog", { name: "Depunere la bancă" });
    await deposit.getByRole("button", { name: "Confirmă" }).click();
    await page.getByText("Depus la bancă — GL înregistrat").waitFor();
    await row.getByText("Depus la bancă", { exact: true }).waitFor();
    const offered = await row.getByRole("button").allTextContents();
    assert.deepEqual(offered, ["Marchează încasat", "Marchează refuzat", "Scontare", "Șterge"]);

    await row.getByRole("button", { name: "Marchează încasat" }).click();
    const collect = page.getByRole("dialog", { name: "Confirmare încasare" });
    await collect.getByRole("button", { name: "Confirmă" }).click();
    await page.getByText("Încasat — GL înregistrat").waitFor();
    await row.getByText("Încasat", { exact: true }).waitFor();
    await screen.getByRole("tab", { name: "Finalizate 1" }).waitFor();
    await screen.getByRole("tab", { name: "Active 0" }).waitFor();

    const [stored] = await invoke(page, "list_payment_instruments", { companyId });
    assert.equal(stored.status, "collected");
  });
});
