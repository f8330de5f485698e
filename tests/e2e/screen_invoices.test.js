// The invoice screens in Debian chromium against `tovanel --headless`: a customer invoice
// made through the editor and both pickers, its VAT breakdown and stored totals, editing
// the draft, duplicating, a storno found among the storned invoices, a recurring
// template created, paused and resumed, and an advance settled on a final invoice.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `invoices-${name}.png`), fullPage: true });

test("invoices: create through the pickers, edit, duplicate, storno, recurring template", async () => {
  const { page, companyId } = await startWithCompany();
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  await invoke(page, "create_product", {
    companyId,
    input: { name: "Consultanță IT", code: "CIT", unit: "ora", unitPrice: "100.00", vatRate: "21", vatCategory: "S", isService: true },
  });
  const stored = (id) => invoke(page, "get_invoice", { id, companyId });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };

  let firstId;
  await withFailureShot(page, "invoices-create", async () => {
    await nav("facturi-emise");
    const list = page.getByTestId("invoices");
    await list.getByText("Nicio factură emisă.", { exact: false }).waitFor();
    await page.getByRole("button", { name: /Factură nouă/ }).click();
    const form = page.getByTestId("invoice-form");
    await form.getByText("Seria FACT · număr 0001 generat automat").waitFor();
    // 9 % holds for deliveries up to the end of July 2026; the due date follows the issue date.
    await form.locator("input[name=issueDate]").fill("2026-07-15");
    await expectValue(form.locator("input[name=dueDate]"), "14.08.2026");

    // The buyer through the contact picker: one letter asks nothing, two find the client.
    const buyer = form.getByPlaceholder("Caută client (nume sau CUI)…");
    await buyer.fill("A");
    await form.getByText("Tastați cel puțin 2 caractere…").waitFor();
    await buyer.fill("Alfa");
    await form.getByRole("option", { name: /Client Alfa SRL/ }).waitFor();
    await buyer.press("Enter");
    await form.getByTestId("contact-chosen").getByText("Client Alfa SRL").waitFor();

    // Line 1 from the catalogue, quantity 3; line 2 typed, at 9 %.
    const line = (n) => form.locator(`tr[data-line="${n}"]`);
    await line(1).getByRole("button", { name: "Alege din catalog" }).click();
    await line(1).getByPlaceholder("Caută articol…").fill("Consul");
    await line(1).getByRole("option", { name: /Consultanță IT/ }).click();
    await expectValue(line(1).locator("input[name=lineName]"), "Consultanță IT");
    await expectValue(line(1).getByLabel("UM"), "ora");
    await line(1).getByLabel("Cant.").fill("3");
    await form.getByRole("button", { name: /Adaugă linie/ }).click();
    await line(2).locator("input[name=lineName]").fill("Carte tehnică");
    await line(2).getByLabel("Cant.").fill("2");
    await line(2).getByLabel("Preț unitar").fill("45,50");
    await line(2).getByLabel("TVA %").selectOption("9");
    await expectValue(line(2).getByLabel("Categorie"), "S");
    assert.equal(await line(2).locator("[data-cell=net]").textContent(), "91,00");
    assert.equal(await line(2).locator("[data-cell=gross]").textContent(), "99,19");

    // The breakdown, 21 % first.
    const totals = form.getByTestId("totals-card");
    const groups = await totals.locator(".vat-group").evaluateAll((els) => els.map((e) => e.dataset.rate));
    assert.deepEqual(groups, ["21", "9"]);
    const text = (await totals.textContent()).replace(/\s+/g, " ");
    for (const part of ["Baza 21%300,00", "TVA 21%63,00", "Baza 9%91,00", "TVA 9%8,19", "Total TVA71,19"]) assert.ok(text.includes(part), part);
    assert.equal(await form.getByTestId("grand-total").textContent(), "462,19 RON");
    await shot(page, "editor");

    await form.getByRole("button", { name: "Salvează ca schiță" }).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").waitFor();
    assert.equal(await detail.getByTestId("invoice-number").textContent(), "FACT-0001");
    const { items } = await invoke(page, "list_invoices", { filter: { companyId } });
    firstId = items[0].id;
    const saved = await stored(firstId);
    assert.deepEqual(
      [saved.invoice.subtotalAmount, saved.invoice.vatAmount, saved.invoice.totalAmount, saved.invoice.status, saved.invoice.contactId],
      ["391.0", "71.19", "462.19", "DRAFT", contact.id],
    );
    assert.deepEqual(
      saved.lines.map((l) => [l.name, l.quantity, l.unitPrice, l.vatRate, l.subtotalAmount, l.vatAmount, l.revenueKind]),
      [
        ["Consultanță IT", "3", "100", "21", "300", "63", "service"],
        ["Carte tehnică", "2", "45.5", "9", "91.0", "8.19", "goods"],
      ],
    );
    // The screen's total is the stored one.
    await expectText(detail.getByTestId("detail-totals"), /Total 462,19 RON/, "textContent");
    await expectText(detail.getByTestId("client-card"), /Client Alfa SRL/, "textContent");
    await shot(page, "detail");
  });

  await withFailureShot(page, "invoices-edit", async () => {
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Mai multe acțiuni" }).click();
    await detail.getByTestId("detail-menu").getByRole("button", { name: "Editează" }).click();
    const form = page.getByTestId("invoice-form");
    await form.getByText("Seria FACT · număr 0001").waitFor();
    await form.getByTestId("contact-chosen").getByText("Client Alfa SRL").waitFor();
    const line2 = form.locator('tr[data-line="2"]');
    await expectValue(line2.locator("input[name=lineName]"), "Carte tehnică");
    await expectValue(form.locator("input[name=issueDate]"), "15.07.2026");
    // The copy and the storno are dated today, past the 9 % rate's end: the draft moves to 11 %.
    await line2.getByLabel("Cant.").fill("3");
    await line2.getByLabel("TVA %").selectOption("11");
    assert.equal(await form.getByTestId("grand-total").textContent(), "514,52 RON");
    // A line can be the sale of a fixed asset, booked outside the turnover.
    await line2.getByLabel("Vânzare de mijloc fix (venit în 7583)").check();
    await form.getByRole("button", { name: "Salvează modificările" }).click();
    await detail.getByTestId("invoice-number").waitFor();
    const saved = await stored(firstId);
    assert.deepEqual([saved.invoice.fullNumber, saved.invoice.subtotalAmount, saved.invoice.vatAmount, saved.invoice.totalAmount], ["FACT-0001", "436.5", "78.02", "514.52"]);
    assert.deepEqual(saved.lines.map((l) => l.revenueKind), ["service", "fixed_asset"]);
    await expectText(detail.getByTestId("detail-totals"), /Total 514,52 RON/, "textContent");
  });

  await withFailureShot(page, "invoices-duplicate", async () => {
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Mai multe acțiuni" }).click();
    await detail.getByTestId("detail-menu").getByRole("button", { name: "Duplică" }).click();
    await page.getByText("Factură duplicată.").waitFor();
    await detail.getByTestId("invoice-number").getByText("FACT-0002").waitFor();
    const { items } = await invoke(page, "list_invoices", { filter: { companyId } });
    const copy = items.find((i) => i.fullNumber === "FACT-0002");
    assert.deepEqual([copy.status, copy.totalAmount, copy.contactId], ["DRAFT", "514.52", contact.id]);
  });

  await withFailureShot(page, "invoices-storno", async () => {
    // Validation comes from the tax authority; here the back end is told directly.
    await invoke(page, "set_invoice_status", { id: firstId, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: firstId, companyId, status: "VALIDATED", message: "test" });
    await nav("facturi-emise");
    const list = page.getByTestId("invoices");
    const row = list.locator('tr[data-invoice="FACT-0001"]');
    await row.getByText("Validată").waitFor();
    await expectText(list.locator(".page-head p"), /^2 facturi · Firma Test SRL$/, "textContent");
    await row.getByRole("button", { name: "Mai multe" }).click();
    await page.getByTestId("row-menu").getByRole("button", { name: "Storno" }).click();
    const form = page.getByTestId("storno-form");
    assert.equal(await form.getByRole("button", { name: "Stornează" }).isDisabled(), true);
    await form.getByPlaceholder("Motivul stornării…").fill("Retur integral");
    await form.getByRole("button", { name: "Stornează" }).click();
    await page.getByText("Factură storno creată: SFACT-0003").waitFor();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").getByText("SFACT-0003").waitFor();
    await expectText(detail.getByTestId("detail-totals"), /Total -514,52 RON/, "textContent");
    assert.equal((await stored(firstId)).invoice.status, "STORNED");

    await nav("stornate");
    const storned = page.getByTestId("storned");
    const srow = storned.locator('tr[data-invoice="FACT-0001"]');
    await srow.waitFor();
    assert.equal(await storned.locator("tbody tr").count(), 1);
    const cells = await srow.locator("td").allTextContents();
    assert.deepEqual([cells[0], cells[2].trim(), cells[3], cells[4].trim()], ["FACT-0001", "CA Client Alfa SRL", "514,52 RON", "↺ Stornată"]);
    await expectText(storned.locator(".page-head p"), /^1 factură cu status Stornată · Firma Test SRL$/, "textContent");
    await shot(page, "storned");
    await srow.click();
    await page.getByTestId("invoice-detail").getByTestId("invoice-number").getByText("FACT-0001").waitFor();
  });

  await withFailureShot(page, "invoices-recurring", async () => {
    await nav("facturi-recurente");
    const screen = page.getByTestId("recurring");
    await screen.getByText("Niciun șablon recurent.", { exact: false }).waitFor();
    await screen.getByRole("button", { name: "Șablon nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Introduceți un nume pentru șablon.").waitFor();
    await dialog.locator("input[name=templateName]").fill("Abonament mentenanță");
    const client = dialog.getByPlaceholder("Caută client (nume sau CUI)…");
    await client.fill("Alfa");
    await dialog.getByRole("option", { name: /Client Alfa SRL/ }).click();
    await dialog.locator("input[name=dayOfMonth]").fill("31");
    await expectValue(dialog.locator("input[name=dayOfMonth]"), "28");
    await dialog.locator('tr[data-line="1"]').getByLabel("Preț unitar").fill("250");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Factură recurentă creată cu succes").waitFor();
    const row = screen.locator('tr[data-template="Abonament mentenanță"]');
    await row.waitFor();
    const [tpl] = await invoke(page, "list_recurring_invoices", { companyId });
    assert.deepEqual([tpl.clientId, tpl.frequency, tpl.dayOfMonth, tpl.series, tpl.active], [contact.id, "monthly", 28, "FACT", true]);  // the company's own series
    assert.deepEqual(JSON.parse(tpl.linesJson), [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 250, vatRate: 21, vatCategory: "S" }]);
    await expectText(row, /Lunar · ziua 28/, "textContent");

    const active = row.getByRole("switch", { name: "Activ" });
    await active.click();
    await page.getByText("Status șablon actualizat.").first().waitFor();
    await row.getByText("inactiv").waitFor();
    assert.equal((await invoke(page, "list_recurring_invoices", { companyId }))[0].active, false);
    await screen.getByRole("tab", { name: /Inactive/ }).click();
    await row.waitFor();
    await shot(page, "recurring-paused");
    await screen.getByRole("tab", { name: /Toate/ }).click();
    await active.click();
    await page.waitForFunction(() => document.querySelector('[role=switch][aria-label="Activ"]')?.getAttribute("aria-checked") === "true");
    assert.equal((await invoke(page, "list_recurring_invoices", { companyId }))[0].active, true);
    await shot(page, "recurring");
  });

  await withFailureShot(page, "invoices-awkward-totals", async () => {
    // Prices past the cent, halves and a reverse-charge line: the shown totals are the stored ones.
    await nav("facturi-emise");
    await page.getByRole("button", { name: /Factură nouă/ }).click();
    const form = page.getByTestId("invoice-form");
    const buyer = form.getByPlaceholder("Caută client (nume sau CUI)…");
    await buyer.fill("Alfa");
    await form.getByRole("option", { name: /Client Alfa SRL/ }).click();
    const rows = [
      ["Ore", "12.5", "3,333", "21", null],
      ["Piese", "10", "10,125", "21", null],
      ["Cablu", "1.5", "10", "11", null],
      ["Șuruburi", "7", "0.125", "21", null],
      ["Deșeuri", "3", "19.99", "21", "AE"],
    ];
    for (const [i, [name, qty, price, rate, cat]] of rows.entries()) {
      if (i > 0) await form.getByRole("button", { name: /Adaugă linie/ }).click();
      const line = form.locator(`tr[data-line="${i + 1}"]`);
      await line.locator("input[name=lineName]").fill(name);
      await line.getByLabel("Cant.").fill(qty);
      await line.getByLabel("Preț unitar").fill(price);
      await line.getByLabel("TVA %").selectOption(rate);
      if (cat) await line.getByLabel("Categorie").selectOption(cat);
    }
    const shown = await form.getByTestId("grand-total").textContent();
    await form.getByRole("button", { name: "Salvează ca schiță" }).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").getByText("FACT-0004").waitFor();
    const { items } = await invoke(page, "list_invoices", { filter: { companyId } });
    const inv = items.find((i) => i.fullNumber === "FACT-0004");
    const money = (text) => Number(text).toFixed(2).replace(".", ",");
    assert.equal(shown, `${money(inv.totalAmount)} RON`);
    assert.deepEqual([inv.subtotalAmount, inv.vatAmount, inv.totalAmount], ["218.76", "31.84", "250.60"]);
  });

  await withFailureShot(page, "invoices-advance", async () => {
    // An advance of the same client settled on a validated final invoice, then undone.
    const validate = async (id) => {
      await invoke(page, "set_invoice_status", { id, companyId, status: "QUEUED", message: "test" });
      await invoke(page, "set_invoice_status", { id, companyId, status: "VALIDATED", message: "test" });
    };
    const advance = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "FACT", issueDate: "2026-07-01", dueDate: "2026-07-01", invoiceKind: "advance",
        lines: [{ name: "Avans lucrare", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
      },
    });
    await validate(advance.id);
    const { items } = await invoke(page, "list_invoices", { filter: { companyId } });
    const final = items.find((i) => i.fullNumber === "FACT-0002");
    await validate(final.id);
    await nav("facturi-emise");
    await page.locator('tr[data-invoice="FACT-0002"]').click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Regularizare avans" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("select").selectOption({ label: `${advance.fullNumber} · 1.210,00` });
    await expectValue(dialog.locator("input"), "1.000");
    await dialog.locator("input").fill("400,5");
    await dialog.getByRole("button", { name: "Regularizează" }).click();
    await page.getByText("Avansul a fost regularizat.").waitFor();
    const card = detail.getByTestId("settlements-card");
    await card.getByText(/Bază 400,50 · TVA 84,11 \(21(,00)?%\)/).waitFor();
    const [settlement] = await invoke(page, "list_advance_settlements", { companyId, finalInvoiceId: final.id });
    assert.deepEqual([settlement.advanceBase, settlement.advanceVat, settlement.advanceVatRate], ["400.50", "84.11", "21.00"]);
    // The final invoice shows the deduction line and asks only what remains, on screen and
    // in its PDF.
    const bani = (text) => Math.round(Number(text) * 100);
    const ro = (cents) => {
      const sign = cents < 0 ? "-" : "";
      const abs = Math.abs(cents);
      const whole = String(Math.floor(abs / 100)).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
      return `${sign}${whole},${String(abs % 100).padStart(2, "0")}`;
    };
    const stored = (await invoke(page, "get_invoice", { id: final.id, companyId })).invoice;
    const lowered = ro(bani(stored.totalAmount) - bani("400.50") - bani("84.11"));
    const deduction = detail.getByTestId("deduction-line");
    await deduction.getByText(`Regularizare avans factură ${advance.fullNumber}`).waitFor();
    await expectText(deduction.locator("td").nth(5), /^-400,50$/);
    await detail.getByTestId("detail-totals").getByText(`Total ${lowered} RON`).waitFor();
    const pdfPath = await invoke(page, "generate_invoice_pdf", { invoiceId: final.id, companyId });
    // A long line name wraps inside its column: read the text with its breaks as spaces.
    const pdf = execFileSync("pdftotext", ["-enc", "UTF-8", pdfPath, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
    for (const expected of [`Regularizare avans factură ${advance.fullNumber}`, "-400,50 RON", `TOTAL: ${lowered} RON`]) {
      assert.ok(pdf.includes(expected), `${expected}\n${pdf}`);
    }
    await shot(page, "advance");
    await card.getByRole("button", { name: "Anulează regularizarea" }).click();
    await page.getByText("Regularizare anulată.").waitFor();
    await card.waitFor({ state: "detached" });
    assert.equal((await invoke(page, "list_advance_settlements", { companyId, finalInvoiceId: final.id })).length, 0);
  });

  await withFailureShot(page, "invoices-devalidate", async () => {
    // A validated invoice never sent goes back to draft with its number.
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Devalidează" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Păstrează numărul fiscal FACT-0002 — re-validarea va folosi același număr.").waitFor();
    await dialog.getByRole("button", { name: "Devalidează" }).click();
    await page.getByText("Factura a fost devalidată și redeschisă pentru corectare.").waitFor();
    await detail.getByText("Schiță", { exact: true }).first().waitFor();
    const { items } = await invoke(page, "list_invoices", { filter: { companyId } });
    assert.equal(items.find((i) => i.fullNumber === "FACT-0002").status, "DRAFT");
  });
});
