// The payment screens in Debian chromium against `tovanel --headless`: a partial payment
// recorded on the invoice detail, the rest from Payments tracking, the state seen in the
// invoice list and in tracking after each, and a EUR invoice paid at another rate than it
// was issued at, with its exchange difference.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `payments-${name}.png`), fullPage: true });

function isoDay(offsetDays) {
  const d = new Date(Date.now() + offsetDays * 86_400_000);
  return d.toISOString().slice(0, 10);
}

test("payments: partial then full payment, seen in the list and in tracking; EUR exchange difference", async () => {
  const { page, companyId } = await startWithCompany();
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Plăți SRL", cui: "RO18547290", country: "RO" },
  });
  const issue = async (extra) => {
    const inv = await invoke(page, "create_invoice_draft", {
      input: {
        companyId,
        contactId: contact.id,
        series: "FACT",
        issueDate: isoDay(0),
        dueDate: isoDay(60),
        lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
        ...extra,
      },
    });
    // Validation comes from the tax authority; here the back end is told directly.
    await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "VALIDATED", message: "test" });
    return inv;
  };
  const ron = await issue({});
  const eur = await issue({ currency: "EUR", exchangeRate: 4.97 });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };
  const listChip = async (number, text) => {
    await nav("facturi-emise");
    await page.getByTestId("invoices").locator(`tr[data-invoice="${number}"]`).getByText(text, { exact: false }).waitFor();
  };
  const trackingRow = (number) => page.getByTestId("payments-table").locator(`tr[data-invoice="${number}"]`);

  await withFailureShot(page, "payments-partial", async () => {
    await nav("facturi-emise");
    await page.getByTestId("invoices").locator('tr[data-invoice="FACT-0001"]').click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").getByText("FACT-0001").waitFor();
    await detail.getByRole("button", { name: "Înregistrează plata" }).click();
    const dialog = page.getByRole("dialog", { name: "Înregistrează plata" });
    // The whole balance is proposed; a smaller amount is a partial payment.
    await expectValue(dialog.locator("input[name=paymentAmount]"), "1.210,00");
    await dialog.locator("input[name=paymentAmount]").fill("400");
    await dialog.getByText("Plată parțială — sold rămas 810,00 RON").waitFor();
    await dialog.locator("input[name=paymentReference]").fill("OP 2247");
    await dialog.getByRole("button", { name: "Salvează plata" }).click();
    await page.getByText("Plată înregistrată.").waitFor();
    const card = detail.getByTestId("payments-card");
    await card.getByText("Parțial").waitFor();
    await card.getByText("ref. OP 2247").waitFor();
    await expectText(card.getByTestId("payments-balance"), /810,00 RON/, "textContent");
    await detail.getByTestId("timeline").getByText("sold rămas 810,00 RON").waitFor();
    await shot(page, "detail-partial");

    await listChip("FACT-0001", "Parțial");
    await nav("urmarire-plati");
    const row = trackingRow("FACT-0001");
    await row.getByText("Parțial").waitFor();
    await expectText(row, /1\.210,00400,00810,00/, "textContent");
  });

  await withFailureShot(page, "payments-full", async () => {
    const row = trackingRow("FACT-0001");
    await row.getByRole("button", { name: "Adaugă plată" }).click();
    const dialog = page.getByTestId("payment-dialog");
    await expectText(dialog.getByTestId("payment-subtitle"), /FACT-0001 · Client Plăți SRL · rest 810,00 RON/, "textContent");
    await dialog.getByText("OP 2247", { exact: false }).waitFor();
    await expectValue(dialog.locator("input[name=amount]"), "810,00");
    await dialog.getByText("Plata stinge integral restul facturii").waitFor();
    await dialog.getByRole("button", { name: "Salvează plata" }).click();
    await page.getByText("Plată adăugată cu succes").waitFor();
    await row.getByText("Plătită").waitFor();
    await row.getByRole("button", { name: "Vezi plățile" }).waitFor();
    const figures = await page.getByTestId("payment-figures").textContent();
    assert.match(figures, /Total încasat1\.210,00 RON( · 0,00 EUR)?1 factură achitată/);
    await shot(page, "tracking-paid");

    await listChip("FACT-0001", "Încasată");
    const summary = await invoke(page, "get_payment_summary", { invoiceId: ron.id, companyId });
    assert.deepEqual([summary.paidAmount, summary.paymentStatus, summary.payments.length], ["1210.00", "PAID", 2]);
  });

  await withFailureShot(page, "payments-eur", async () => {
    await nav("urmarire-plati");
    await trackingRow("FACT-0002").getByRole("button", { name: "Adaugă plată" }).click();
    const dialog = page.getByRole("dialog", { name: "Adaugă plată în valută" });
    await expectText(dialog.getByTestId("payment-subtitle"), /rest 1\.210,00 EUR \(emisă la curs 4,9700\)/, "textContent");
    await dialog.locator("input[name=amount]").fill("100");
    await dialog.locator("input[name=rate]").fill("4.9750");
    await expectValue(dialog.locator("input[name=equivalent]"), "497,50");
    const fx = dialog.getByTestId("fx-difference");
    await fx.waitFor();
    assert.equal(
      (await fx.textContent()).replace(/\s+/g, " ").trim(),
      "Diferență de curs favorabilă: +0,50 RON · 100 × (4,9750 − 4,9700). Se înregistrează automat ca venit financiar în contul 765 (nefavorabilă → cheltuială 665).",
    );
    await dialog.locator("input[name=rate]").fill("4.9600");
    await fx.getByText("Diferență de curs nefavorabilă: −1,00 RON").waitFor();
    await shot(page, "eur-dialog");
    await dialog.getByRole("button", { name: "Salvează plata" }).click();
    await dialog.waitFor({ state: "detached" });
    await trackingRow("FACT-0002").getByText("Parțial").waitFor();
    const [p] = await invoke(page, "list_payments", { invoiceId: eur.id, companyId });
    assert.deepEqual([p.amount, p.currency], ["100", "EUR"]);
  });
});
