// The stock screens in Debian chromium against `tovanel --headless`: a warehouse made in
// its dialog, receipts on the stock card, the card after a method change, and part of the
// stock transferred into the new warehouse with its printable note.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { artifacts, exe, expectCount, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");
const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

test("stock: warehouse, stock card, method change and a transfer", async () => {
  const { page, companyId } = await startWithCompany();
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Ciment", unit: "sac", unitPrice: "30.00", vatRate: "21", stockQty: "0" },
  });

  await withFailureShot(page, "stock", async () => {
    // A warehouse beside the default one.
    await page.locator("[data-nav=gestiuni]").click();
    const screen = page.getByTestId("gestiuni");
    await screen.getByText("Nicio gestiune adăugată").waitFor();
    await page.getByRole("button", { name: "Gestiune nouă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("input[name=cod]").fill(" DEP2 ");
    await dialog.locator("input[name=denumire]").fill("Depozit Nord");
    await dialog.getByRole("button", { name: "Adaugă" }).click();
    await page.getByText("Gestiune adăugată.").waitFor();
    await screen.locator("tr[data-cod=DEP2]").waitFor();
    const defaultId = await invoke(page, "get_default_gestiune_id", { companyId });
    const [, dep2] = await invoke(page, "list_gestiuni", { companyId });
    assert.equal(dep2.cod, "DEP2");
    await page.reload();
    await page.getByTestId("layout").waitFor();
    await page.locator("[data-nav=gestiuni]").click();
    await screen.locator("tr[data-cod=PRINCIPALA]").getByText("Principală").waitFor();
    assert.equal(await screen.locator("tr[data-cod=PRINCIPALA]").getByRole("button", { name: "Șterge" }).count(), 0);

    // Two receipts into the default warehouse on the stock card.
    await page.locator("[data-nav=articole]").click();
    const card = page.getByTestId("stock-card");
    await card.getByText("Fișa de magazie (gestiune) — Ciment").waitFor();
    await card.getByText("Nicio mișcare de stoc pentru acest articol.").waitFor();
    await card.locator("select[name=gestiune]").selectOption(defaultId);
    const move = card.getByTestId("stock-move");
    for (const [date, qty, cost] of [["2025-03-01", "10", "5.00"], ["2025-03-02", "10", "6.00"]]) {
      await move.locator("input[name=entryDate]").fill(date);
      await move.locator("input[name=qty]").fill(qty);
      await move.locator("input[name=unitCost]").fill(cost);
      await move.getByRole("button", { name: "Înregistrează" }).click();
      await page.getByText("Recepție înregistrată.").first().waitFor();
      await expectValue(move.locator("input[name=qty]"), "");
    }
    await move.getByRole("tab", { name: "Descărcare (ieșire)" }).click();
    await move.locator("input[name=entryDate]").fill("2025-03-03");
    await move.locator("input[name=qty]").fill("15");
    await move.getByRole("button", { name: "Înregistrează" }).click();
    await page.getByText("Descărcare gestiune înregistrată.").waitFor();
    const issue = card.locator("[data-testid=stock-ledger] tr[data-row='2']");
    await expectText(issue.locator("[data-col=value]"), /^82,50$/, "textContent");

    // FIFO re-values the issue: 10 at 5.00 and 5 at 6.00.
    await card.locator("select[name=valuationMethod]").selectOption("FIFO");
    await page.getByText("Metodă de evaluare actualizată — stocul a fost reevaluat.").waitFor();
    await expectText(issue.locator("[data-col=value]"), /^80,00$/, "textContent");
    await expectText(issue.locator("[data-col=unitCost]"), /5,33 \(FIFO\)/, "textContent");
    await expectText(card, /FIFO · cont stoc 371/, "textContent");

    // Part of what is left moves to the new warehouse.
    await page.locator("[data-nav=transfer]").click();
    const transfers = page.getByTestId("stock-transfer");
    await transfers.getByText("Niciun bon de transfer.").waitFor();
    await page.getByRole("button", { name: "Transfer nou" }).click();
    const form = page.getByRole("dialog");
    await form.locator("select[name=productId]").selectOption(product.id);
    await form.locator("select[name=fromGestiuneId]").selectOption(defaultId);
    await expectText(form.getByTestId("on-hand"), /^Stoc disponibil: 5$/, "textContent");
    assert.equal(await form.locator(`select[name=toGestiuneId] option[value="${defaultId}"]`).count(), 0);
    await form.locator("select[name=toGestiuneId]").selectOption(dep2.id);
    await form.locator("input[name=qty]").fill("2");
    await form.locator("input[name=transferDate]").fill("2025-03-04");
    await form.getByRole("button", { name: "Efectuează transferul" }).click();
    await page.getByText("Transfer efectuat cu succes.").waitFor();
    const print = page.getByTestId("transfer-print");
    await print.getByText("BON DE TRANSFER nr. —").waitFor();
    await expectText(print, /Data: 04\.03\.2025[\s\S]*Ciment[\s\S]*sac\s*2\s*6,00\s*12,00/, "textContent");
    await expectText(print.locator("[data-col=value]"), /^12,00$/, "textContent");
    const [hand] = await invoke(page, "stock_on_hand", { companyId, productId: product.id, gestiuneId: dep2.id });
    assert.equal(hand, "2.000000");
    await print.getByRole("button", { name: /Înapoi la listă/ }).click();
    await transfers.getByText("Depozit Nord").waitFor();
  });
});


