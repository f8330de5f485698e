// The ledger's balance-sheet tab in Debian chromium against `tovanel --headless`: a month with
// paid-in capital and a service shows its condensed balance sheet, the declaration dialog
// wants a CAEN code, previews the micro form and exports it, and the filing is listed.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

test("ledger balance sheet: summary, CAEN check, preview and export of the declaration, filing listed", async () => {
  const out = mkdtempSync(join(tmpdir(), "bilant-out-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });
  // The screen opens on the current month.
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
  await note("Serviciu prestat", "4111", "704", "500.00");
  const dest = join(out, `bilant-${year}.xml`);
  const asked = await scriptDialogs(page, { saves: [dest] });

  await withFailureShot(page, "bilant-summary", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByRole("tab", { name: "Bilanț XML" }).click();
    const tab = screen.getByTestId("gl-bilant");
    await tab.getByTestId("bilant-check").getByText("Bilanțul se verifică: Active = Capitaluri + Datorii (1.500,00 lei).").waitFor();
    await tab.getByTestId("bilant-size").getByText("Echilibrat", { exact: true }).waitFor();
    await tab.getByTestId("bilant-summary").getByText("TOTAL CAPITALURI + DATORII").waitFor();
    // Equity is shown with the result of the year not yet closed into it.
    await expectText(tab.getByTestId("bilant-size"), /Capitaluri proprii · incl\. rezultat\s+1\.500,00 lei/);
  });

  await withFailureShot(page, "bilant-preview", async () => {
    const tab = page.getByTestId("gl-bilant");
    await tab.getByRole("button", { name: `Generează bilanț XML — ${year}` }).click();
    const dialog = page.getByTestId("bilant-dialog");
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    await dialog.getByText("Cod CAEN invalid — 4 cifre (ex. 6201).").waitFor();
    await dialog.getByLabel("Cod CAEN principal").fill(" 6201 ");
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
    assert.equal(asked[0].options.defaultPath, `bilant-${year}.xml`);
    assert.equal(asked[0].options.title, "Salvează bilanț XML (ANAF S1005/S1003/S1002)");
    assert.ok(existsSync(dest));
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<Bilant1005 xmlns="mfp:anaf:dgti:s1005:declaratie:v14"[^>]* caen="6201"/);
    assert.match(xml, / totalPlata_A="1500"/);
    await page.screenshot({ path: join(artifacts, "ledger-bilant.png"), fullPage: true });
  });

  await withFailureShot(page, "bilant-filing", async () => {
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("decl-filings").locator(`tr[data-filing="BILANT ${year}"]`).waitFor();
  });
});
