// The year-end of a profit-tax company through the screens, in Debian chromium against
// `tovanel --headless`: the profit tax and the close of the month, the D101 exported with its
// CAEN and declarant (a yearly return, which locks no month), then the tax, the close, the
// legal reserve and the annual close still accepted; the ledger's balance-sheet tab shows the
// result in 121 and balances with the reserve, and the micro form's file adds up.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

const attribute = (xml, name) => Number(new RegExp(` ${name}="(-?\\d+)"`).exec(xml)?.[1]);

test("year-end: tax, close, D101 locking nothing, legal reserve, annual close and a balance sheet that balances", async () => {
  const out = mkdtempSync(join(tmpdir(), "bilant-out-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  const { page, companyId } = await startWithCompany({}, { taxRegime: "profit" });
  await invoke(page, "seed_standard_accounts", { companyId });
  // The screens open on the current month, the last of the year's books here.
  const today = new Date();
  const year = today.getFullYear();
  const day = `${year}-${String(today.getMonth() + 1).padStart(2, "0")}-01`;
  const note = (description, debitAccount, creditAccount, amount) =>
    invoke(page, "create_manual_journal", {
      companyId,
      date: day,
      description,
      lines: [
        { accountCode: debitAccount, debit: amount, credit: "0" },
        { accountCode: creditAccount, debit: "0", credit: amount },
      ],
    });
  await note("Capital vărsat", "5121", "1012", "1000.00");
  await note("Serviciu prestat", "4111", "704", "5000.00");
  await note("Servicii terți", "628", "401", "1500.00");
  const d101Path = join(out, `d101_${year}.xml`);
  const dest = join(out, `bilant-${year}.xml`);
  const asked = await scriptDialogs(page, { saves: [d101Path, dest] });
  const ledger = page.getByTestId("ledger");
  const openClosings = async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    await ledger.getByRole("tab", { name: "Închideri" }).click();
  };
  // Gross 5,000 - 1,500 = 3,500: a profit tax of 560.00, and 2,940.00 left in 121.
  const taxAndClose = async () => {
    await ledger.getByTestId("gl-income-tax").getByRole("button", { name: "Postează impozitul" }).click();
    await page.getByText("Impozit postat: 560,00 lei (691 → 4411) — estimat.").last().waitFor();
    await ledger.getByTestId("gl-result-close").getByRole("button", { name: "Închide perioada" }).click();
    await page.getByText("Închidere postată: rezultat 2.940,00 lei (5 note).").last().waitFor();
  };

  await withFailureShot(page, "year-end-closings", async () => {
    await openClosings();
    await taxAndClose();
  });

  // The legal reserve (175.00) is deducted; its decimal comma is read as typed.
  await withFailureShot(page, "year-end-d101", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "D101", exact: true }).click();
    const view = reports.getByTestId("view-d101");
    await view.getByLabel("Deduceri fiscale", { exact: false }).fill("175,00");
    await view.getByRole("button", { name: "Calculează D101" }).click();
    // (3,500 - 175) x 16 % = 532.00 due.
    await expectText(view.getByTestId("d101-balance"), /Impozit de plată: 532,00 lei/);
    await view.getByLabel("Cod CAEN al activității principale *").fill("6201");
    await view.getByLabel("Nume declarant *", { exact: true }).fill("Pop");
    await view.getByLabel("Prenume declarant *", { exact: true }).fill("Ana");
    await view.getByLabel("Am verificat rândurile P1-P15", { exact: false }).check();
    await view.getByRole("button", { name: "Export XML oficial" }).click();
    await page.getByText(`XML D101 salvat (validatorul DUK nu a fost disponibil): ${d101Path}`).waitFor();
    const xml = readFileSync(d101Path, "utf8");
    assert.match(xml, / caen="6201" .* nume_declar="Pop" prenume_declar="Ana" /);
    assert.match(xml, / totalPlata_A="532" /);
    assert.match(xml, / P7="3500" P8="0" P9="3325" P10="532" P11="0" P12="532" P13="0" P14="532" P15="0"\/>/);
    const filings = await invoke(page, "list_declaration_filings", { companyId });
    assert.deepEqual(filings.map((f) => `${f.kind} ${f.period}`), [`D101 ${year}`]);
    assert.deepEqual(await invoke(page, "list_period_locks", { companyId }), []);
  });

  await withFailureShot(page, "year-end-after-d101", async () => {
    await openClosings();
    await taxAndClose();
    await note("Rezervă legală", "129", "1061", "175.00");
    await ledger.getByTestId("gl-result-close").getByRole("button", { name: "Rulează închiderea anuală" }).click();
    await page.getByText(`Închidere anuală ${year}: profit 2.940,00 lei → 117.`).waitFor();
  });

  await withFailureShot(page, "bilant-summary", async () => {
    await ledger.getByRole("tab", { name: "Bilanț XML" }).click();
    const tab = ledger.getByTestId("gl-bilant");
    // Assets 1,000 + 5,000 = liabilities 1,500 + 560 and equity 1,000 + 175 + 2,940 - 175.
    await tab.getByTestId("bilant-check").getByText("Bilanțul se verifică: Active = Capitaluri + Datorii (6.000,00 lei).").waitFor();
    await tab.getByTestId("bilant-size").getByText("Echilibrat", { exact: true }).waitFor();
    await expectText(tab.getByTestId("bilant-size"), /Capitaluri proprii · incl\. rezultat\s+3\.940,00 lei/);
    await expectText(tab.getByTestId("bilant-size"), /Rezultatul exercițiului · sold 121\s+\+2\.940,00 lei/);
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
    assert.deepEqual([row("026"), row("032"), row("042"), row("043"), row("049")], [1000, 175, 2940, 175, 3940]);
    assert.equal(row("049"), row("026") + row("032") + row("038") + row("042") - row("043"));
    assert.equal(row("004") + row("009"), row("049") + row("013") + row("016"));
    assert.equal(attribute(xml, "totalPlata_A"), 3940);
    await page.screenshot({ path: join(artifacts, "ledger-bilant.png"), fullPage: true });
  });

  await withFailureShot(page, "bilant-filing", async () => {
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("decl-filings").locator(`tr[data-filing="BILANT ${year}"]`).waitFor();
  });
});