/** A supplier's invoice of three products at two VAT rates, numbered OMG-1001. */
function threeProducts() {
  const line = (id, name, code, qty, price, rate) => `
  <cac:InvoiceLine><cbc:ID>${id}</cbc:ID><cbc:InvoicedQuantity unitCode="H87">${qty}</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="RON">${(qty * price).toFixed(2)}</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>${name}</cbc:Name>${code ? `<cac:SellersItemIdentification><cbc:ID>${code}</cbc:ID></cac:SellersItemIdentification>` : ""}
      <cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>${rate}</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="RON">${price.toFixed(2)}</cbc:PriceAmount></cac:Price></cac:InvoiceLine>`;
  const sub = (base, rate) => `<cac:TaxSubtotal><cbc:TaxableAmount currencyID="RON">${base.toFixed(2)}</cbc:TaxableAmount>
    <cbc:TaxAmount currencyID="RON">${((base * rate) / 100).toFixed(2)}</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>${rate}</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>`;
  return `<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>OMG-1001</cbc:ID><cbc:IssueDate>2026-10-05</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RO18547290</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Omega Distributie SRL</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RO12345674</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:AccountingCustomerParty>
  <cac:TaxTotal><cbc:TaxAmount currencyID="RON">5635.00</cbc:TaxAmount>${sub(3500, 11)}${sub(25000, 21)}</cac:TaxTotal>
  <cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="RON">28500.00</cbc:LineExtensionAmount><cbc:TaxExclusiveAmount currencyID="RON">28500.00</cbc:TaxExclusiveAmount>
    <cbc:TaxInclusiveAmount currencyID="RON">34135.00</cbc:TaxInclusiveAmount><cbc:PayableAmount currencyID="RON">34135.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
  ${line(1, "Cafea", "CAF-01", 200, 50, 21)}${line(2, "Carte", "", 50, 70, 11)}${line(3, "ESPRESSOR", "", 5, 3000, 21)}
</Invoice>`;
}

