// The declaration views of the reports screen against the real commands: the intra-EU
// statement naming what it leaves out, the pre-filled e-TVA return downloaded from the
// loopback authority and reconciled with the month's books, and the special VAT return
// aggregated from a received reverse-charge invoice, confirmed and exported.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { browserFolders, freePort, startAnafFake } from "./anaf_fake.js";
import { artifacts, exe, expectText, fakeDukKit, invoke, openReportsOfMarch, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

async function validatedInvoice(page, companyId, contactId, line) {
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
      lines: [{ name: "Marfă", quantity: 1, unit: "buc", ...line }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  return draft;
}

// A recorded pre-filled return as the authority hands it: a ZIP holding one JSON file.
function etvaArchive(json) {
  const dir = mkdtempSync(join(tmpdir(), "etva-zip-"));
  writeFileSync(join(dir, "P300ETVA_18547290_2026_03.json"), json);
  execFileSync("zip", ["-q", "-j", join(dir, "a.zip"), join(dir, "P300ETVA_18547290_2026_03.json")]);
  const bytes = readFileSync(join(dir, "a.zip"));
  rmSync(dir, { recursive: true, force: true });
  return bytes;
}

test("declaration views: D390 names what it leaves out, e-TVA downloaded and reconciled", async () => {
  const fake = await startAnafFake({ clientId: "firma-test-app", clientSecret: "secret-de-test" });
  const folders = browserFolders();
  after(async () => {
    await fake.close();
    folders.remove();
  });
  const { page, companyId } = await startWithCompany(
    { ...folders.env, TOVANEL_ANAF_OAUTH_URL: fake.url, TOVANEL_ANAF_API_URL: fake.url, TOVANEL_ANAF_CA_FILE: fake.caFile },
    { cui: "RO18547290" },
  );
  const contact = (input) => invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", ...input } });
  const kunde = await contact({ legalName: "Kunde GmbH", cui: "DE811128135", country: "DE" });
  const nocode = await contact({ legalName: "Fără Cod GmbH", cui: "", country: "DE" });
  const alfa = await contact({ legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO" });
  const intraEu = { unitPrice: 900, vatRate: 0, vatCategory: "K" };
  await validatedInvoice(page, companyId, kunde.id, intraEu);
  const dropped = await validatedInvoice(page, companyId, nocode.id, { ...intraEu, unitPrice: 70 });
  await validatedInvoice(page, companyId, alfa.id, { unitPrice: 1000, vatRate: 21, vatCategory: "S" });

  await withFailureShot(page, "views-d390", async () => {
    const reports = await openReportsOfMarch(page, "D390");
    const view = reports.getByTestId("view-d390");
    await expectText(view.getByTestId("d390-operations"), /DE\s*811128135\s*Kunde GmbH\s*900/);
    const banner = view.getByTestId("d390-dropped");
    await expectText(banner, /1 operațiune intra-UE a fost ignorată/);
    await banner.getByText(`factura ${dropped.fullNumber} — Fără Cod GmbH: partener fără cod TVA UE`, { exact: false }).waitFor();
    await page.screenshot({ path: join(artifacts, "declaration-views-d390.png"), fullPage: true });
  });

  await withFailureShot(page, "views-etva", async () => {
    await invoke(page, "set_setting", { key: "anaf_oauth_client_id", value: "firma-test-app" });
    await invoke(page, "set_setting", { key: "anaf_oauth_callback_port", value: String(await freePort()) });
    await invoke(page, "anaf_set_oauth_client_secret", { secret: "secret-de-test" });
    await invoke(page, "anaf_authorize", { companyId });
    const json = JSON.stringify({ cui: "18547290", an: 2026, luna: 3, tvaColectata: "180.00", tvaDeductibila: "0.00" });
    fake.etvaArchives.set("18547290/2026/3", etvaArchive(json));
    fake.etvaArchives.set("RO18547290/2026/3", etvaArchive(json));

    const reports = await openReportsOfMarch(page, "e-TVA");
    const view = reports.getByTestId("view-etva");
    await view.getByRole("button", { name: "Solicită din SPV" }).click();
    await page.getByText("1 fișier e-TVA descărcat din SPV.").waitFor();
    await view.getByTestId("etva-files").getByText("P300ETVA_18547290_2026_03.json").click();
    await expectText(view.getByTestId("etva-files"), /"tvaColectata":"180\.00"/);
    assert.deepEqual(fake.etvaRequests.map((r) => [r.an, r.luna]), [["2026", "3"]]);

    await view.getByLabel("Precompletat — TVA colectată (lei)").fill("180");
    await view.getByRole("button", { name: "Reconciliază" }).click();
    const result = view.getByTestId("etva-result");
    // 30 lei apart is 16.7 %, below both thresholds: no significant divergence.
    await expectText(result, /TVA colectată\s*210,00\s*180,00\s*30,00\s*16,7%/);
    await result.getByText("Nicio diferență semnificativă față de pragul de 20% și 5.000 lei.").waitFor();
    await page.screenshot({ path: join(artifacts, "declaration-views-etva.png"), fullPage: true });
  });
});

// The authority's archive of a supplier invoice of March 2026 whose first VAT group is
// reverse charge (AE): the sample invoice with its date and that group changed.
const REVERSE_CHARGE_ZIP = `
import sys, zipfile
xml = open(sys.argv[3], encoding="utf-8").read().replace("2022-05-31", "2026-03-10")
for old, new in [("<cbc:ID>S</cbc:ID><!-- BT-118 -->", "<cbc:ID>AE</cbc:ID>"),
                 ("<cbc:Percent>5.00</cbc:Percent><!-- BT-119 -->", "<cbc:Percent>0.00</cbc:Percent>"),
                 (">34.79</cbc:TaxAmount>", ">0.00</cbc:TaxAmount>")]:
    assert xml.count(old) == 1, old
    xml = xml.replace(old, new)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.writestr(sys.argv[2] + ".xml", xml)
`;

test("D301 view: the reverse-charge purchase aggregated once, confirmed, exported and filed", async () => {
  const work = mkdtempSync(join(tmpdir(), "d301-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const kit = fakeDukKit(["D301"], undefined, join(work, "kit"));
  const { page, companyId, database } = await startWithCompany(
    { TOVANEL_DUK_KIT: kit },
    // Without "RO" in front of its code: that prefix marks a VAT payer, which files D300 instead.
    { cui: "12345674", vatPayer: false, iban: "RO49AAAA1B31007593840000", bankName: "Banca Transilvania" },
  );
  const zip = join(work, "3001002.zip");
  execFileSync("python3", ["-c", REVERSE_CHARGE_ZIP, zip, "3001002", join(samples, "exemple_Invoice_CreditNote/eInvoice_ex.xml")]);
  const seeded = execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001002", zip], {
    encoding: "utf8",
  });
  assert.match(seeded, / imported /);
  const dest = join(work, "d301-2026-03.xml");
  const asked = await scriptDialogs(page, { saves: [dest] });

  await withFailureShot(page, "views-d301", async () => {
    const reports = await openReportsOfMarch(page, "D301");
    const view = reports.getByTestId("view-d301");
    await view.getByRole("button", { name: "Auto-agregare din facturi" }).click();
    await page.getByText("1 rând auto-agregat.").waitFor();
    // One row of type 5 for the reverse-charge purchase of goods, never a second one of type 4,
    // with the VAT the buyer owes on it: 21 % of 696.12.
    const rows = view.getByTestId("d301-rows");
    await expectText(rows.locator("tbody"), /6422451356\s*10\.03\.2026\s*RON\s*696,12\s*146,19/);
    assert.equal(await rows.locator("tbody tr").count(), 1);
    assert.equal(await rows.getByLabel("Tip operație (editabil)").inputValue(), "5");

    const exportButton = view.getByRole("button", { name: "Export XML", exact: true });
    assert.equal(await exportButton.isDisabled(), true);
    await view.getByText("Am verificat declarația").click();
    await exportButton.click();
    await page.getByText(`D301 salvat și validat DUK: ${dest}`).waitFor();
    assert.equal(asked[0].options.defaultPath, "d301-2026-03-01.xml");
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<declaratie301[^>]* luna="3"[^>]* an="2026"/);
    assert.match(xml, /<sectiune tip_operatie="5" nr_doc="6422451356"[^>]* baza="696\.12" tva="146\.19"/);
    assert.match(xml, / tva5="146\.19" totalPlata_A="842"/);
    await page.screenshot({ path: join(artifacts, "declaration-views-d301.png"), fullPage: true });
  });

  const filings = await invoke(page, "list_declaration_filings", { companyId });
  assert.deepEqual(filings.map((f) => [f.kind, f.period]), [["D301", "2026-03"]]);
});
