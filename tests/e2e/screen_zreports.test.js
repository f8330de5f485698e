// Z reports and the cash receipt's invoice field in Debian chromium against
// `tovanel --headless`: a Z report of cash 100 and card 50.50 totals 150.50, takes its VAT
// breakdown and is posted to the ledger; the receipt form finds only the company's own
// invoices.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `zreports-${name}.png`), fullPage: true });

test("Z report posted and a receipt tied to the company's invoice", async () => {
  const data = tempFolder("tovanel-zreports-");
  const { page, companyId } = await startWithCompany({ XDG_DATA_HOME: data });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };

  await withFailureShot(page, "zreports-post", async () => {
    await nav("bonuri-fiscale");
    const screen = page.getByTestId("fiscal-receipts");
    await screen.getByText("Niciun Raport Z.").waitFor();
    await screen.getByRole("button", { name: "Raport Z nou" }).click();
    const form = page.getByTestId("z-form");
    await form.locator("input[name=numerar]").fill("100");
    await form.locator("input[name=card]").fill("50.50");
    await form.locator("input[name=tichete]").fill("");
    await expectValue(form.getByTestId("z-total"), "150.50");
    await page.getByRole("dialog").getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Bon creat.").waitFor();

    const panel = page.getByTestId("z-panel");
    await panel.getByText("Raport Z 1 / CASA1").waitFor();
    await expectText(panel.getByTestId("z-figure-total"), /150,50/, "textContent");
    const vat = panel.getByTestId("z-vat");
    await vat.getByText("Nicio cotă TVA. Adăugați cel puțin una.").waitFor();
    await vat.getByRole("button", { name: "Adaugă cotă" }).click();
    await vat.getByLabel("Cotă").selectOption("21");
    await vat.getByLabel("Bază").fill("124.38");
    // One ban apart still saves; two do not.
    await vat.getByLabel("TVA", { exact: true }).fill("26.13");
    await vat.getByText("Σ(bază+TVA) = 150,51 RON ✓").waitFor();
    await vat.getByLabel("TVA", { exact: true }).fill("26.14");
    await vat.getByText("≠ Total Z (150,50)").waitFor();
    assert.ok(await vat.getByRole("button", { name: "Salvează linii TVA" }).isDisabled());
    await vat.getByLabel("TVA", { exact: true }).fill("26.12");
    await vat.getByText("Σ(bază+TVA) = 150,50 RON ✓").waitFor();
    await vat.getByRole("button", { name: "Salvează linii TVA" }).click();
    await page.getByText("Linii TVA salvate.").waitFor();
    await panel.getByText("Nicio factură emisă în data", { exact: false }).waitFor();

    await panel.getByRole("button", { name: "Contabilizează", exact: true }).click();
    await page.getByText("Bon contabilizat în GL.").waitFor();
    await panel.getByText("Contabilizat", { exact: true }).waitFor();
    await panel.locator('tr[data-vat-line="21"]').getByText("150,50").waitFor();
    // Once posted the breakdown is read-only.
    assert.equal(await vat.getByRole("button", { name: "Adaugă cotă" }).count(), 0);
    assert.equal(await vat.getByRole("button", { name: "Salvează linii TVA" }).count(), 0);
    await shot(page, "posted");

    const [z] = await invoke(page, "list_fiscal_receipts", { companyId });
    assert.equal(z.status, "POSTED");
    assert.equal(z.total, "150.50");
    const detail = await invoke(page, "get_fiscal_receipt", { id: z.id, companyId });
    assert.deepEqual(
      detail.vatLines.map((l) => [l.rate, l.baza, l.tva]),
      [["21", "124.38", "26.12"]],
    );
    await panel.getByRole("button", { name: "Închide" }).click();
    const row = screen.locator('tr[data-z="CASA1-1"]');
    await expectText(row, /150,50/, "textContent");
    await row.getByText("Contabilizat").waitFor();
    // The list reads each rate's VAT from the posted breakdown; rates it lacks show "—".
    await expectText(row, /26,12/, "textContent");
    assert.match(await row.textContent(), /—/);
  });

  await withFailureShot(page, "zreports-receipt-invoice", async () => {
    const contact = await invoke(page, "create_contact", {
      input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
    });
    const line = { name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" };
    const invoice = await invoke(page, "create_invoice_draft", {
      input: { companyId, contactId: contact.id, series: "FACT", issueDate: "2026-03-02", dueDate: "2026-03-30", lines: [line] },
    });
    const other = await invoke(page, "create_company", {
      input: { cui: "RO11223342", legalName: "Alta SRL", address: "Str. B 2", city: "Cluj-Napoca", county: "CJ" },
    });
    const otherContact = await invoke(page, "create_contact", {
      input: { companyId: other.id, contactType: "CUSTOMER", legalName: "Client Beta SRL", cui: "RO18547290", country: "RO" },
    });
    await invoke(page, "create_invoice_draft", {
      input: {
        companyId: other.id,
        contactId: otherContact.id,
        series: "ALT",
        issueDate: "2026-03-02",
        dueDate: "2026-03-30",
        lines: [line],
      },
    });

    await nav("chitante");
    const screen = page.getByTestId("receipts");
    await screen.getByRole("button", { name: "Chitanță nouă" }).click();
    const dialog = page.getByRole("dialog");
    const search = dialog.locator("input[name=invoiceSearch]");
    await search.fill("ALT");
    await dialog.getByText("Nicio factură pentru „ALT”.").waitFor();
    await search.fill("FACT");
    await dialog.getByRole("option", { name: /FACT-0001/ }).click();
    await dialog.getByTestId("invoice-chosen").getByText("FACT-0001").waitFor();
    await dialog.locator("input[name=amount]").fill("121");
    await dialog.locator("input[name=payerName]").fill("Ion Popescu");
    await dialog.getByRole("button", { name: "Emite chitanță" }).click();
    await dialog.waitFor({ state: "detached" });
    await screen.locator('tr[data-receipt="CH-1"]').getByText("FACT-0001").waitFor();
    const [receipt] = await invoke(page, "list_receipts", { companyId });
    assert.equal(receipt.invoiceId, invoice.id);
    await shot(page, "receipt");
  });
});