test("stock: a goods-received note filled from a received invoice and finalized", async () => {
  const work = mkdtempSync(join(tmpdir(), "nir-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const { page, companyId, database } = await startWithCompany();
  const xml = join(work, "omg.xml");
  writeFileSync(xml, threeProducts());
  const zip = join(work, "3001002.zip");
  execFileSync("python3", ["-c", ZIP, zip, "3001002", xml]);
  const seeded = execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001002", zip], {
    encoding: "utf8",
  });
  const receivedId = seeded.trim().split(/\s+/)[2];
  // The catalogue holds the coffee under another name but the supplier's code, the others by name.
  const product = async (name, code) =>
    invoke(page, "create_product", {
      companyId,
      input: { name, code, unit: "buc", unitPrice: "1.00", vatRate: "21", stockQty: "0" },
    });
  const coffee = await product("Cafea boabe 1 kg", "CAF-01");
  const book = await product("Carte", "CRT-02");
  const machine = await product("Espressor", "ESP-03");
  const gestiune = await invoke(page, "get_default_gestiune_id", { companyId });

  await withFailureShot(page, "stock-nir", async () => {
    await page.locator("[data-nav=nir]").click();
    const screen = page.getByTestId("nir");
    await screen.getByText("Niciun NIR înregistrat.").waitFor();
    await page.getByRole("button", { name: "NIR nou" }).click();
    const dialog = page.getByRole("dialog");
    // The received invoice is picked by its number (once), supplier and date, never by its id.
    const pick = dialog.locator("select[name=receivedInvoiceId]");
    await expectText(pick.locator(`option[value="${receivedId}"]`), /^OMG-1001 \/ 05\.10\.2026 · Omega Distributie SRL · 34\.135,00 RON$/, "textContent");
    await pick.selectOption(receivedId);
    await dialog.getByRole("button", { name: "Precompletează" }).click();
    // One line per product of the invoice, each linked to its catalogue product.
    const lines = dialog.getByTestId("nir-lines").locator("tbody tr");
    await expectText(lines.first().locator("input[name=denumire]"), /^Cafea boabe 1 kg$/, "inputValue");
    await expectCount(lines, 3);
    const shown = [];
    for (let i = 0; i < 3; i++) {
      const row = lines.nth(i);
      shown.push([
        await row.locator("input[name=denumire]").inputValue(),
        await row.locator("input[name=qty]").inputValue(),
        await row.locator("input[name=unitCost]").inputValue(),
        await row.locator("input[name=vatRate]").inputValue(),
      ]);
    }
    assert.deepEqual(shown, [
      ["Cafea boabe 1 kg", "200", "50,00", "21"],
      ["Carte", "50", "70,00", "11"],
      ["Espressor", "5", "3.000,00", "21"],
    ]);
    assert.equal(await dialog.getByTestId("nir-no-product").count(), 0);
    await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
    await dialog.locator("input[name=comisieReceptie]").fill("Ion Pop, Ana Rus");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("NIR salvat.").waitFor();

    const detail = page.getByTestId("nir-detail");
    await detail.getByText("NOTĂ DE INTRARE-RECEPȚIE nr. 1").waitFor();
    await expectText(detail.getByTestId("nir-head"), /Comisie de recepție\s*Ion Pop, Ana Rus/, "textContent");
    await expectText(
      detail.getByTestId("nir-signatures"),
      /Comisie de recepție\s*Ion Pop, Ana Rus[\s\S]*Primit în gestiune[\s\S]*Semnătură\s*Data: \d\d\.\d\d\.\d{4}/,
      "textContent",
    );
    await expectText(detail.getByTestId("nir-status"), /^Draft$/, "textContent");
    // The print names the linked product by its code and the invoice by its number and date.
    await expectText(detail.getByTestId("nir-detail-lines"), /Cafea boabe 1 kg \(CAF-01\)/, "textContent");
    await expectText(detail.getByTestId("nir-invoice"), /^OMG-1001 \/ 05\.10\.2026 · Omega Distributie SRL/, "textContent");
    assert.doesNotMatch(await detail.innerText(), /#[0-9a-f]{8}|[0-9a-f]{8}-[0-9a-f]{4}|\d{4}-\d\d-\d\d/);
    await detail.getByRole("button", { name: "Finalizează" }).click();
    await page.getByText("NIR finalizat cu succes.").waitFor();
    await expectText(detail.getByTestId("nir-status"), /^Finalizat$/, "textContent");
    assert.equal(await detail.getByRole("button", { name: "Finalizează" }).count(), 0);
    for (const [p, qty] of [[coffee, "200.000000"], [book, "50.000000"], [machine, "5.000000"]]) {
      const [hand] = await invoke(page, "stock_on_hand", { companyId, productId: p.id, gestiuneId: gestiune });
      assert.equal(hand, qty);
    }

    // A second note, left as a draft: the tabs count each status, the search finds by supplier.
    await detail.getByRole("button", { name: /Înapoi la listă/ }).click();
    await page.getByRole("button", { name: "NIR nou" }).click();
    await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
    await dialog.locator("input[name=supplierName]").fill("Depozitul Vechi SRL");
    await dialog.getByTestId("nir-lines").locator("input[name=denumire]").fill("Marfă B");
    // In retail mode each line takes its markup, and the note prints the retail columns.
    await dialog.locator("input[name=retailMode]").check();
    await dialog.getByText("Modul amănunt activ: completați adaosul % pentru fiecare linie.").waitFor();
    await dialog.getByTestId("nir-lines").locator("input[name=qty]").fill("2");
    await dialog.getByTestId("nir-lines").locator("input[name=unitCost]").fill("10,00");
    await dialog.getByTestId("nir-lines").locator("input[name=adaosPct]").fill("30");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("NIR salvat.").last().waitFor();
    await expectText(
      detail.getByTestId("nir-detail-lines"),
      /Adaos %[\s\S]*Val\. adaos[\s\S]*TVA neexig\.[\s\S]*Preț amănunt[\s\S]*Marfă B[\s\S]*2\s*10,00[\s\S]*20,00[\s\S]*30%/,
      "textContent",
    );
    await detail.getByRole("button", { name: /Înapoi la listă/ }).click();
    await screen.getByText("NIR cod 14-3-1A · Firma Test SRL").waitFor();
    await expectText(screen.getByTestId("nir-table").locator("tr", { hasText: "Depozitul Vechi SRL" }), /Amănunt/, "textContent");
    const tabs = screen.getByRole("tablist");
    await expectText(tabs, /Toate\s*2.*Draft\s*1.*Postate\s*1/s, "textContent");
    const table = screen.getByTestId("nir-table");
    await screen.getByRole("tab", { name: /Postate/ }).click();
    await expectText(table, /^(?![\s\S]*Depozitul Vechi)[\s\S]*Finalizat/, "textContent");
    await screen.getByRole("tab", { name: /Toate/ }).click();
    await screen.getByPlaceholder("Caută după număr sau furnizor...").fill("depozitul");
    await expectText(table, /^(?![\s\S]*Finalizat)[\s\S]*Depozitul Vechi SRL/, "textContent");
    await expectCount(table.locator("tbody tr"), 1);
  });
  // The note's value is the invoice's net, line by line.
  const finalized = (await invoke(page, "list_nir", { companyId })).find((n) => n.status === "finalized");
  const { document, lines } = await invoke(page, "get_nir", { companyId, nirId: finalized.id });
  assert.equal(document.receivedInvoiceId, receivedId);
  assert.deepEqual(
    lines.map((l) => Number.parseFloat(l.valueCost).toFixed(2)),
    ["10000.00", "3500.00", "15000.00"],
  );
});

test("stock: a delivery note issued from stock and tied to its invoice", async () => {
  const { page, companyId } = await startWithCompany();
  const today = new Date().toISOString().slice(0, 10);
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Ciment", unit: "sac", unitPrice: "50.00", vatRate: "21", stockQty: "0" },
  });
  const gestiune = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: product.id, entryDate: today, qty: "10", unitCost: "30.00" },
  });
  const invoice = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: today, dueDate: today,
      lines: [{ name: "Ciment", quantity: 2, unit: "sac", unitPrice: 50, vatRate: 21, vatCategory: "S" }],
    },
  });
  // Another client's invoice, offered too but set apart by its client.
  const beta = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Beta SRL", cui: "RO14399840", country: "RO" },
  });
  await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: beta.id, series: "FACT", issueDate: today, dueDate: today,
      lines: [{ name: "Var", quantity: 1, unit: "sac", unitPrice: 10, vatRate: 21, vatCategory: "S" }],
    },
  });

  await withFailureShot(page, "stock-avize", async () => {
    await page.locator("[data-nav=avize]").click();
    const screen = page.getByTestId("avize");
    await screen.getByText("Niciun aviz creat încă.").waitFor();
    await page.getByRole("button", { name: "Aviz nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Creează aviz" }).click();
    await dialog.getByText("Selectați un client.").waitFor();
    await dialog.locator("select[name=contactId]").selectOption(contact.id);
    await dialog.locator("input[name=series]").fill("");
    await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
    await dialog.locator("input[name=transportMeans]").fill("Auto");
    await dialog.locator("input[name=vehiclePlate]").fill("CJ-10-ABC");
    await dialog.locator("input[name=destination]").fill("Șantier Florești");
    // The shared line editor: the product from the catalogue brings its unit and price.
    const line = dialog.getByTestId("aviz-lines").locator('tr[data-line="1"]');
    await line.getByRole("button", { name: "Alege din catalog" }).click();
    await line.getByPlaceholder("Caută articol…").fill("Cim");
    await line.getByRole("option", { name: /Ciment/ }).click();
    await expectValue(line.getByLabel("UM"), "sac");
    await line.getByLabel("Cant.").fill("2");
    await expectText(line.locator("[data-cell=gross]"), /^121,00$/, "textContent");
    await dialog.getByRole("button", { name: "Creează aviz" }).click();
    await page.getByText("Aviz creat.").waitFor();
    await dialog.waitFor({ state: "detached" });

    // An empty series falls back to AVZ; the draft is issued from the list's menu.
    const detail = page.getByTestId("aviz-detail");
    const row = screen.locator("tr[data-aviz=AVZ-0001]");
    await expectText(row, /Client Alfa SRL[\s\S]*121,00[\s\S]*Draft/, "textContent");
    await row.getByRole("button", { name: "Acțiuni" }).click();
    const menu = page.getByTestId("aviz-menu");
    assert.equal(await menu.getByRole("button", { name: "Convertește în factură" }).count(), 0);
    await menu.getByRole("button", { name: "Emite aviz" }).click();
    await page.getByText("Aviz emis. GL și stoc actualizate.").waitFor();
    await expectText(row, /Emis/, "textContent");
    await expectText(screen.getByRole("tablist"), /Toate\s*1.*Draft\s*0.*Facturate\s*1/s, "textContent");

    // An invoice already issued is tied on the note's page.
    await row.click();
    // The issued invoice is picked by its number, client, date and total, the search narrowing
    // the list; no internal id is typed or shown.
    const pick = detail.locator("select[name=invoiceId]");
    const option = pick.locator(`option[value="${invoice.id}"]`);
    await expectText(
      option,
      new RegExp(`^${invoice.fullNumber} · Client Alfa SRL · \\d\\d\\.\\d\\d\\.\\d{4} · 121,00 RON$`),
      "textContent",
    );
    await expectCount(pick.locator("option"), 3);
    const search = detail.getByPlaceholder("Caută factura…");
    await search.fill("beta");
    await expectText(pick, /^— Alegeți factura emisă —[\s\S]*Client Beta SRL(?![\s\S]*Alfa)/, "textContent");
    await search.fill(invoice.fullNumber.toLowerCase());
    await option.waitFor({ state: "attached" });
    await expectCount(pick.locator("option"), 2);
    await pick.selectOption(invoice.id);
    await detail.getByRole("button", { name: "Leagă de factură" }).click();
    await page.getByText("Avizul a fost legat de factură.").waitFor();
    await expectText(detail.getByTestId("aviz-status"), /^Facturat$/, "textContent");
    await expectText(detail.getByTestId("aviz-invoice"), new RegExp(`^Factura: ${invoice.fullNumber}$`), "textContent");
    assert.doesNotMatch(await detail.innerText(), /[0-9a-f]{8}-[0-9a-f]{4}/);
    await detail.getByRole("button", { name: /Înapoi la listă/ }).click();
    await expectText(row, /Facturat/, "textContent");
    await screen.getByRole("tab", { name: /Facturate/ }).click();
    await row.waitFor();
    await screen.getByRole("tab", { name: /Draft/ }).click();
    await screen.getByText("Nicio înregistrare pentru filtrele aplicate.").waitFor();
    await screen.getByRole("tab", { name: /Toate/ }).click();
    await screen.getByPlaceholder("Caută aviz…").fill("florești");
    await row.waitFor();
    await screen.getByPlaceholder("Caută aviz…").fill("cluj");
    await screen.getByText("Nicio înregistrare pentru filtrele aplicate.").waitFor();
    await screen.getByPlaceholder("Caută aviz…").fill("");

    // The printable copy, also reachable on a small window; a click outside closes it.
    for (const [width, height] of [[1280, 800], [1024, 600]]) {
      await page.setViewportSize({ width, height });
      await row.getByRole("button", { name: "Acțiuni" }).click();
      await menu.getByRole("button", { name: "Tipărește" }).click();
      const print = page.getByTestId("aviz-print");
      await expectText(
        print,
        /Formular 14-3-6A[\s\S]*Client Alfa SRL[\s\S]*Șantier Florești[\s\S]*Mijloc transport: Auto[\s\S]*Nr\. auto: CJ-10-ABC[\s\S]*Ciment[\s\S]*TOTAL\s*121,00[\s\S]*Semnătură destinatar/,
        "textContent",
      );
      const printButton = page.getByRole("dialog").getByRole("button", { name: "Tipărește" });
      await printButton.scrollIntoViewIfNeeded();
      assert.ok(await printButton.isVisible(), `the print button is reachable at ${width}×${height}`);
      await page.mouse.click(5, height - 5);
      await print.waitFor({ state: "detached" });
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  });
  const [qty, value] = await invoke(page, "stock_on_hand", { companyId, productId: product.id, gestiuneId: gestiune });
  assert.deepEqual([qty, value], ["8.000000", "240.00"]);
});

