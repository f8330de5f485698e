// The received-invoice screens in Debian chromium against `tovanel --headless`: supplier
// e-invoices filed from the authority's archives (the synchronisation's own import), a row
// approved that moves tab, a bulk change, and the detail with a supplier payment recorded;
// then two files imported by hand: a French hotel's, whose French VAT the detail says is not
// deductible and whose line is booked on the account chosen, and a Romanian supplier's wood
// under reverse charge, given its art. 331 category.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import {
  artifacts,
  exe,
  expectCount,
  expectText,
  expectValue,
  invoke,
  scriptDialogs,
  startWithCompany,
  withFailureShot,
} from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

// Python's zipfile writes the archives: a tool other than the program's own reader.
const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

/** A supplier's e-invoice to the company (RO12345674) with one VAT subtotal. */
function supplierInvoice({ id, supplier, name, currency, rate, category, percent, base, vat }) {
  const total = (Number(base) + Number(vat)).toFixed(2);
  const exchange = rate
    ? `<cac:TaxExchangeRate><cbc:SourceCurrencyCode>${currency}</cbc:SourceCurrencyCode><cbc:TargetCurrencyCode>RON</cbc:TargetCurrencyCode><cbc:CalculationRate>${rate}</cbc:CalculationRate></cac:TaxExchangeRate>`
    : "";
  const party = (code, partyName) =>
    `<cac:Party><cac:PartyTaxScheme><cbc:CompanyID>${code}</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>${partyName}</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>`;
  return (
    `<?xml version="1.0" encoding="UTF-8"?><Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">` +
    `<cbc:ID>${id}</cbc:ID><cbc:IssueDate>2026-03-10</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>${currency}</cbc:DocumentCurrencyCode>` +
    `<cac:AccountingSupplierParty>${party(supplier, name)}</cac:AccountingSupplierParty><cac:AccountingCustomerParty>${party("RO12345674", "Firma Test SRL")}</cac:AccountingCustomerParty>${exchange}` +
    `<cac:TaxTotal><cbc:TaxAmount currencyID="${currency}">${vat}</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount currencyID="${currency}">${base}</cbc:TaxableAmount><cbc:TaxAmount currencyID="${currency}">${vat}</cbc:TaxAmount><cac:TaxCategory><cbc:ID>${category}</cbc:ID><cbc:Percent>${percent}</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>` +
    `<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="${currency}">${base}</cbc:LineExtensionAmount><cbc:TaxExclusiveAmount currencyID="${currency}">${base}</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID="${currency}">${total}</cbc:TaxInclusiveAmount><cbc:PayableAmount currencyID="${currency}">${total}</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>`
  );
}

/** An archive as the authority sends it: the signature, then the invoice XML. */
function archive(dir, id, sample) {
  const zip = join(dir, `${id}.zip`);
  execFileSync("python3", ["-c", ZIP, zip, id, join(samples, sample)]);
  return zip;
}

