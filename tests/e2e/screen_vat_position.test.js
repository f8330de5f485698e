// The VAT to pay of a month as the return declares it, on every screen that shows it: sales
// with an advance settled on the final invoice, purchases at 21 %, in domestic reverse charge
// and from another member state. The D300 card, the detail's footer and the dashboard all
// read row 34, also after the books are closed for VAT.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { exe, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

/** A supplier's e-invoice of one VAT subtotal, zipped as the authority sends it. */
function purchase(dir, message, { number, date, cui, base, vat, category, percent }) {
  const xml = join(dir, `${message}.xml`);
  const payable = (Number(base) + Number(vat)).toFixed(2);
  writeFileSync(
    xml,
    `<?xml version="1.0" encoding="UTF-8"?><Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" ` +
      `xmlns:cac="urn:cac" xmlns:cbc="urn:cbc"><cbc:ID>${number}</cbc:ID><cbc:IssueDate>${date}</cbc:IssueDate>` +
      `<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>` +
      `<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>${cui}</cbc:CompanyID></cac:PartyTaxScheme>` +
      `<cac:PartyLegalEntity><cbc:RegistrationName>Furnizor ${cui}</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>` +
      `</cac:AccountingSupplierParty><cac:TaxTotal><cbc:TaxAmount>${vat}</cbc:TaxAmount><cac:TaxSubtotal>` +
      `<cbc:TaxableAmount>${base}</cbc:TaxableAmount><cbc:TaxAmount>${vat}</cbc:TaxAmount><cac:TaxCategory>` +
      `<cbc:ID>${category}</cbc:ID><cbc:Percent>${percent}</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>` +
      `<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount>${base}</cbc:TaxExclusiveAmount>` +
      `<cbc:PayableAmount>${payable}</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>`,
  );
  const zip = join(dir, `${message}.zip`);
  execFileSync("python3", ["-c", ZIP, zip, message, xml]);
  return [message, zip];
}

test("VAT position: card, detail and dashboard show the return's row 34", async () => {
  const { page, companyId, database } = await startWithCompany();
  const now = new Date();
  const ym = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const day = `${ym}-01`;
  const last = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate();
  const range = { companyId, periodFrom: day, periodTo: `${ym}-${last}` };

  const alfa = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO", vatPayer: true },
  });
  const draft = (unitPrice, extra = {}) =>
    invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: alfa.id, series: "FACT", issueDate: day, dueDate: day, ...extra,
        lines: [{ name: "Lucrare", quantity: 1, unit: "buc", unitPrice, vatRate: 21, vatCategory: "S" }],
      },
    });
  const validate = async (id) => {
    await invoke(page, "set_invoice_status", { id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id, companyId, status: "VALIDATED", message: "test" });
  };
  // Sales: 10,000 and an advance of 1,000 settled on a final invoice of 4,000 (VAT 2,940).
  await validate((await draft(10000)).id);
  const advance = await draft(1000, { invoiceKind: "advance" });
  await validate(advance.id);
  const final = await draft(4000);
  await invoke(page, "create_advance_settlement", {
    input: { companyId, finalInvoiceId: final.id, advanceInvoiceId: advance.id, advanceBase: "1000.00", advanceVat: "210.00", advanceVatRate: "21" },
  });
  await validate(final.id);

  // Purchases: 2,000 + 420 VAT; 3,000 in domestic reverse charge and 1,000 of goods from
  // Germany, both self-assessed at 21 % (630 and 210, collected and deducted).
  const work = mkdtempSync(join(tmpdir(), "vat-position-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const messages = [
    purchase(work, "4001001", { number: "FA 1", date: day, cui: "RO1000001", base: "2000.00", vat: "420.00", category: "S", percent: "21" }),
    purchase(work, "4001002", { number: "FB 2", date: day, cui: "RO1000002", base: "3000.00", vat: "0.00", category: "AE", percent: "0" }),
    purchase(work, "4001003", { number: "EU 3", date: day, cui: "DE123456789", base: "1000.00", vat: "0.00", category: "K", percent: "0" }),
  ];
  const seeded = execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", ...messages.flat()], {
    encoding: "utf8",
  });
  assert.equal(seeded.match(/ imported /g)?.length, 3, seeded);

  // Collected 2,940 + 630 + 210 = 3,780 (row 17), deducted 420 + 630 + 210 = 1,260 (row 32).
  const rowOf = (rows, name) => rows.find((r) => r.name === name)?.value;
  const computed = await invoke(page, "compute_d300", range);
  assert.equal(rowOf(computed.rows, "R17_2"), 3780);
  assert.equal(rowOf(computed.rows, "R32_2"), 1260);
  assert.equal(rowOf(computed.rows, "R34_2"), 2520);

  await withFailureShot(page, "vat-position-declarations", async () => {
    await page.locator("[data-nav=declaratii]").click();
    const screen = page.getByTestId("declarations");
    const card = screen.getByTestId("d300-card");
    await card.getByRole("button", { name: "Calculează" }).click();
    await expectText(screen.getByTestId("d300-rows").locator('tr[data-row="34"]'), /Rd\. 34\s+Taxă de plată.*\s+—\s+2\.520$/);
    await expectText(card.getByTestId("d300-card-balance"), /^2\.520,00 RON$/);
    await expectText(screen.getByTestId("d300-balance"), /^TVA de plată\s+2\.520,00 RON$/);
    // A negative balance carried from last month is worked in as the form adds it.
    await screen.getByLabel("Sold negativ reportat (rd.38)", { exact: true }).fill("3000");
    await expectText(screen.getByTestId("d300-balance"), /^TVA de plată\s+2\.520,00 RON\s+·\s+Sold negativ la sfârșitul perioadei\s+480,00 RON$/);
    await expectText(card.getByTestId("d300-card-end"), /^480,00 RON$/);
  });

  // Closing the month's VAT empties 4426 and 4427: the dashboard still shows what is due.
  await invoke(page, "generate_gl_entries", range);
  const closed = await invoke(page, "close_vat_period", range);
  assert.equal(Number(closed.dePlata), 2520);
  await withFailureShot(page, "vat-position-dashboard", async () => {
    await page.locator("[data-nav=privire]").click();
    // The overview was first shown before any document existed: its figures are asked again.
    await page.getByTestId("dashboard").getByRole("button", { name: "Reîmprospătează" }).click();
    const figure = page.locator('[data-figure="vat"]');
    await expectText(figure.locator(".dash-number"), /^2\.520,00 RON$/);
    await figure.locator('[data-vat-kind="payable"]').waitFor();
    // The latest invoices come with their partner's name.
    const rows = page.getByTestId("dash-invoices").locator("tbody tr");
    await expectText(rows.first().locator("td").first(), /Client Alfa SRL$/);
    assert.equal(await rows.count(), 3);
  });
});