test("stock: a delivery note in euro with two lines typed the Romanian way", async () => {
  const { page, companyId } = await startWithCompany();
  const today = new Date().toISOString().slice(0, 10);
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Kunde GmbH", cui: "DE123456789", country: "DE" },
  });
  const products = [];
  for (const name of ["Ciment", "Var"]) {
    const p = await invoke(page, "create_product", {
      companyId,
      input: { name, unit: "sac", unitPrice: "50.00", vatRate: "21", stockQty: "0" },
    });
    await invoke(page, "record_stock_receipt", {
      input: { companyId, productId: p.id, entryDate: today, qty: "10", unitCost: "30.00" },
    });
    products.push(p);
  }
  const gestiune = await invoke(page, "get_default_gestiune_id", { companyId });

  await withFailureShot(page, "stock-avize-eur", async () => {
    await page.locator("[data-nav=avize]").click();
    await page.getByRole("button", { name: "Aviz nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("select[name=contactId]").selectOption(contact.id);
    await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
    await dialog.locator("select[name=currency]").selectOption("EUR");
    await dialog.locator("input[name=exchangeRate]").fill("4,9750");
    await dialog.getByRole("button", { name: /Adaugă linie/ }).click();
    for (const [i, [qty, price]] of [["1,5", "10,20"], ["2", "1.000,00"]].entries()) {
      const line = dialog.getByTestId("aviz-lines").locator(`tr[data-line="${i + 1}"]`);
      await line.getByRole("button", { name: "Alege din catalog" }).click();
      await line.getByPlaceholder("Caută articol…").fill(i === 0 ? "Cim" : "Var");
      await line.getByRole("option", { name: i === 0 ? /Ciment/ : /Var/ }).click();
      await line.getByLabel("Cant.").fill(qty);
      await line.getByLabel("Preț unitar").fill(price);
    }
    // 15,30 + 2.000,00 and 21 % on each line.
    const totals = dialog.getByTestId("line-totals");
    await expectText(totals, /Subtotal net 2\.015,30[\s\S]*TVA 423,21[\s\S]*Total de plată 2\.438,51 EUR/, "textContent");
    await page.setViewportSize({ width: 1024, height: 600 });
    const remove = dialog.getByTestId("aviz-lines").locator('tr[data-line="2"]').getByRole("button", { name: "Șterge linia" });
    await remove.scrollIntoViewIfNeeded();
    assert.ok(await remove.isVisible(), "the line's remove button is reachable at 1024×600");
    await page.screenshot({ path: join(artifacts, "aviz-dialog-1024x600.png") });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.screenshot({ path: join(artifacts, "aviz-dialog-1280x800.png") });
    await dialog.getByRole("button", { name: "Creează aviz" }).click();
    await page.getByText("Aviz creat.").waitFor();
    await dialog.waitFor({ state: "detached" });

    await page.getByTestId("avize").locator("tbody tr").first().click();
    const detail = page.getByTestId("aviz-detail");
    await expectText(detail, /2\.438,51 EUR/, "textContent");
    await detail.getByRole("button", { name: "Emite avizul" }).click();
    await page.getByText("Aviz emis — marfa a ieșit din gestiune.").waitFor();
    await expectText(detail.getByTestId("aviz-status"), /^Emis$/, "textContent");
  });
  const [aviz] = await invoke(page, "list_avize", { companyId });
  assert.equal(aviz.currency, "EUR");
  assert.equal(Number(aviz.exchangeRate), 4.975);
  assert.equal(Number(aviz.totalAmount), 2438.51);
  const { lines } = await invoke(page, "get_aviz", { companyId, avizId: aviz.id });
  assert.deepEqual(
    lines.map((l) => [Number(l.quantity), Number(l.unitPrice)]),
    [[1.5, 10.2], [2, 1000]],
  );
  const [qty] = await invoke(page, "stock_on_hand", { companyId, productId: products[0].id, gestiuneId: gestiune });
  assert.equal(qty, "8.500000");
});

