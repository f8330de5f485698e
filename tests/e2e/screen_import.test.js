// The imports of the contacts and invoices screens in Debian chromium against
// `tovanel --headless`: another program's XML export through the import wizard (a
// Windows-1250 file, its diacritics shown; the same files again: all matched), a supplier
// e-invoice through "Import XML" (its failed national rules asked about first; twice: the
// second refused), the CSV dialog's preview and
// the integrations card; a SAGA partner and article table in Windows-1250 through the
// columns step (twice: all matched), and both CSV templates saved and imported as they are.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, expectText, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;

// The company (RO12345674) moving in: three partners, two articles, an invoice it issued
// and one it received. The code page has only the cedilla forms of ţ and ş.
const PARTNERS = `<?xml version="1.0" encoding="windows-1250"?>
<Clienti>
  <Client><Cod>C1</Cod><Denumire>Ţesătoria Bâlea SRL</Denumire><Cod_fiscal>RO11223342</Cod_fiscal><Localitate>Braşov</Localitate></Client>
  <Client><Cod>C2</Cod><Denumire>Zero Trade SRL</Denumire><Cod_fiscal>0023456783</Cod_fiscal></Client>
  <Client><Cod>C3</Cod><Denumire>Furnizor Unu SRL</Denumire><Cod_fiscal>34567892</Cod_fiscal></Client>
</Clienti>`;
const ARTICLES = `<?xml version="1.0" encoding="windows-1250"?>
<Articole>
  <Articol><Cod>A1</Cod><Denumire>Consultanţă</Denumire><UM>ora</UM><ProcTVA>19</ProcTVA><Pret>150</Pret><Serviciu>1</Serviciu></Articol>
  <Articol><Cod>A2</Cod><Denumire>Hârtie A4</Denumire><UM>top</UM><ProcTVA>19</ProcTVA><Pret>25.50</Pret><Serviciu>0</Serviciu></Articol>
</Articole>`;
const invoice = (supplier, customer, series, number, date, line) =>
  `<Factura><Antet><FurnizorCIF>${supplier}</FurnizorCIF><FurnizorNume>F ${supplier}</FurnizorNume>` +
  `<ClientCIF>${customer}</ClientCIF><ClientNume>C ${customer}</ClientNume><FacturaSerie>${series}</FacturaSerie>` +
  `<FacturaNumar>${number}</FacturaNumar><FacturaData>${date}</FacturaData></Antet><Detalii>${line}</Detalii></Factura>`;
const INVOICES =
  `<?xml version="1.0" encoding="UTF-8"?><Facturi>` +
  invoice("RO12345674", "RO11223342", "IMP", "101", "15.03.2024",
    "<Linie><Descriere>Consultanță</Descriere><CodArticolFurnizor>A1</CodArticolFurnizor><UM>ora</UM><Cantitate>2</Cantitate><Pret>150</Pret><ProcTVA>19</ProcTVA></Linie>") +
  invoice("34567892", "RO12345674", "FF", "77", "20.03.2024",
    "<Linie><Descriere>Hârtie A4</Descriere><Cantitate>10</Cantitate><Pret>25,50</Pret><ProcTVA>19</ProcTVA></Linie>") +
  `</Facturi>`;

/** Written in the code page the file declares, by Python's codec rather than ours. */
function cp1250(path, text) {
  execFileSync("python3", ["-c", "import sys; open(sys.argv[1], 'wb').write(sys.stdin.read().encode('cp1250'))", path], {
    input: text,
  });
  return path;
}

