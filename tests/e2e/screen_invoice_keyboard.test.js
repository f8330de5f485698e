// An invoice made with the keyboard alone in Debian chromium against `tovanel --headless`:
// the form opens on the buyer, keeps the focus after the buyer is chosen, a product code
// typed in "Cod" fills the line, the catalogue pick is reached with Tab, Ctrl+S saves; Esc
// on a changed form asks before it leaves.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    return { id: e?.id ?? "", label: e?.getAttribute("aria-label") ?? "", name: e?.getAttribute("name") ?? "" };
  });

/** Presses Tab until the focus is on the field that `want` accepts; fails after `max` presses. */
async function tabTo(page, want, max = 40) {
  for (let i = 0; i < max; i++) {
    if (want(await focused(page))) return;
    await page.keyboard.press("Tab");
  }
  assert.fail(`focus never reached the field; last: ${JSON.stringify(await focused(page))}`);
}

test("invoice form: made and saved with the keyboard alone, Esc asks before leaving", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Tasta SRL", cui: "RO18547290", country: "RO" },
  });
  await invoke(page, "create_product", {
    companyId,
    input: { name: "Abonament suport", code: "SUP-12", unit: "luna", unitPrice: "250.00", vatRate: "21", vatCategory: "S", isService: true },
  });

  await withFailureShot(page, "invoice-keyboard", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    await page.getByTestId("invoices").waitFor();
    await page.keyboard.press("Control+n");
    const form = page.getByTestId("invoice-form");
    await form.waitFor();
    await page.waitForFunction(() => document.activeElement?.id === "invoice-buyer");

    // The buyer from the list with the keys; the focus stays in the buyer's field.
    await page.keyboard.type("Tasta");
    await form.getByRole("option", { name: /Client Tasta SRL/ }).waitFor();
    await page.keyboard.press("Enter");
    await form.getByTestId("contact-chosen").getByText("Client Tasta SRL").waitFor();
    assert.equal((await focused(page)).label, "Șterge selecția");

    // The product's code in "Cod" fills the line; the catalogue pick is one Tab further on.
    await tabTo(page, (f) => f.label === "Cod");
    await page.keyboard.type("sup-12");
    await page.keyboard.press("Enter");
    const line = form.locator('tr[data-line="1"]');
    await expectValue(line.locator("input[name=lineName]"), "Abonament suport");
    await expectValue(line.getByLabel("UM"), "luna");
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).name, "lineName");
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).label, "Alege din catalog");
    await tabTo(page, (f) => f.name === "lineQty", 3);
    await page.keyboard.press("Control+a");
    await page.keyboard.type("2");

    await page.keyboard.press("Control+s");
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").waitFor();
    const [saved] = (await invoke(page, "list_invoices", { filter: { companyId } })).items ?? [];
    const stored = await invoke(page, "get_invoice", { id: saved.id, companyId });
    assert.equal(stored.lines.length, 1);
    assert.equal(stored.lines[0].name, "Abonament suport");
    assert.equal(Number(stored.lines[0].quantity), 2);

    // Esc on a changed form asks; "no" stays, "yes" leaves for the list.
    await page.keyboard.press("Control+n");
    await form.waitFor();
    await page.waitForFunction(() => document.activeElement?.id === "invoice-buyer");
    await tabTo(page, (f) => f.name === "lineName");
    await page.keyboard.type("Ceva");
    const questions = [];
    page.once("dialog", (d) => {
      questions.push(d.message());
      void d.dismiss();
    });
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => true);
    await expectValue(form.locator('tr[data-line="1"] input[name=lineName]'), "Ceva");
    page.once("dialog", (d) => {
      questions.push(d.message());
      void d.accept();
    });
    await page.keyboard.press("Escape");
    await form.waitFor({ state: "detached" });
    await page.getByTestId("invoices").waitFor();
    assert.equal(questions.length, 2);
  });
});