test("stock: a delivery note invoiced with a transport books the goods and the transport once", async () => {
  const { page, companyId } = await startWithCompany();
  const today = new Date().toISOString().slice(0, 10);
  const month = today.slice(0, 7);
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Gresie", unit: "mp", unitPrice: "130.00", vatRate: "21", stockQty: "0" },
  });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: product.id, entryDate: today, qty: "20", unitCost: "80.00" },
  });
  const tiles = { productId: product.id, name: "Gresie", quantity: 20, unit: "mp", unitPrice: 130, vatRate: 21, vatCategory: "S" };
  const note = await invoke(page, "create_aviz", {
    input: { companyId, contactId: contact.id, series: "AVZ", avizDate: today, lines: [tiles] },
  });
  await invoke(page, "issue_aviz", { companyId, avizId: note.aviz.id });

  await withFailureShot(page, "stock-aviz-invoice", async () => {
    // The menu makes the invoice out of the note, tied to it, and opens it for the transport.
    await page.locator("[data-nav=avize]").click();
    const row = page.getByTestId("avize").locator("tr[data-aviz=AVZ-0001]");
    await row.getByRole("button", { name: "Acțiuni" }).click();
    await page.getByTestId("aviz-menu").getByRole("button", { name: "Convertește în factură" }).click();
    await page.getByText("Aviz convertit în factură.").waitFor();
    await expectValue(page.locator("input[name=lineName]").first(), "Gresie");
  });
  const [linked] = await invoke(page, "list_avize", { companyId });
  assert.equal(linked.status, "INVOICED");
  const invoiceId = linked.invoiceId;

  const draft = await invoke(page, "get_invoice", { id: invoiceId, companyId });
  await invoke(page, "update_invoice_draft", {
    id: invoiceId,
    companyId,
    input: {
      companyId, contactId: contact.id, series: draft.invoice.series, issueDate: today, dueDate: today,
      lines: [
        { name: "Gresie", quantity: 20, unit: "mp", unitPrice: 130, vatRate: 21, vatCategory: "S" },
        { name: "Transport", quantity: 1, unit: "buc", unitPrice: 1500, vatRate: 21, vatCategory: "S", revenueKind: "service" },
      ],
    },
  });
  for (const status of ["QUEUED", "VALIDATED"])
    await invoke(page, "set_invoice_status", { id: invoiceId, companyId, status, message: "test" });
  await invoke(page, "generate_gl_entries", { companyId, periodFrom: `${month}-01`, periodTo: today });
  const { rows } = await invoke(page, "trial_balance", { companyId, periodFrom: `${month}-01`, periodTo: today });
  const closing = (code) => {
    const r = rows.find((x) => x.accountCode === code);
    return r ? [r.closingDebit, r.closingCredit] : null;
  };
  // 20 × 130 = 2,600 of goods once, 1,500 of transport once: 4,961.00 with the VAT.
  assert.deepEqual(closing("707"), ["0.00", "2600.00"]);
  assert.deepEqual(closing("704"), ["0.00", "1500.00"]);
  assert.deepEqual(closing("4111"), ["4961.00", "0.00"]);
  assert.deepEqual(closing("4427"), ["0.00", "861.00"]);
  const open418 = closing("418");
  assert.ok(!open418 || (open418[0] === "0.00" && open418[1] === "0.00"), JSON.stringify(open418));
});