test("imports: another program's XML through the wizard twice, a supplier e-invoice, the CSV preview", async () => {
  const { page } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "import-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const files = [cp1250(join(work, "CLI_parteneri.xml"), PARTNERS), cp1250(join(work, "ART_articole.xml"), ARTICLES)];
  writeFileSync(join(work, "FACT_2024.xml"), INVOICES);
  files.push(join(work, "FACT_2024.xml"));

  // Each open dialog takes the next answer; the filters asked are kept.
  const opens = [];
  const asked = [];
  // The warning dialogs asked, each answered OK.
  const questions = [];
  await page.route("**/__tovanel/ipc", async (route) => {
    const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
    if (cmd === "plugin:dialog|message") {
      questions.push(payload.message);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: "Ok" }) });
    }
    if (cmd !== "plugin:dialog|open") return route.continue();
    asked.push(payload.options);
    return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: opens.shift() ?? null }) });
  });

  const screen = page.getByTestId("contacts");
  const wizard = page.getByTestId("import-wizard");
  const counts = (where, entity) => where.locator(`tr[data-entity=${entity}] td`).allInnerTexts();
  const runWizard = async () => {
    await screen.getByRole("button", { name: "Import din alt program" }).click();
    await wizard.getByText("Alegeți sursa datelor de importat:").waitFor();
    assert.equal(await wizard.getByRole("button", { name: "Înainte →" }).isDisabled(), true);
    await wizard.getByRole("button", { name: /SAGA C\. — export XML/ }).click();
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    assert.equal(await wizard.getByRole("button", { name: "Înainte →" }).isDisabled(), true);
    opens.push(files);
    await wizard.getByRole("button", { name: "Alege fișier(e)…" }).click();
    await wizard.getByTestId("import-files").getByText("FACT_2024.xml", { exact: false }).waitFor();
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    await wizard.getByText("Rezumat rezoluții (după staging + dedup)").waitFor();
  };

  await withFailureShot(page, "import-wizard", async () => {
    await page.locator("[data-nav=clienti]").click();
    await screen.getByText("Niciun contact. Adăugați primul client sau furnizor cu butonul „Contact nou”.").waitFor();

    await runWizard();
    assert.deepEqual(asked.at(-1), { multiple: true, directory: false, filters: [{ name: "XML", extensions: ["xml"] }] });
    const preview = wizard.getByTestId("import-preview");
    assert.deepEqual(await counts(preview, "contacts"), ["Contacte", "3", "0", "0", "0"]);
    assert.deepEqual(await counts(preview, "products"), ["Produse", "2", "0", "0", "0"]);
    assert.deepEqual(await counts(preview, "invoices"), ["Facturi", "2", "0", "0", "0"]);
    // The sample rows show the names as the old program wrote them.
    await preview.locator("[data-sample=contacts]").getByText("Ţesătoria Bâlea SRL").waitFor();
    await preview.locator("[data-sample=products]").getByText("Hârtie A4").waitFor();

    // Back from the preview of an XML import returns to the file step, its files kept.
    await wizard.getByRole("button", { name: "← Înapoi" }).click();
    await wizard.getByRole("button", { name: "Alege fișier(e)…" }).waitFor();
    await wizard.getByTestId("import-files").getByText("CLI_parteneri.xml", { exact: false }).waitFor();
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    await wizard.getByRole("button", { name: "Importă acum" }).click();
    await wizard.getByText("Import finalizat cu succes.").waitFor();
    const report = wizard.getByTestId("import-report");
    assert.deepEqual(await counts(report, "contacts"), ["Contacte", "3", "0", "0", "0"]);
    assert.deepEqual(await counts(report, "products"), ["Produse", "2", "0", "0", "0"]);
    assert.deepEqual(await counts(report, "invoices"), ["Facturi", "2", "0", "0", "0"]);
    assert.equal(await wizard.getByRole("button", { name: "← Înapoi" }).count(), 0);
    await page.screenshot({ path: join(artifacts, "import-wizard-report.png") });
    await wizard.getByRole("button", { name: "Închide", exact: true }).last().click();
    await wizard.waitFor({ state: "detached" });

    // The screen was told: the new partners are listed, diacritics intact.
    await screen.locator("tbody").getByText("Ţesătoria Bâlea SRL").waitFor();
    await expectText(screen.locator("tbody"), /Braşov/);

    // The same files again, in the smaller window: everything is matched, nothing is made.
    await page.setViewportSize({ width: 1024, height: 600 });
    await runWizard();
    assert.deepEqual(await counts(preview, "contacts"), ["Contacte", "0", "3", "0", "0"]);
    assert.deepEqual(await counts(preview, "products"), ["Produse", "0", "2", "0", "0"]);
    assert.deepEqual(await counts(preview, "invoices"), ["Facturi", "0", "2", "0", "0"]);
    await wizard.getByRole("button", { name: "Importă acum" }).click();
    await wizard.getByText("Import finalizat cu succes.").waitFor();
    assert.deepEqual(await counts(report, "contacts"), ["Contacte", "0", "3", "0", "0"]);
    assert.deepEqual(await counts(report, "invoices"), ["Facturi", "0", "2", "0", "0"]);
    await page.screenshot({ path: join(artifacts, "import-wizard-again-1024.png") });
    // The close mark closes the dialog too.
    await wizard.getByRole("button", { name: "Închide" }).first().click();
    await wizard.waitFor({ state: "detached" });
    assert.equal(await screen.locator("tbody tr").count(), 3);
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  await withFailureShot(page, "import-xml", async () => {
    // A supplier e-invoice from the invoices screen lands among received invoices; the same
    // file again is refused with the reason. The CEN example, addressed to the company,
    // fails the national rules: the user is asked first.
    await page.locator("[data-nav=facturi-emise]").click();
    const invoices = page.getByTestId("invoices");
    const addressed = join(work, "ubl-tc434-example1.xml");
    writeFileSync(
      addressed,
      readFileSync(join(samples, "ubl-tc434-example1.xml"), "utf8").replace(
        /(<cac:AccountingCustomerParty>\s*<cac:Party>)/,
        "$1<cac:PartyTaxScheme><cbc:CompanyID>RO12345674</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>",
      ),
    );
    const importXml = async () => {
      opens.push(addressed);
      await invoices.getByRole("button", { name: "Export / import" }).click();
      await invoices.getByTestId("export-pop").getByRole("button", { name: "Import XML" }).click();
    };
    await importXml();
    await page.getByText(/^Factura 12115118 — .+ · 250,33 RON a fost importată din fișierul „ubl-tc434-example1\.xml”\.$/).waitFor();
    assert.equal(questions.length, 1);
    assert.match(questions[0], /^Fișierul nu trece verificarea CIUS-RO/);
    // The authority's own rule and text: the file declares an older version of the rules.
    assert.match(questions[0], /\[BR-RO-001\]-Identificatorul specificatie/);
    assert.deepEqual(asked.at(-1).filters, [{ name: "XML e-Factura", extensions: ["xml"] }]);
    await importXml();
    await page.getByText(/^Import eșuat: .+/).waitFor();
    await page.locator("[data-nav=facturi-primite]").click();
    const received = page.getByTestId("received");
    await received.getByText(/^\d+ (factură primită|facturi primite|de facturi primite) · /).waitFor();
    await received.getByText("12115118").first().click();
    // The detail says how the file came, by its name and time, and shows no internal id.
    const history = page.getByTestId("received-history");
    await expectText(history, /Istoric document[\s\S]*Importată din fișier \d\d? \S+ \d{4}, \d\d:\d\d[\s\S]*Fișierul „ubl-tc434-example1\.xml”/, "textContent");
    await expectText(history, /Importată manual din fișier, nu prin SPV/, "textContent");
    const detailText = await page.locator(".page").first().innerText();
    assert.doesNotMatch(detailText, /manual-[0-9a-f]|Descărcată|ID descărcare/);

    // The one the wizard took over from the other program's invoices says so, and names no
    // download from the authority.
    await page.locator("[data-nav=facturi-primite]").click();
    await received.getByText("F 34567892").first().click();
    await expectText(history, /Preluată din datele altui program[\s\S]*Preluată la importul datelor din alt program, nu prin SPV/, "textContent");
    await expectText(page.getByTestId("received-supplier"), /factură preluată din datele altui program/, "textContent");
    assert.doesNotMatch(await page.locator(".page").first().innerText(), /import-[0-9a-f]|Descărcată|ID descărcare/);
  });

  await withFailureShot(page, "csv-dialog", async () => {
    // The CSV dialog reads the chosen file and shows its first five non-empty lines.
    await page.locator("[data-nav=facturi-emise]").click();
    const invoices = page.getByTestId("invoices");
    await invoices.getByRole("button", { name: "Export / import" }).click();
    await invoices.getByTestId("export-pop").getByRole("button", { name: "Import CSV" }).click();
    const dialog = page.getByRole("dialog", { name: "Import Facturi din CSV" });
    await dialog.getByText("Importați facturi dintr-un fișier CSV.").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Importă", exact: true }).isDisabled(), true);
    const lines = ["a;b", "", "1;2", "3;4", "5;6", "7;8", "9;10"];
    await dialog.getByTestId("csv-file").setInputFiles({ name: "facturi.csv", mimeType: "text/csv", buffer: Buffer.from(lines.join("\r\n")) });
    await dialog.getByText("facturi.csv").waitFor();
    await dialog.getByText("Preview (primele 5 linii):").waitFor();
    assert.equal(await dialog.locator("pre").innerText(), "a;b\n1;2\n3;4\n5;6\n7;8");
    await dialog.getByRole("button", { name: "Validează înainte de import →" }).waitFor();
    await page.mouse.click(5, 5);
    await dialog.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "integrations-card", async () => {
    // Nothing stored yet: the card says so and hides nothing it does not have.
    await openProfileItem(page, "Setări");
    const card = page.locator("[data-card=smartbill]");
    await card.getByText("SmartBill — trimitere facturi").waitFor();
    await card.getByText("Neconfigurat", { exact: true }).waitFor();
    assert.equal(await card.locator("input[name=smartbill-token]").getAttribute("type"), "password");
    assert.equal(await card.locator("input[name=smartbill-token]").inputValue(), "");
  });
});

// A dBASE III table as SAGA keeps them, written by Python: `fields` are [name, type, length,
// decimals], text in Windows-1250 and that code page named in the header's language byte.
const DBF = `
import json, struct, sys
spec = json.load(sys.stdin)
fields, rows = spec["fields"], spec["rows"]
record = 1 + sum(f[2] for f in fields)
head = struct.pack("<B3BIHH20x", 3, 124, 1, 1, len(rows), 32 + 32 * len(fields) + 1, record)
head = head[:29] + bytes([0xC8]) + head[30:]
for name, kind, length, decimals in fields:
    head += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length, decimals)
body = b""
for row in rows:
    body += b" "
    for (name, kind, length, decimals), value in zip(fields, row):
        text = str(value).encode("cp1250")
        body += text.rjust(length) if kind == "N" else text.ljust(length)
open(sys.argv[1], "wb").write(head + b"\\r" + body + b"\\x1a")
`;
function dbf(path, fields, rows) {
  execFileSync("python3", ["-c", DBF, path], { input: JSON.stringify({ fields, rows }) });
  return path;
}

test("imports: a SAGA DBF pair through the columns step twice, the CSV templates downloaded and imported", async () => {
  const { page, companyId } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "import-dbf-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const partners = dbf(
    join(work, "Parteneri.dbf"),
    [["COD", "C", 8, 0], ["DENUMIRE", "C", 40, 0], ["COD_FISCAL", "C", 14, 0], ["LOCALITATE", "C", 20, 0]],
    [["P1", "Ţesătoria Bâlea SRL", "RO11223342", "Braşov"], ["P2", "Îngrăşăminte Şiret SA", "34567892", "Roman"]],
  );
  const articles = dbf(
    join(work, "Articole.dbf"),
    [["COD", "C", 8, 0], ["DENUMIRE", "C", 30, 0], ["UM", "C", 5, 0], ["TVA", "N", 5, 0], ["PRET_VANZ", "N", 12, 3]],
    [["A1", "Hârtie A4", "top", 21, "25.125"], ["A2", "Consultanţă", "ora", 21, "150.000"]],
  );
  const templates = { contacts: join(work, "contacte.csv"), invoices: join(work, "facturi.csv") };
  const opens = [];
  const saves = [templates.contacts, templates.invoices];
  const asked = [];
  await page.route("**/__tovanel/ipc", async (route) => {
    const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
    const answer = (value) => route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    if (cmd === "plugin:dialog|open") {
      asked.push(payload.options);
      return answer(opens.shift() ?? null);
    }
    if (cmd === "plugin:dialog|save") {
      asked.push(payload.options);
      return answer(saves.shift() ?? null);
    }
    return route.continue();
  });

  const screen = page.getByTestId("contacts");
  const wizard = page.getByTestId("import-wizard");
  const counts = (where, entity) => where.locator(`tr[data-entity=${entity}] td`).allInnerTexts();
  const runWizard = async () => {
    await screen.getByRole("button", { name: "Import din alt program" }).click();
    await wizard.getByRole("button", { name: /SAGA C\. — fișiere DBF/ }).click();
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    opens.push([partners, articles]);
    await wizard.getByRole("button", { name: "Alege fișier(e)…" }).click();
    await wizard.getByTestId("import-files").getByText("Articole.dbf", { exact: false }).waitFor();
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    // The first table's columns, each with its first value decoded from the code page.
    await wizard.getByText("SAGA DBF-ul conține coloanele de mai jos.", { exact: false }).waitFor();
    const rows = wizard.locator("tbody tr");
    assert.deepEqual(await rows.locator("td.mono").allInnerTexts(), ["COD", "DENUMIRE", "COD_FISCAL", "LOCALITATE"]);
    await rows.nth(1).getByText("Ţesătoria Bâlea SRL").waitFor();
    await rows.nth(3).getByText("Braşov").waitFor();
    assert.equal(await wizard.getByLabel("DENUMIRE").inputValue(), "(skip)");
    await wizard.getByRole("button", { name: "Înainte →" }).click();
    await wizard.getByText("Rezumat rezoluții (după staging + dedup)").waitFor();
  };

  await withFailureShot(page, "import-dbf", async () => {
    await page.locator("[data-nav=clienti]").click();
    await runWizard();
    assert.deepEqual(asked.at(-1), { multiple: true, directory: false, filters: [{ name: "DBF", extensions: ["dbf"] }] });
    const preview = wizard.getByTestId("import-preview");
    // Both tables are read: the partners as contacts, the article table as products.
    assert.deepEqual(await counts(preview, "contacts"), ["Contacte", "2", "0", "0", "0"]);
    assert.deepEqual(await counts(preview, "products"), ["Produse", "2", "0", "0", "0"]);
    await preview.locator("[data-sample=products]").getByText("Hârtie A4").waitFor();
    await wizard.getByRole("button", { name: "Importă acum" }).click();
    await wizard.getByText("Import finalizat cu succes.").waitFor();
    await wizard.getByRole("button", { name: "Închide", exact: true }).last().click();
    await wizard.waitFor({ state: "detached" });
    await screen.locator("tbody").getByText("Îngrăşăminte Şiret SA").waitFor();
    await expectText(screen.locator("tbody"), /Braşov/);

    // The same tables again: everything is found, nothing is made.
    await runWizard();
    assert.deepEqual(await counts(preview, "contacts"), ["Contacte", "0", "2", "0", "0"]);
    assert.deepEqual(await counts(preview, "products"), ["Produse", "0", "2", "0", "0"]);
    await wizard.getByRole("button", { name: "Importă acum" }).click();
    await wizard.getByText("Import finalizat cu succes.").waitFor();
    assert.deepEqual(await counts(wizard.getByTestId("import-report"), "contacts"), ["Contacte", "0", "2", "0", "0"]);
    await wizard.getByRole("button", { name: "Închide", exact: true }).last().click();
    await wizard.waitFor({ state: "detached" });
    assert.equal(await screen.locator("tbody tr").count(), 2);
  });

  // Each CSV template as the dialog saves it, then that very file imported: the example
  // customer first, then the example invoice for it.
  const importTemplate = async (open, kind, name) => {
    await open();
    const dialog = page.getByRole("dialog", { name: `Import ${kind} din CSV` });
    await dialog.getByRole("button", { name: "Descarcă template CSV" }).click();
    // The file is written after the dialog answers; wait until it is there.
    for (let i = 0; i < 300 && !existsSync(templates[name]); i++) await new Promise((r) => setTimeout(r, 100));
    const text = readFileSync(templates[name], "utf8");
    assert.equal(asked.at(-1).defaultPath, `template-${name === "contacts" ? "contacte" : "facturi"}.csv`);
    await dialog.getByTestId("csv-file").setInputFiles({ name: `${name}.csv`, mimeType: "text/csv", buffer: Buffer.from(text) });
    await dialog.getByRole("button", { name: "Validează înainte de import →" }).click();
    await dialog.getByTestId("csv-checked").getByText("Previzualizare: 1 înregistrare validă").waitFor();
    // A successful import closes the dialog.
    await dialog.getByRole("button", { name: "Importă", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
  };

  await withFailureShot(page, "csv-templates", async () => {
    await importTemplate(() => screen.getByRole("button", { name: "Import CSV" }).click(), "Contacte", "contacts");
    await screen.locator("tbody").getByText("Client Exemplu SRL").waitFor();

    await page.locator("[data-nav=facturi-emise]").click();
    const invoices = page.getByTestId("invoices");
    await importTemplate(async () => {
      await invoices.getByRole("button", { name: "Export / import" }).click();
      await invoices.getByTestId("export-pop").getByRole("button", { name: "Import CSV" }).click();
    }, "Facturi", "invoices");
    await invoices.locator("tbody").getByText("Client Exemplu SRL").first().waitFor();
    const [made] = (await invoke(page, "list_invoices", { filter: { companyId } })).items;
    assert.deepEqual([made.series, made.number, made.issueDate, made.subtotalAmount, made.vatAmount], ["FACT", 1, "2026-01-15", "1000.00", "210.00"]);
  });
});