test("received: filed archives listed, approved into its tab, paid from the detail", async () => {
  const { page, companyId, database } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "received-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const messages = [
    ["3001001", archive(work, "3001001", "exemple_Invoice_CreditNote/eInvoice_ex.xml")],
    ["3001002", archive(work, "3001002", "ubl-tc434-example1.xml")],
    ["3001003", archive(work, "3001003", "ubl_b2g_example0.xml")],
  ];
  const seeded = execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", ...messages.flat()], {
    encoding: "utf8",
  });
  assert.equal(seeded.match(/ imported /g)?.length, 3, seeded);

  const screen = page.getByTestId("received");
  const table = screen.getByTestId("received-table");
  const tab = (name) => screen.getByRole("tab", { name: new RegExp(`^${name} `) });
  const row = (label) => table.locator(`tr[data-received="${label}"]`);

  await withFailureShot(page, "received-list", async () => {
    await page.locator("[data-nav=facturi-primite]").click();
    await screen.getByText("3 facturi primite · Firma Test SRL").waitFor();
    await expectText(tab("Noi"), /3$/, "textContent");
    const seller = row("6422451356");
    await seller.getByText("Seller SRL").waitFor();
    await expectText(seller, /RO1234567890/, "textContent");
    await expectText(seller, /41\.340\.576,71/, "textContent");
    await expectText(screen.getByTestId("list-foot"), /De aprobat: 3/, "textContent");
    // The SPV inbox tab waits for its own screen part.
    await screen.getByRole("tab", { name: "Inbox SPV" }).waitFor();

    // Search by a fragment of the supplier's code, whatever its case.
    await screen.getByPlaceholder("Caută furnizor, CUI sau număr…").fill("ro12345678");
    await screen.getByText("1 din 3 facturi primite · Firma Test SRL").waitFor();
    await screen.getByPlaceholder("Caută furnizor, CUI sau număr…").fill("");
    await screen.getByText("3 facturi primite · Firma Test SRL").waitFor();

    await seller.getByRole("button", { name: "Aprobă", exact: true }).click();
    await seller.getByText("Aprobată").waitFor();
    await expectText(tab("Noi"), /2$/, "textContent");
    await tab("Aprobate").click();
    await row("6422451356").waitFor();
    await expectCount(table.locator("tbody tr"), 1);
    await row("6422451356").getByRole("button", { name: "Arhivează" }).waitFor();
    await page.screenshot({ path: join(artifacts, "received-approved.png"), fullPage: true });

    // The selection exported as CSV to the file the save dialog names.
    const csvPath = join(work, "facturi-primite-selectie.csv");
    const asked = await scriptDialogs(page, { saves: [csvPath] });
    await row("6422451356").getByRole("checkbox").check();
    await screen.getByTestId("bulk-bar").getByRole("button", { name: "Export CSV" }).click();
    await page.getByText(`1 factură exportată: ${csvPath}`).waitFor();
    assert.equal(asked[0].options.defaultPath, "facturi-primite-selectie.csv");
    const csv = readFileSync(csvPath, "utf8");
    assert.ok(csv.startsWith("\uFEFF"), "the CSV starts with a byte-order mark");
    assert.match(csv, /Seller SRL/);
    assert.equal(csv.trim().split("\r\n").length, 2, csv);
    await screen.getByTestId("bulk-bar").getByRole("button", { name: "Deselectează" }).click();

    // Two more rejected at once from the bulk bar.
    await tab("Noi").click();
    await table.locator("tbody tr").nth(1).waitFor();
    await table.getByRole("checkbox", { name: "Selectează toate" }).check();
    await screen.getByTestId("bulk-bar").getByText("2 selectate").waitFor();
    await screen.getByTestId("bulk-bar").getByRole("button", { name: "Respinge" }).click();
    await screen.getByTestId("bulk-bar").waitFor({ state: "detached" });
    await screen.getByText("Nicio înregistrare pentru filtrele aplicate.").waitFor();
    await expectText(tab("Respinse"), /2$/, "textContent");
  });

  await withFailureShot(page, "received-detail", async () => {
    await tab("Aprobate").click();
    await row("6422451356").click();
    const detail = page.getByTestId("received-detail");
    await detail.getByTestId("received-label").getByText("3001001").waitFor();
    await detail.getByText("Seller SRL · CUI RO1234567890 · emisă 31 mai 2022").waitFor();
    await detail.getByTestId("vat-card").getByText("Citită din XML").waitFor();
    // It came from the authority's inbox: the history says so, with its download id.
    const history = detail.getByTestId("received-history");
    await expectText(history, /Descărcată din SPV[\s\S]*ID descărcare 3001001/, "textContent");
    await expectText(detail.getByTestId("received-supplier"), /factură primită prin SPV/, "textContent");
    // A domestic supplier: no intra-EU choice; the files by their names, not the archive's folders.
    assert.equal(await detail.getByTestId("received-intra-eu").count(), 0);
    assert.doesNotMatch(await detail.innerText(), /com\.vardoni\.zelvoran/);
    await detail.getByRole("button", { name: "Marchează ca avans" }).waitFor();

    const card = detail.getByTestId("supplier-payments");
    await card.getByText("Nicio plată înregistrată.").waitFor();
    await card.locator("input[name=supplierAmount]").fill("1000.50");
    await card.getByRole("button", { name: "Adaugă plată" }).click();
    await page.getByText("Plată furnizor înregistrată.").waitFor();
    const rows = card.getByTestId("supplier-payment-rows");
    await rows.getByText(/Transfer bancar · .* · 1\.000,50 RON/).waitFor();
    await card.getByText("Parțial plătită").waitFor();
    await expectText(card.getByTestId("supplier-payments-foot"), /Rest 41\.339\.576,21 RON/, "textContent");
    await page.screenshot({ path: join(artifacts, "received-detail.png"), fullPage: true });

    await detail.getByRole("button", { name: "Arhivează" }).click();
    await detail.getByTestId("status-banner").getByText("Factura a fost marcată ca arhivată.").waitFor();
  });

  await withFailureShot(page, "received-by-hand", async () => {
    // 100.00 EUR at France's 5.5 %: 5.50 EUR of French VAT, at 5.0000 lei.
    const hotel = join(work, "hotel.xml");
    writeFileSync(
      hotel,
      supplierInvoice({ id: "HP-17", supplier: "FR40303265045", name: "Hotel du Port SARL", currency: "EUR", rate: "5.0000", category: "S", percent: "5.5", base: "100.00", vat: "5.50" }),
    );
    // 3,000.00 lei of wood bought under reverse charge from a Romanian supplier.
    const wood = join(work, "lemn.xml");
    writeFileSync(
      wood,
      supplierInvoice({ id: "DL-88", supplier: "RO16341004", name: "Depozit Lemn SRL", currency: "RON", category: "AE", percent: "0", base: "3000.00", vat: "0.00" }),
    );
    const opens = [hotel, wood];
    await page.route("**/__tovanel/ipc", async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd !== "plugin:dialog|open") return route.fallback();
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: opens.shift() ?? null }) });
    });
    // The chart of accounts, as its screen's button adds it; the page reads it anew.
    await invoke(page, "seed_standard_accounts", { companyId });
    await page.reload();
    await page.locator("[data-nav=facturi-primite]").click();
    for (const file of ["hotel.xml", "lemn.xml"]) {
      await screen.getByRole("button", { name: "Import XML" }).click();
      await page.getByText(new RegExp(`importată din fișierul „${file}”`)).waitFor();
    }
    const detail = page.getByTestId("received-detail");
    // The page opens on the overview: the detail is opened again from the list.
    const open = async (supplier) => {
      await page.locator("[data-nav=facturi-primite]").click();
      await tab("Toate").click();
      await table.getByText(supplier).click();
      await detail.waitFor();
    };
    await open("Hotel du Port SARL");
    const vat = detail.getByTestId("vat-card");
    await expectText(vat.getByTestId("foreign-vat"), /TVA 5,50 EUR \(5\.5%\) este TVA a statului FR\.[\s\S]*Nu se deduce în România/);
    await vat.getByText("Nu contribuie la TVA deductibilă în D300/D394").waitFor();
    // Its one line, on 607 by default, is booked on the travel expenses' account.
    const accounts = detail.getByTestId("received-accounts");
    const select = accounts.locator("select");
    await expectValue(select, "");
    await select.selectOption("625");
    await page.getByText("Contul a fost salvat — regenerați jurnalul lunii.").waitFor();
    await page.reload();
    await open("Hotel du Port SARL");
    await expectValue(detail.getByTestId("received-accounts").locator("select"), "625");
    await expectText(detail.getByTestId("received-history"), /Importată din fișier[\s\S]*Fișierul „hotel\.xml”/, "textContent");
    await page.screenshot({ path: join(artifacts, "received-foreign-vat.png"), fullPage: true });

    await open("Depozit Lemn SRL");
    const art331 = detail.getByTestId("received-art331");
    await art331.getByTestId("art331-missing").waitFor();
    await art331.locator("select").selectOption("23");
    await art331.getByTestId("art331-missing").waitFor({ state: "detached" });
    await page.reload();
    await open("Depozit Lemn SRL");
    await expectValue(detail.getByTestId("received-art331").locator("select"), "23");
    await page.screenshot({ path: join(artifacts, "received-art331.png"), fullPage: true });
    // The domestic reverse charge has no foreign VAT, the foreign invoice no art. 331 choice.
    assert.equal(await detail.getByTestId("foreign-vat").count(), 0);
  });
});
