// December and the year-end of a profit-tax company through the screens, in Debian chromium
// against `tovanel --headless`, one company all the way: it moves in with its balances at the
// end of November and its first bank statement opens on them with no warning; tiles bought
// leave on a delivery note, invoiced with a transport, the goods and the transport booked
// once; then the profit tax and the close of the month, the D101 exported with its CAEN and
// declarant (a yearly return, which locks no month), then the tax, the close, the legal
// reserve and the annual close still accepted; the ledger's balance-sheet tab shows the result
// in 121 and balances with the reserve, and the micro form's file adds up.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

const attribute = (xml, name) => Number(new RegExp(` ${name}="(-?\\d+)"`).exec(xml)?.[1]);
const isoDate = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
const yymmdd = (day) => day.slice(2).replaceAll("-", "");

/** The first statement after the move: it opens at the end of `opened` on the books' 1,000.00, one fee on `day`. */
function firstStatement(opened, day) {
  return [
    ":20:EXTRAS-DEC",
    ":25:RO49AAAA1B31007593840000",
    ":28C:1/1",
    `:60F:C${yymmdd(opened)}RON1000,00`,
    `:61:${yymmdd(day)}${yymmdd(day).slice(2)}D100,00NTRFNONREF`,
    ":86:Comision administrare cont",
    `:62F:C${yymmdd(day)}RON900,00`,
    "",
  ].join("\r\n");
}

