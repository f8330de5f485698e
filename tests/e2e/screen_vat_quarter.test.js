// A company that pays VAT by the quarter, under cash VAT: with September picked, every VAT
// screen shows the third quarter — the return's card and its computation, the D300 and D394
// dialogs (the D394 ticked for cash VAT), the VAT summary, the reconciliation, the overview's
// VAT position — and the VAT close settles the whole quarter, leaving 4427 empty.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

const QUARTER = "Trimestrul III 2026";

test("quarterly cash-VAT payer: the VAT screens and the VAT close work by the quarter", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "update_company", { id: companyId, input: { vatPayer: true, cashVat: true, vatPeriod: "quarterly" } });
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  // July and August paid, September not: under cash VAT the quarter owes 210 + 420.
  for (const [day, price, paid] of [
    ["2026-07-10", 1000, "2026-07-20"],
    ["2026-08-10", 2000, "2026-08-20"],
    ["2026-09-10", 1000, null],
  ]) {
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "FACT", issueDate: day, dueDate: day,
        lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: price, vatRate: 21, vatCategory: "S" }],
      },
    });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
    if (paid) {
      await invoke(page, "add_payment", {
        args: { invoiceId: draft.id, companyId, amount: (price * 1.21).toFixed(2), currency: "RON", paidAt: paid, method: "transfer" },
      });
    }
  }
  await invoke(page, "generate_gl_entries", { companyId, periodFrom: "2026-07-01", periodTo: "2026-09-30" });
  await scriptDialogs(page);

  await withFailureShot(page, "vat-quarter-declarations", async () => {
    await page.locator("[data-nav=declaratii]").click();
    const screen = page.getByTestId("declarations");
    await screen.getByTestId("decl-month").click();
    await screen.locator(".popover").getByRole("button", { name: "Sep", exact: true }).click();
    const card = screen.getByTestId("d300-card");
    await card.getByText(QUARTER, { exact: true }).waitFor();
    assert.equal(await card.getByTestId("due-D300").textContent(), "25 oct 2026");
    await screen.locator('[data-decl="D394"]').getByText(QUARTER, { exact: true }).waitFor();
    await card.getByRole("button", { name: "Calculează" }).click();
    await expectText(screen.getByTestId("d300-detail").getByTestId("d300-sales"), /21%\s+S\s+3\.000,00\s+630,00/);
    await page.screenshot({ path: join(artifacts, "vat-quarter-declarations.png"), fullPage: true });
    await card.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const dialog = page.getByTestId("d300-export-dialog");
    await dialog.getByText("Perioada declarată: 01.07.2026 – 30.09.2026").waitFor();
    assert.equal(await dialog.getByLabel("Tip decont").inputValue(), "T");
    await dialog.getByRole("button", { name: "Anulează" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "vat-quarter-reports", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByTestId("decl-month").click();
    await reports.locator(".popover").getByRole("button", { name: "Sep", exact: true }).click();
    await reports.getByTestId("decl-month").getByText("Septembrie 2026").waitFor();
    const summary = reports.getByTestId("view-tva");
    await summary.getByText(`TVA colectată pe cote — ${QUARTER}`).waitFor();
    await summary.getByText(`Facturi emise — ${QUARTER}`).waitFor();
    await reports.getByRole("tab", { name: "D394", exact: true }).click();
    await reports.getByTestId("view-d394").getByRole("button", { name: "Export oficial ANAF" }).click();
    const dialog = page.getByTestId("d394-dialog");
    await dialog.getByText("Perioada declarată: 01.07.2026 – 30.09.2026").waitFor();
    assert.equal(await dialog.getByLabel("Tip D394").inputValue(), "T");
    assert.equal(await dialog.getByLabel("Sistem TVA la încasare").isChecked(), true);
    await dialog.getByRole("button", { name: "Anulează" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "vat-quarter-ledger", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByLabel("Luna", { exact: true }).fill("09.2026");
    await screen.getByRole("tab", { name: "Reconciliere D300" }).click();
    const rec = screen.getByTestId("gl-reconciliation");
    await rec.getByText(`Reconciliere GL ↔ D300 — ${QUARTER}`).waitFor();
    await expectText(rec.locator("tr[data-vat=collected]"), /630,00.*630,00.*OK/, "textContent");
    await screen.getByRole("tab", { name: "Închideri" }).click();
    const vat = screen.getByTestId("gl-vat-close");
    await vat.getByText(`Închidere TVA — ${QUARTER}`).waitFor();
    await vat.getByRole("button", { name: "Rulează acum" }).click();
    await page.getByText("Închidere TVA: de plată 630,00 lei (4423).").waitFor();
  });
  // July and August are settled with September: nothing is left on 4427 or 4426.
  const balance = await invoke(page, "trial_balance", { companyId, periodFrom: "2026-07-01", periodTo: "2026-09-30" });
  const closing = (code) => {
    const row = balance.rows.find((r) => r.accountCode === code);
    return row ? Number(row.closingDebit) - Number(row.closingCredit) : 0;
  };
  assert.deepEqual([closing("4427"), closing("4426"), closing("4423"), closing("4428")], [0, 0, -630, -210]);

  await withFailureShot(page, "vat-quarter-dashboard", async () => {
    await page.locator("[data-nav=privire]").click();
    const dash = page.getByTestId("dashboard");
    await dash.locator(".dash-month > button[aria-haspopup=dialog]").click();
    const calendar = dash.locator(".dash-calendar");
    const now = new Date();
    const steps = now.getFullYear() * 12 + now.getMonth() - (2026 * 12 + 8);
    for (let i = 0; i < Math.abs(steps); i++) {
      await calendar.getByRole("button", { name: steps > 0 ? "Luna anterioară" : "Luna următoare" }).click();
    }
    await calendar.locator("b").getByText("Septembrie 2026").waitFor();
    await calendar.locator("button.day:not(.other)", { hasText: /^15$/ }).click();
    // The overview was drawn before the company became a quarterly payer: asked again.
    await dash.getByRole("button", { name: "Reîmprospătează" }).click();
    const figure = dash.locator("[data-figure=vat]");
    await figure.locator("[data-vat-kind=payable]").waitFor();
    await expectText(figure.locator(".dash-number"), /^630,00 RON$/);
  });
});
