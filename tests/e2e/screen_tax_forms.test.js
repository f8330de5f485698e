// The income-tax views of the reports screen against the real commands and a validator kit
// that passes every file: D100 computed from March's invoice, confirmed and exported (the
// filing recorded); D710 pre-filled from that D100, corrected and exported; D700 with the
// VAT-on-receipt mention and its B3 tick, exported. D700 and D710 record no filing. The micro
// ceiling of 2026 is converted at the euro rate of 31.12.2025, which the December
// revaluation of an open EUR invoice keeps (the bank's files served by a loopback fake).
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { ratesFake } from "./bnr_fake.js";
import { artifacts, expectText, fakeDukKit, invoke, openReportsOfMarch, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

const d100Schema = new URL("../../../shared/validation/declarations/d100_24022022.xsd", import.meta.url).pathname;

async function waitForFile(path) {
  for (let i = 0; i < 200 && !existsSync(path); i++) await new Promise((r) => setTimeout(r, 50));
  return readFileSync(path, "utf8");
}

test("tax forms: D100 computed and exported, D710 pre-filled and corrected, D700 with B3", async () => {
  const bnr = await ratesFake("2025-12-31", "5.0900");
  after(() => bnr.server.close());
  const { page, companyId } = await startWithCompany(
    { TOVANEL_DUK_KIT: fakeDukKit(["D100", "D101", "D700", "D710"]), TOVANEL_BNR_URL: bnr.url, TOVANEL_BNR_CA_FILE: bnr.caFile },
    { cui: "RO18547290" },
  );
  const client = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO" },
  });
  const foreign = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Kunde GmbH", cui: "DE123456789", country: "DE" },
  });
  const december = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: foreign.id, series: "EXP", issueDate: "2025-12-01", dueDate: "2025-12-01", currency: "EUR", exchangeRate: 5.0,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 0, vatCategory: "AE" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: december.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: december.id, companyId, status: "VALIDATED", message: "test" });
  await invoke(page, "compute_fx_revaluation", { companyId, period: "2025-12" });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: client.id, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
      lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  // Paid in March: its tax is declared in March's return, due on 25 April.
  await invoke(page, "create_dividend", {
    input: { companyId, distributionDate: "2026-03-05", paymentDate: "2026-03-20", grossAmount: "1000", shareholder: "Pop Ana" },
  });
  const out = tempFolder("tax-forms-");
  const d100Path = join(out, "d100_2026_1.xml");
  const d710Path = join(out, "d710-2026-03-01.xml");
  const d700Path = join(out, "d700.xml");
  const d101Path = join(out, "d101_2026.xml");
  const asked = await scriptDialogs(page, { saves: [d100Path, d710Path, d700Path, d101Path] });

  await withFailureShot(page, "tax-forms-d100", async () => {
    const reports = await openReportsOfMarch(page, "D100");
    const view = reports.getByTestId("view-d100");
    await view.getByText("trimestrul 1 (01.01.2026 – 31.03.2026)", { exact: false }).waitFor();
    await view.getByRole("button", { name: "Calculează D100" }).click();
    await expectText(view.getByTestId("d100-main"), /121\s+Impozit pe veniturile microîntreprinderilor \(1%\)\s+1000\s+1%\s+10\s+10\s+25\.04\.2026/);
    const exportButton = view.getByRole("button", { name: "Export XML oficial" });
    assert.equal(await exportButton.isDisabled(), true);
    await view.getByLabel("Am verificat codul obligației", { exact: false }).check();
    await exportButton.click();
    await page.getByText(`XML D100 salvat și validat cu DUK: ${d100Path}`).waitFor();
    const xml = await waitForFile(d100Path);
    assert.match(xml, /<obligatie cod_oblig="121" cod_bugetar="20470101" scadenta="25\.04\.2026" nr_evid="\d{23}" suma_dat="10" suma_plata="10" cota="1"\/>/);
    assert.match(xml, /luna="3" an="2026" d_anulare="0" cui="18547290" den="Firma Test SRL"/);
    await expectText(view.getByTestId("d100-dividends"), /604\s+Impozit pe veniturile din dividende.*\s+160,00\s+25\.04\.2026/);
    assert.match(xml, /<obligatie cod_oblig="604" cod_bugetar="5503XXXXXX" scadenta="25\.04\.2026" nr_evid="\d{23}" suma_dat="160" suma_plata="160"\/>/);
    const copy = join(out, "d100-check.xml");
    writeFileSync(copy, xml);
    execFileSync("xmllint", ["--noout", "--nonet", "--schema", d100Schema, copy], { stdio: "pipe" });
    const filings = await invoke(page, "list_declaration_filings", { companyId });
    assert.deepEqual(filings.map((f) => [f.kind, f.period]), [["D100", "2026-03"]]);
    await page.screenshot({ path: join(artifacts, "tax-forms-d100.png"), fullPage: true });
  });

  await withFailureShot(page, "tax-forms-d710", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D710", exact: true }).click();
    const view = reports.getByTestId("view-d710");
    await view.getByRole("button", { name: "Preia din D100" }).click();
    await page.getByText("Suma inițială pentru codul 121 pre-completată din D100.").waitFor();
    const rows = view.getByTestId("d710-rows");
    assert.equal(await rows.getByLabel("Cod obligație").inputValue(), "121");
    await expectText(rows.locator("tbody tr").first(), /10\s*D100/);
    await rows.getByLabel("Cod bugetar").fill("20470101");
    await view.getByText("1 obligație fără suma corectă (C) completată — câmpul este obligatoriu.").waitFor();
    await rows.getByLabel("Suma datorată (C) *").fill("12");
    await expectText(rows.locator("tbody tr").first(), /\+2 lei/);
    await view.getByLabel("Am verificat sumele inițiale", { exact: false }).check();
    await view.getByRole("button", { name: "Export XML oficial" }).click();
    await page.getByText(`D710 salvat și validat DUK: ${d710Path}`).waitFor();
    const xml = await waitForFile(d710Path);
    assert.match(xml, /<declaratie710 xmlns="mfp:anaf:dgti:d710:declaratie:v1" luna="3" an="2026" d_anulare="0" d_recN="1"/);
    assert.match(xml, /<obligatie cod_oblig="121" cod_bugetar="20470101" scadenta="25\.04\.2026" nr_evid="\d{23}" suma_dat_I="10" suma_dat_C="12"\/>/);
  });

  await withFailureShot(page, "tax-forms-d700", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D700", exact: true }).click();
    const view = reports.getByTestId("view-d700");
    await view.getByLabel("Mențiune TVA").selectOption("tva_la_incasare_inregistrare");
    await view.getByLabel("B3 — TVA la încasare").check();
    const exportButton = view.getByRole("button", { name: "Export XML oficial" });
    assert.equal(await exportButton.isDisabled(), true);
    await view.getByLabel("Am verificat declarația", { exact: false }).check();
    await exportButton.click();
    await page.getByText(`D700 salvat și validat DUK: ${d700Path}`).waitFor();
    const xml = await waitForFile(d700Path);
    assert.match(xml, /<D700 xmlns="mfp:anaf:dgti:d700:declaratie:v4" felD="2" totalPlata_A="2" cif="18547290" den="Firma Test SRL" Bifa_A="1" Bifa_B="1" Bifa_B3="1">/);
    await page.screenshot({ path: join(artifacts, "tax-forms-d700.png"), fullPage: true });
  });

  // The D101 of 2026 falls due on 25 March 2027: the sheet and the header say the same.
  await withFailureShot(page, "tax-forms-d101", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D101", exact: true }).click();
    const view = reports.getByTestId("view-d101");
    await view.getByLabel("Plăți anticipate / impozit declarat D100").fill("30");
    await view.getByRole("button", { name: "Calculează D101" }).click();
    // The return names the company's activity and its declarant, asked for here.
    await view.getByLabel("Am verificat rândurile P1-P15", { exact: false }).check();
    await view.getByRole("button", { name: "Export XML oficial" }).click();
    await page.getByText("Introduceți codul CAEN al companiei (4 cifre, ex. 6201).").waitFor();
    await view.getByLabel("Cod CAEN al activității principale *").fill("6201");
    await view.getByLabel("Nume declarant *", { exact: true }).fill("Pop");
    await view.getByLabel("Prenume declarant *", { exact: true }).fill("Ana");
    await view.getByText("Termen de depunere: 25.03.2027").waitFor();
    await expectText(view.getByTestId("d101-balance"), /De recuperat: 30,00 lei/);
    await view.getByLabel("Am verificat rândurile P1-P15", { exact: false }).check();
    await view.getByRole("button", { name: "Export XML oficial" }).click();
    await page.getByText(`XML D101 salvat și validat cu DUK: ${d101Path}`).waitFor();
    const xml = await waitForFile(d101Path);
    assert.match(xml, /cod_obligatie="102" scadenta="250327" cod_bug="20030101"/);
    assert.match(xml, /P13="30" P14="0" P15="30"\/>/);
    assert.match(xml, / caen="6201" .* nume_declar="Pop" prenume_declar="Ana" functie_declar="Administrator"/);
  });

  assert.equal(asked.length, 4);
  const filings = await invoke(page, "list_declaration_filings", { companyId });
  assert.deepEqual(filings.map((f) => `${f.kind} ${f.period}`).sort(), ["D100 2026-03", "D101 2026"]);
});
