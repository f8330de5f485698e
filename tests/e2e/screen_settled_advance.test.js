// A final invoice of 8,000 + 1,680 VAT settles a paid advance of 5,000 + 1,050: its detail,
// the invoices list and the payments screen all ask the 3,630 left, and a bank statement
// whose balances do not add up brings that receipt in with a warning naming the difference,
// then asks before the receipt is matched to the invoice.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

/** An MT940 statement of one credit of 3,630 whose closing balance is 10 lei short. */
function unbalanced(day) {
  const yymmdd = day.slice(2).replaceAll("-", "");
  return [
    ":20:EXTRAS-AVANS",
    ":25:RO49AAAA1B31007593840000",
    ":28C:1/1",
    `:60F:C${yymmdd}RON1000,00`,
    `:61:${yymmdd}${yymmdd.slice(2)}C3630,00NTRFNONREF`,
    ":86:Plata factura FACT-0002 Client Avans SRL",
    `:62F:C${yymmdd}RON4620,00`,
    "",
  ].join("\r\n");
}

test("settled advance: one balance due everywhere; an unbalanced statement warns and asks", async () => {
  const { page, companyId } = await startWithCompany();
  const today = new Date().toISOString().slice(0, 10);
  const work = mkdtempSync(join(tmpdir(), "advance-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const file = join(work, "extras.sta");
  writeFileSync(file, unbalanced(today));
  await invoke(page, "create_bank_account", {
    args: { companyId, iban: "RO49AAAA1B31007593840000", bankName: "Banca Y", currency: "RON" },
  });
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Avans SRL", cui: "RO14399840", country: "RO", vatPayer: true },
  });
  const issue = async (unitPrice, extra = {}, settle = null) => {
    const inv = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "FACT", issueDate: today, dueDate: today, ...extra,
        lines: [{ name: "Lucrare", quantity: 1, unit: "buc", unitPrice, vatRate: 21, vatCategory: "S" }],
      },
    });
    if (settle) await settle(inv);
    await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "VALIDATED", message: "test" });
    return inv;
  };
  const advance = await issue(5000, { invoiceKind: "advance" });
  await invoke(page, "add_payment", {
    args: { invoiceId: advance.id, companyId, amount: "6050.00", currency: "RON", paidAt: today, method: "transfer" },
  });
  const final = await issue(8000, {}, (inv) =>
    invoke(page, "create_advance_settlement", {
      input: { companyId, finalInvoiceId: inv.id, advanceInvoiceId: advance.id, advanceBase: "5000.00", advanceVat: "1050.00", advanceVatRate: "21" },
    }),
  );
  const asked = await scriptDialogs(page, { confirms: [false, true] });

  await withFailureShot(page, "settled-advance-screens", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    const row = page.locator(`tr[data-invoice="${final.fullNumber}"]`);
    await expectText(row, /3\.630,00/, "textContent");
    await row.click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("detail-totals").getByText("Total 3.630,00 RON").waitFor();
    await expectText(detail.getByTestId("payments-balance"), /Sold rămas de încasat\s*3\.630,00 RON/, "textContent");

    await page.locator("[data-nav=urmarire-plati]").click();
    const tracked = page.locator("tr", { hasText: final.fullNumber });
    await expectText(tracked, /3\.630,00\s*0,00\s*3\.630,00/, "textContent");
  });

  await withFailureShot(page, "settled-advance-bank", async () => {
    const link = page.locator("[data-nav=import-bancar]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    const screen = page.getByTestId("bank-import");
    await screen.getByTestId("bank-file").setInputFiles(file);
    // A warning, not the success text, and it says by how much the balances miss.
    await page.getByText(/^Extras importat cu avertisment \(1 tranzacție\): Verificarea soldurilor: sold inițial\(1\.000,00\) \+ rulaj\(3\.630,00\) ≠ sold final\(4\.620,00\), diferență 10,00\./).waitFor();
    assert.equal(await page.getByText("1 tranzacție importată", { exact: true }).count(), 0);
    const statement = screen.getByTestId("bank-statement");
    assert.equal(await statement.getByTestId("bank-integrity").textContent(), "⚠ Eroare verificare");
    const credit = statement.getByTestId("bank-lines").locator("tbody tr", { hasText: "FACT-0002" });
    await credit.click();
    const suggestion = statement.getByTestId("bank-suggestion");
    await expectText(suggestion, /4111.*FACT-0002.*Client Avans SRL.*3\.630,00/, "textContent");
    // Declined first: nothing is recorded; then confirmed.
    await suggestion.getByRole("button", { name: "Confirmă" }).click();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await invoke(page, "list_payments", { invoiceId: final.id, companyId })).length, 0);
    await suggestion.getByRole("button", { name: "Confirmă" }).click();
    await page.getByText("Potrivire confirmată și plată înregistrată.").waitFor();
    const summary = await invoke(page, "get_payment_summary", { invoiceId: final.id, companyId });
    assert.equal(summary.paymentStatus, "PAID");
  });
  assert.deepEqual(
    asked.filter((a) => a.cmd === "plugin:dialog|message").map((a) => a.title),
    ["Extras cu solduri neverificate", "Extras cu solduri neverificate"],
  );
});