test("year-end: December from the move to the annual close, the D101 locking nothing and a balance sheet that balances", async () => {
  const out = mkdtempSync(join(tmpdir(), "bilant-out-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  const { page, companyId } = await startWithCompany({}, { taxRegime: "profit" });
  await invoke(page, "seed_standard_accounts", { companyId });
  // The screens open on the current month, the last of the year's books here: it stands for
  // December, and the company moved in on the day before it began.
  const now = new Date();
  const year = now.getFullYear();
  const today = isoDate(now);
  const day = isoDate(new Date(year, now.getMonth(), 1));
  const movedIn = isoDate(new Date(year, now.getMonth(), 0));
  const note = (description, date, lines) =>
    invoke(page, "create_manual_journal", {
      companyId,
      date,
      description,
      lines: lines.map(([accountCode, debit, credit]) => ({ accountCode, debit, credit })),
    });
  await invoke(page, "create_bank_account", {
    args: { companyId, iban: "RO49AAAA1B31007593840000", bankName: "Banca A", currency: "RON" },
  });
  await note("Sold preluat", movedIn, [["5121", "1000.00", "0"], ["1012", "0", "1000.00"]]);
  const statement = join(out, "extras_decembrie.sta");
  writeFileSync(statement, firstStatement(movedIn, day));

  await withFailureShot(page, "year-end-bank", async () => {
    const link = page.locator("[data-nav=import-bancar]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const screen = page.getByTestId("bank-import");
    await screen.getByText("Niciun extras importat.").waitFor();
    await screen.getByTestId("bank-file").setInputFiles(statement);
    await page.getByText("1 tranzacție importată").waitFor();
    const shown = screen.getByTestId("bank-statement");
    assert.equal(await shown.getByTestId("bank-integrity").textContent(), "✓ OK");
    assert.equal(await shown.getByTestId("bank-opening").textContent(), "1.000,00 RON");
    assert.equal(await shown.getByText(/Soldul inițial al extrasului/).count(), 0);
  });
  // The statement's fee is booked: the books' bank is its closing 900.00.
  await note("Comision bancar", day, [["627", "100.00", "0"], ["5121", "0", "100.00"]]);

  // The tiles bought: the supplier's invoice in 607 and the receipt that moves it into 371.
  await note("Factură furnizor gresie", day, [["607", "1600.00", "0"], ["4426", "336.00", "0"], ["401", "0", "1936.00"]]);
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const tiles = await invoke(page, "create_product", {
    companyId,
    input: { name: "Gresie", unit: "mp", unitPrice: "130.00", vatRate: "21", stockQty: "0" },
  });
  await invoke(page, "create_product", {
    companyId,
    input: { name: "Transport", unit: "buc", unitPrice: "1500.00", vatRate: "21", vatCategory: "S", isService: true },
  });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: tiles.id, entryDate: day, qty: "20", unitCost: "80.00" },
  });
  await invoke(page, "create_aviz", {
    input: {
      companyId, contactId: contact.id, series: "AVZ", avizDate: today,
      lines: [{ productId: tiles.id, name: "Gresie", quantity: 20, unit: "mp", unitPrice: 130, vatRate: 21, vatCategory: "S" }],
    },
  });

  await withFailureShot(page, "year-end-aviz", async () => {
    // The note is issued from the list's menu, then made into the invoice, which opens for the transport.
    await page.locator("[data-nav=avize]").click();
    const row = page.getByTestId("avize").locator("tr[data-aviz=AVZ-0001]");
    const menu = page.getByTestId("aviz-menu");
    await row.getByRole("button", { name: "Acțiuni" }).click();
    await menu.getByRole("button", { name: "Emite aviz" }).click();
    await page.getByText("Aviz emis. GL și stoc actualizate.").waitFor();
    await expectText(row, /Emis/, "textContent");
    await row.getByRole("button", { name: "Acțiuni" }).click();
    await menu.getByRole("button", { name: "Convertește în factură" }).click();
    await page.getByText("Aviz convertit în factură.").waitFor();
    const form = page.getByTestId("invoice-form");
    const line = (n) => form.locator(`tr[data-line="${n}"]`);
    await expectValue(line(1).locator("input[name=lineName]"), "Gresie");
    await form.getByRole("button", { name: /Adaugă linie/ }).click();
    await line(2).getByRole("button", { name: "Alege din catalog" }).click();
    await line(2).getByPlaceholder("Caută articol…").fill("Trans");
    await line(2).getByRole("option", { name: /Transport/ }).click();
    await expectValue(line(2).locator("input[name=lineName]"), "Transport");
    // 20 × 130 = 2,600 and 1,500, with 21 %: 4,961.00.
    await expectText(form.getByTestId("grand-total"), /^4\.961,00 RON$/, "textContent");
    await form.getByRole("button", { name: "Salvează modificările" }).click();
    await page.getByTestId("invoice-detail").getByTestId("invoice-number").waitFor();
  });
  const [linked] = await invoke(page, "list_avize", { companyId });
  assert.equal(linked.status, "INVOICED");
  for (const status of ["QUEUED", "VALIDATED"])
    await invoke(page, "set_invoice_status", { id: linked.invoiceId, companyId, status, message: "test" });
  await invoke(page, "generate_gl_entries", { companyId, periodFrom: day, periodTo: today });
  const { rows } = await invoke(page, "trial_balance", { companyId, periodFrom: day, periodTo: today });
  const closing = (code) => {
    const r = rows.find((x) => x.accountCode === code);
    return r ? [r.closingDebit, r.closingCredit] : ["0.00", "0.00"];
  };
  // The goods and the transport are revenue once, their VAT collected once, and the note's
  // 418 and 4428 cleared by the invoice; the tiles cost 20 × 80 = 1,600 once, out of 371.
  assert.deepEqual(
    ["707", "704", "4111", "4427", "418", "4428", "607", "371", "5121"].map((code) => [code, ...closing(code)]),
    [
      ["707", "0.00", "2600.00"],
      ["704", "0.00", "1500.00"],
      ["4111", "4961.00", "0.00"],
      ["4427", "0.00", "861.00"],
      ["418", "0.00", "0.00"],
      ["4428", "0.00", "0.00"],
      ["607", "1600.00", "0.00"],
      ["371", "0.00", "0.00"],
      ["5121", "900.00", "0.00"],
    ],
  );

  const d101Path = join(out, `d101_${year}.xml`);
  const dest = join(out, `bilant-${year}.xml`);
  const asked = await scriptDialogs(page, { saves: [d101Path, dest] });
  const ledger = page.getByTestId("ledger");
  const openClosings = async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    await ledger.getByRole("tab", { name: "Închideri" }).click();
  };
  // Revenue 2,600 + 1,500 = 4,100 less costs 1,600 + 100 = 1,700: a gross profit of 2,400, a
  // profit tax of 16 % = 384.00, and 2,016.00 left in 121. The close moves 707, 704, 607, 627
  // and 691 into 121, on two lines of its own.
  const taxAndClose = async () => {
    await ledger.getByTestId("gl-income-tax").getByRole("button", { name: "Postează impozitul" }).click();
    await page.getByText("Impozit postat: 384,00 lei (691 → 4411) — estimat.").last().waitFor();
    await ledger.getByTestId("gl-result-close").getByRole("button", { name: "Închide perioada" }).click();
    await page.getByText("Închidere postată: rezultat 2.016,00 lei (7 note).").last().waitFor();
  };

  await withFailureShot(page, "year-end-closings", async () => {
    await openClosings();
    await taxAndClose();
  });

  // The legal reserve is 5 % of the profit before tax, as long as the reserve stays within a
  // fifth of the share capital: min(2,400 × 5 % = 120, 1,000 × 20 % − 0 = 200) = 120.00. It is
  // deducted; its decimal comma is read as typed.
  await withFailureShot(page, "year-end-d101", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D101", exact: true }).click();
    const view = reports.getByTestId("view-d101");
    await view.getByLabel("Deduceri fiscale", { exact: false }).fill("120,00");
    await view.getByRole("button", { name: "Calculează D101" }).click();
    // (2,400 − 120) × 16 % = 364.80 due, 365 in the return's whole lei.
    await expectText(view.getByTestId("d101-balance"), /Impozit de plată: 364,80 lei/);
    await view.getByLabel("Cod CAEN al activității principale *").fill("6201");
    await view.getByLabel("Nume declarant *", { exact: true }).fill("Pop");
    await view.getByLabel("Prenume declarant *", { exact: true }).fill("Ana");
    await view.getByLabel("Am verificat rândurile P1-P15", { exact: false }).check();
    await view.getByRole("button", { name: "Export XML oficial" }).click();
    await page.getByText(`XML D101 salvat (validatorul DUK nu a fost disponibil): ${d101Path}`).waitFor();
    const xml = readFileSync(d101Path, "utf8");
    assert.match(xml, / caen="6201" .* nume_declar="Pop" prenume_declar="Ana" /);
    assert.match(xml, / totalPlata_A="365" /);
    assert.match(xml, / P7="2400" P8="0" P9="2280" P10="365" P11="0" P12="365" P13="0" P14="365" P15="0"\/>/);
    const filings = await invoke(page, "list_declaration_filings", { companyId });
    assert.deepEqual(filings.map((f) => `${f.kind} ${f.period}`), [`D101 ${year}`]);
    assert.deepEqual(await invoke(page, "list_period_locks", { companyId }), []);
  });

  await withFailureShot(page, "year-end-after-d101", async () => {
    await openClosings();
    await taxAndClose();
    await note("Rezervă legală", today, [["129", "120.00", "0"], ["1061", "0", "120.00"]]);
    await ledger.getByTestId("gl-result-close").getByRole("button", { name: "Rulează închiderea anuală" }).click();
    await page.getByText(`Închidere anuală ${year}: profit 2.016,00 lei → 117.`).waitFor();
  });

  await withFailureShot(page, "bilant-summary", async () => {
    await ledger.getByRole("tab", { name: "Bilanț XML" }).click();
    const tab = ledger.getByTestId("gl-bilant");
    // Assets: the bank 900 + the client 4,961 + the VAT paid 336 = 6,197. Debts: the supplier
    // 1,936 + the VAT collected 861 + the profit tax 384 = 3,181; equity 1,000 + 120 + 2,016 − 120
    // = 3,016.
    await tab.getByTestId("bilant-check").getByText("Bilanțul se verifică: Active = Capitaluri + Datorii (6.197,00 lei).").waitFor();
    await tab.getByTestId("bilant-size").getByText("Echilibrat", { exact: true }).waitFor();
    await expectText(tab.getByTestId("bilant-size"), /Capitaluri proprii · incl\. rezultat\s+3\.016,00 lei/);
    await expectText(tab.getByTestId("bilant-size"), /Rezultatul exercițiului · sold 121\s+\+2\.016,00 lei/);
  });

  await withFailureShot(page, "bilant-preview", async () => {
    const tab = page.getByTestId("gl-bilant");
    await tab.getByRole("button", { name: `Generează bilanț XML — ${year}` }).click();
    const dialog = page.getByTestId("bilant-dialog");
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    await dialog.getByText("Cod CAEN invalid — 4 cifre (ex. 6201).").waitFor();
    await dialog.getByLabel("Cod CAEN principal").fill(" 6201 ");
    await dialog.getByLabel("Administrator (nume și prenume)").fill("Pop Ana");
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.getByText(`bilant-${year}.xml`).first().waitFor();
    await viewer.getByText("Bilant1005", { exact: true }).first().waitFor();
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "bilant-export", async () => {
    const dialog = page.getByTestId("bilant-dialog");
    await dialog.getByRole("button", { name: "Generează XML" }).click();
    await page.getByText("Bilanț XML exportat (forma după criteriile de mărime) — F10 + F20.", { exact: false }).waitFor();
    await dialog.waitFor({ state: "detached" });
    const save = asked.filter((a) => a.cmd === "plugin:dialog|save").at(-1);
    assert.equal(save.options.defaultPath, `bilant-${year}.xml`);
    assert.equal(save.options.title, "Salvează bilanț XML (ANAF S1005/S1003/S1002)");
    assert.ok(existsSync(dest));
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<Bilant1005 xmlns="mfp:anaf:dgti:s1005:declaratie:v14"[^>]* caen="6201"/);
    assert.match(xml, / nume_admin="Pop Ana" nume_intocmit="Pop Ana" /);
    const row = (n) => attribute(xml, `F10_${n}2`);
    // The reserve on its own row lowers equity; equity and debts add up to the assets.
    assert.deepEqual([row("026"), row("032"), row("042"), row("043"), row("049")], [1000, 120, 2016, 120, 3016]);
    assert.deepEqual([row("004"), row("009"), row("013"), row("016")], [0, 6197, 3181, 0]);
    assert.equal(row("049"), row("026") + row("032") + row("038") + row("042") - row("043"));
    assert.equal(row("004") + row("009"), row("049") + row("013") + row("016"));
    assert.equal(attribute(xml, "totalPlata_A"), 3016);
    await page.screenshot({ path: join(artifacts, "ledger-bilant.png"), fullPage: true });
  });

  await withFailureShot(page, "bilant-filing", async () => {
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("decl-filings").locator(`tr[data-filing="BILANT ${year}"]`).waitFor();
  });
});
