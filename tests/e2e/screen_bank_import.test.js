// The bank statement import screen in Debian chromium against `tovanel --headless`: an MT940
// export without extension, of an IBAN the company does not hold, is offered to be added and
// imported instead into the account chosen for it; a line pays an issued invoice, the suggested match is confirmed and
// recorded as the invoice's payment, undone, and the same file offered again is turned away;
// a EUR statement shows its balances in EUR. A first statement is checked against the books,
// replaced by its corrected file and removed; a moved-in company's first one raises nothing.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invoiceToPay, isoDay } from "./bank_seed.js";
import { expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

/** An MT940 statement of one day with a credit line naming the invoice and one unrelated debit. */
function mt940(day) {
  const yymmdd = day.slice(2).replaceAll("-", "");
  return [
    ":20:EXTRAS-E2E",
    ":25:RO49AAAA1B31007593840000",
    ":28C:1/1",
    `:60F:C${yymmdd}RON1000,00`,
    `:61:${yymmdd}${yymmdd.slice(2)}C1210,00NTRFNONREF`,
    ":86:Plata factura FACT-0001 Client Banca SRL",
    `:61:${yymmdd}${yymmdd.slice(2)}D35,50NTRFNONREF`,
    ":86:Comision administrare cont",
    `:62F:C${yymmdd}RON2174,50`,
    "",
  ].join("\r\n");
}

/** A wrapped EUR statement of the account, one credit that adds up. */
function mt940Eur(day) {
  const yymmdd = day.slice(2).replaceAll("-", "");
  return [
    "{1:F01BANKROBUAXXX0000000000}{2:I940BANKROBUXXXXN}{4:",
    ":20:EXTRAS-EUR",
    ":25:RO66BACX0000001234567890",
    `:60F:C${yymmdd}EUR500,00`,
    `:61:${yymmdd}C25,50NTRF`,
    ":86:INCASARE",
    `:62F:C${yymmdd}EUR525,50`,
    "-}",
  ].join("\r\n");
}

test("bank import: MT940 line matched to an issued invoice, undone, the same file refused", async () => {
  const { page, companyId } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "bank-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const today = isoDay(0);
  const file = join(work, "EXTRAS_940");
  writeFileSync(file, mt940(today));
  const eurFile = join(work, "extras_eur.swi");
  writeFileSync(eurFile, mt940Eur(today));
  const account = await invoke(page, "create_bank_account", {
    args: { companyId, iban: "RO66BACX0000001234567890", bankName: "Banca X", currency: "EUR" },
  });

  const inv = await invoiceToPay(page, companyId, today);
  const payments = async () => (await invoke(page, "list_payments", { invoiceId: inv.id, companyId })).length;

  const screen = page.getByTestId("bank-import");
  await withFailureShot(page, "bank-import", async () => {
    const link = page.locator("[data-nav=import-bancar]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await screen.getByText("Niciun extras importat.").waitFor();

    // The picker takes any file name; an IBAN the company does not hold asks for the account.
    assert.equal(await screen.getByTestId("bank-file").getAttribute("accept"), null);
    await screen.getByTestId("bank-file").setInputFiles(file);
    // The refusal offers to add the account; here the statement goes to the one chosen instead.
    const offer = page.getByRole("dialog", { name: "Contul extrasului nu este al companiei" });
    await offer.getByText(/Contul RO49AAAA1B31007593840000 al extrasului nu se află/).waitFor();
    await offer.getByRole("button", { name: "Anulare" }).click();
    await offer.waitFor({ state: "detached" });
    assert.equal((await invoke(page, "list_bank_statements", { companyId })).length, 0);
    await screen.getByTestId("bank-account").selectOption(account.id);
    await screen.getByTestId("bank-file").setInputFiles(file);
    await page.getByText("2 tranzacții importate").waitFor();
    const statement = screen.getByTestId("bank-statement");
    assert.equal(await statement.getByTestId("bank-integrity").textContent(), "✓ OK");
    assert.equal(await statement.getByTestId("bank-opening").textContent(), "1.000,00 RON");
    const lines = statement.getByTestId("bank-lines");
    const credit = lines.locator("tbody tr", { hasText: "FACT-0001" });
    await credit.getByText("1 sugestie").waitFor();
    await expectText(credit, /\+1\.210,00 RON/, "textContent");
    await expectText(lines.locator("tbody tr", { hasText: "Comision" }), /-35,50 RON/, "textContent");

    await credit.click();
    const suggestion = statement.getByTestId("bank-suggestion");
    await expectText(suggestion, /4111.*FACT-0001.*Client Banca SRL.*1\.210,00.*potrivire sigură/, "textContent");
    await suggestion.getByRole("button", { name: "Confirmă" }).click();
    await page.getByText("Potrivire confirmată și plată înregistrată.").waitFor();
    await credit.getByText("Potrivit", { exact: true }).waitFor();
    assert.equal(await payments(), 1);

    // Undoing the match removes the payment and offers the invoice again.
    await credit.getByRole("button", { name: "Anulează potrivirea" }).click();
    await page.getByText("Potrivire anulată.").waitFor();
    await credit.getByText("1 sugestie").waitFor();
    assert.equal(await payments(), 0);

    // The same file again is answered as a duplicate; the list keeps one statement.
    await statement.getByRole("button", { name: "← Înapoi la listă" }).click();
    await screen.getByTestId("bank-file").setInputFiles(file);
    await page.getByText("Extrasul a fost importat deja (fișier identic).").first().waitFor();
    await statement.getByRole("button", { name: "← Înapoi la listă" }).click();
    const rows = screen.getByTestId("bank-statements").locator("tbody tr");
    await rows.first().waitFor();
    assert.equal(await rows.count(), 1);
    await expectText(rows.first(), /EXTRAS-E2E.*MT940.*1\.000,00 RON.*2\.174,50 RON/, "textContent");
    const listed = await invoke(page, "list_bank_statements", { companyId });
    assert.equal(listed.length, 1);
    assert.equal(listed[0].bankAccountId, account.id);

    // A statement in euro, found by its IBAN, shows its balances in euro.
    await screen.getByTestId("bank-account").selectOption("");
    await screen.getByTestId("bank-file").setInputFiles(eurFile);
    await page.getByText("1 tranzacție importată").waitFor();
    assert.equal(await statement.getByTestId("bank-opening").textContent(), "500,00 EUR");
    assert.equal(await statement.getByTestId("bank-closing").textContent(), "525,50 EUR");
  });
});

/** A lei statement of one credit whose closing balance is `closing` (correct: 50.100,00). */
function firstStatement(day, closing) {
  const yymmdd = day.slice(2).replaceAll("-", "");
  return [
    ":20:EXTRAS-PRIM",
    ":25:RO49AAAA1B31007593840000",
    ":28C:1/1",
    `:60F:C${yymmdd}RON50000,00`,
    `:61:${yymmdd}${yymmdd.slice(2)}C100,00NTRFNONREF`,
    ":86:Incasare diversa",
    `:62F:C${yymmdd}RON${closing}`,
    "",
  ].join("\r\n");
}

/** The first statement of a company that moved in: its opening balance stands at the end of `opened`. */
function movedInStatement(opened, day) {
  const yymmdd = (d) => d.slice(2).replaceAll("-", "");
  return [
    ":20:EXTRAS-MUTARE",
    ":25:RO49AAAA1B31007593840000",
    `:60F:C${yymmdd(opened)}RON71050,00`,
    `:61:${yymmdd(day)}${yymmdd(day).slice(2)}C100,00NTRFNONREF`,
    ":86:Incasare diversa",
    `:62F:C${yymmdd(day)}RON71150,00`,
    "",
  ].join("\r\n");
}

test("bank import: a first statement against the books, replaced by its corrected file, removed", async () => {
  const { page, companyId } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "bank-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const today = isoDay(0);
  const wrong = join(work, "extras_gresit.sta");
  writeFileSync(wrong, firstStatement(today, "51000,00"));
  const fixed = join(work, "extras_corect.sta");
  writeFileSync(fixed, firstStatement(today, "50100,00"));
  const account = await invoke(page, "create_bank_account", {
    args: { companyId, iban: "RO49AAAA1B31007593840000", bankName: "Banca A", currency: "RON" },
  });
  const asked = await scriptDialogs(page, { confirms: [true] });

  const screen = page.getByTestId("bank-import");
  await withFailureShot(page, "bank-import-first", async () => {
    const link = page.locator("[data-nav=import-bancar]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await screen.getByText("Niciun extras importat.").waitFor();

    // At the usual window size the head's buttons keep their text on one line.
    for (const name of ["Conturi bancare", "Alegeți fișier..."]) {
      const box = await screen.getByRole("button", { name }).boundingBox();
      assert.ok(box.height < 40 && box.width > 80, `${name}: ${box.width}×${box.height}`);
    }

    // The books hold nothing on 5121 yet: the opening balance is said against them.
    await screen.getByTestId("bank-file").setInputFiles(wrong);
    const statement = screen.getByTestId("bank-statement");
    await expectText(statement, /Eroare verificare/, "textContent");
    await statement
      .getByText(`Soldul inițial al extrasului (50.000,00) diferă de soldul contului 5121 din contabilitate la ${today.split("-").reverse().join(".")} (0,00).`, { exact: false })
      .waitFor();

    // The corrected file (only its closing balance differs) replaces the warned statement.
    await statement.getByRole("button", { name: "← Înapoi la listă" }).click();
    await screen.getByTestId("bank-file").setInputFiles(fixed);
    await page.getByText("Extrasul importat anterior a fost înlocuit cu fișierul corectat (1 tranzacție).").waitFor();
    assert.equal(await statement.getByTestId("bank-integrity").textContent(), "✓ OK");
    assert.equal(await statement.getByTestId("bank-closing").textContent(), "50.100,00 RON");
    const listed = await invoke(page, "list_bank_statements", { companyId });
    assert.equal(listed.length, 1);
    assert.equal(listed[0].closingBalance, "50100.00");
    assert.equal(listed[0].bankAccountId, account.id);

    // With no matched line the statement can be removed, after the question.
    await statement.getByTestId("bank-statement-remove").click();
    await page.getByText("Extrasul a fost șters.").waitFor();
    await screen.getByText("Niciun extras importat.").waitFor();
    assert.equal(asked.length, 1);
    assert.match(asked[0].message, /EXTRAS-PRIM/);
    assert.equal((await invoke(page, "list_bank_statements", { companyId })).length, 0);
    await screen.getByText(/^0 extrase importate/).waitFor();

    // A company that moved in carried its bank balance in on the day before; its first
    // statement opens on that day with that balance, and nothing is said about it.
    const yesterday = isoDay(-1);
    await invoke(page, "seed_standard_accounts", { companyId });
    await invoke(page, "create_manual_journal", {
      companyId,
      date: yesterday,
      description: "Sold preluat",
      lines: [
        { accountCode: "5121", debit: "71050.00", credit: "0" },
        { accountCode: "1012", debit: "0", credit: "71050.00" },
      ],
    });
    const movedIn = join(work, "extras_mutare.sta");
    writeFileSync(movedIn, movedInStatement(yesterday, today));
    await screen.getByTestId("bank-file").setInputFiles(movedIn);
    await page.getByText("1 tranzacție importată").waitFor();
    assert.equal(await statement.getByTestId("bank-integrity").textContent(), "✓ OK");
    assert.equal(await statement.getByTestId("bank-opening").textContent(), "71.050,00 RON");
    assert.equal(await statement.getByText(/Soldul inițial al extrasului/).count(), 0);
    await statement.getByRole("button", { name: "← Înapoi la listă" }).click();
    await screen.getByText(/^1 extras importat/).waitFor();
  });
});
