// The declarations desk: March's VAT return computed, its official export refused by the
// validator and written anyway, the filing found and its month locked (March's invoice can no
// longer be reopened), the filing's status kept by hand.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, expectValue, fakeDukKit, invoke, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

async function invoiceOfMarch(page, companyId, contactId) {
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
      lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
}

test("declarations: compute March, export refused then anyway, filing locks the month, status by hand", async () => {
  // The kit finds a checksum error in every file.
  const kit = fakeDukKit(["D300"], `printf 'E: Suma de control invalidă\\n' > "$7"\necho Erori\n`);
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: kit });
  const alfa = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  await invoiceOfMarch(page, companyId, alfa.id);
  const out = tempFolder("d300-out-");
  const refusedPath = join(out, "refused.xml");
  const writtenPath = join(out, "d300-2026-03.xml");
  const asked = await scriptDialogs(page, { saves: [refusedPath, writtenPath] });

  await withFailureShot(page, "declarations-compute", async () => {
    await page.locator("[data-nav=declaratii]").click();
    const screen = page.getByTestId("declarations");
    await screen.getByTestId("decl-month").click();
    await screen.locator(".popover").getByRole("button", { name: "Mar", exact: true }).click();
    await screen.getByTestId("decl-month").getByText("Martie").waitFor();
    const card = screen.getByTestId("d300-card");
    await card.getByText("Necalculat", { exact: true }).waitFor();
    assert.equal(await card.getByTestId("due-D300").textContent(), "25 apr 2026");
    await card.getByRole("button", { name: "Calculează" }).click();
    const detail = screen.getByTestId("d300-detail");
    await expectText(detail.getByTestId("d300-sales"), /21%\s+S\s+1\.000,00\s+210,00/);
    await expectText(detail.getByTestId("d300-balance"), /TVA de plată\s+210,00 RON/);
    await card.getByText("De depus", { exact: true }).waitFor();
    // A deduction typed for the working extract leaves the return's own row 34 as it is.
    await detail.getByLabel("Ajustare manuală TVA deductibilă").fill("250,50");
    await detail.getByRole("button", { name: "Resetează la valoarea calculată" }).waitFor();
    await expectText(detail.getByTestId("d300-balance"), /TVA de plată\s+210,00 RON/);
    await detail.getByRole("button", { name: "Resetează la valoarea calculată" }).click();
  });

  await withFailureShot(page, "declarations-preview", async () => {
    const screen = page.getByTestId("declarations");
    await screen.getByTestId("d300-card").getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const dialog = page.getByTestId("d300-export-dialog");
    await dialog.getByText("Perioada declarată: 01.03.2026 – 31.03.2026").waitFor();
    const preview = dialog.getByRole("button", { name: "Vizualizează / Editează XML" });
    assert.equal(await preview.isDisabled(), true);
    await dialog.getByLabel("Nume declarant", { exact: true }).fill("Popescu");
    await dialog.getByLabel("Prenume declarant", { exact: true }).fill("Ana");
    await dialog.getByLabel("Cod CAEN principal").fill("620");
    await dialog.getByText("Codul CAEN trebuie să aibă exact 4 cifre.").waitFor();
    assert.equal(await preview.isDisabled(), true);
    await dialog.getByLabel("Cod CAEN principal").fill("6201");
    // A quarter declared from March covers January to March.
    await dialog.getByLabel("Tip decont").selectOption("T");
    await dialog.getByText("Perioada declarată: 01.01.2026 – 31.03.2026").waitFor();
    await dialog.getByLabel("Tip decont").selectOption("L");
    await preview.click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.getByText("d300-2026-03.xml").first().waitFor();
    await viewer.getByRole("button", { name: "Re-validează (DUK)" }).click();
    await viewer.getByTestId("duk-answer").getByText("Validatorul a raportat 1 eroare/erori:").waitFor();
    await viewer.getByTestId("duk-answer").getByText("Suma de control invalidă").waitFor();
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "declarations-export", async () => {
    const screen = page.getByTestId("declarations");
    await screen.getByTestId("d300-card").getByRole("button", { name: "Export XML oficial" }).click();
    const dialog = page.getByTestId("d300-export-dialog");
    // The header typed for the preview is offered again.
    assert.equal(await dialog.getByLabel("Nume declarant", { exact: true }).inputValue(), "Popescu");
    await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();

    await page.getByText("DUKIntegrator a găsit erori. Corectați-le sau exportați oricum.").waitFor();
    const issues = screen.getByTestId("decl-issues");
    await issues.locator("[data-severity=error]", { hasText: "Suma de control invalidă" }).waitFor();
    await screen.getByTestId("d300-card").getByText("Erori DUK", { exact: true }).waitFor();
    assert.equal(existsSync(refusedPath), false);
    assert.equal(asked[0].options.defaultPath, "d300-2026-03.xml");
    assert.deepEqual(await invoke(page, "list_declaration_filings", { companyId }), []);

    await issues.getByRole("button", { name: "Exportă oricum (ignoră DUK)" }).click();
    await page.getByText(`D300 oficial salvat: ${writtenPath} (erorile DUK au fost ignorate)`).waitFor();
    assert.equal((await page.getByText("DUK: valid").count()), 0);
    assert.match(readFileSync(writtenPath, "utf8"), /<declaratie300[^>]* luna="3"[^>]* an="2026"/);
    assert.equal(await screen.getByTestId("decl-issues").count(), 0);
    await page.screenshot({ path: join(artifacts, "declarations.png"), fullPage: true });
  });

  await withFailureShot(page, "declarations-filing", async () => {
    const row = page.getByTestId("decl-filings").locator('tr[data-filing="D300 2026-03"]');
    await row.waitFor();
    assert.equal(await row.getByLabel("Status").inputValue(), "EXPORTED");
    await row.getByLabel("Status").selectOption("SUBMITTED");
    await expectValue(row.getByLabel("Status"), "SUBMITTED");
    // The statuses are named, never shown by their codes.
    assert.doesNotMatch(await page.getByTestId("decl-filings").innerText(), /EXPORTED|SUBMITTED|ACCEPTED|REJECTED/);
    // The option's text stands in the list before the change is stored: wait for the store.
    let filing;
    for (const until = Date.now() + 15000; Date.now() < until; ) {
      [filing] = await invoke(page, "list_declaration_filings", { companyId });
      if (filing.anafStatus === "SUBMITTED") break;
      await page.waitForTimeout(100);
    }
    assert.equal(filing.anafStatus, "SUBMITTED");
  });

  await withFailureShot(page, "declarations-to-reports", async () => {
    // The D390 card opens its view of the reports screen, which loads the month's statement.
    await page.getByTestId("declarations").locator("[data-decl=D390]").getByRole("button", { name: "Calculează" }).click();
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D390", selected: true }).waitFor();
    await reports.getByTestId("view-d390").waitFor();
  });

  await withFailureShot(page, "declarations-locked", async () => {
    // The filing locked March: its invoice can no longer be reopened for editing.
    await page.locator("[data-nav=facturi-emise]").click();
    await page.locator("tr.clickable", { hasText: "Client Alfa SRL" }).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Devalidează" }).click();
    await page.getByRole("dialog", { name: "Devalidare factură" }).getByRole("button", { name: "Devalidează" }).click();
    await page.getByText(/Perioada martie 2026 este blocată .* devalidarea este interzisă/).waitFor();
    assert.equal((await invoke(page, "list_invoices", { filter: { companyId } })).items[0].status, "VALIDATED");
  });
});
