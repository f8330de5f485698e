// A new company's first day, from an empty data folder, in Debian chromium against
// `tovanel --headless`: the wizard asks for the IBAN, phone and contact person; given, the IBAN
// becomes the first bank account and its MT940 statement imports and matches an invoice; left
// short, the last step lists what is missing and leads to the company form, and the import's
// refusal adds the statement's account and imports into it.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invoiceToPay, isoDay } from "./bank_seed.js";
import { artifacts, expectText, fakeRegister, invoke, login, startProgram, withFailureShot } from "./harness.js";

const IBAN = "RO49AAAA1B31007593840000";

/** An MT940 statement of the company's account with one credit paying FACT-0001. */
function mt940(day) {
  const yymmdd = day.slice(2).replaceAll("-", "");
  return [
    ":20:PRIMA-ZI",
    `:25:${IBAN}`,
    ":28C:1/1",
    `:60F:C${yymmdd}RON0,00`,
    `:61:${yymmdd}${yymmdd.slice(2)}C1210,00NTRFNONREF`,
    ":86:Plata factura FACT-0001 Client Banca SRL",
    `:62F:C${yymmdd}RON1210,00`,
    "",
  ].join("\r\n");
}

/** The administrator, then the wizard's company step filled from the register. */
async function throughWizard(page, extra) {
  await page.getByText("Configurare cont administrator").waitFor();
  await page.getByPlaceholder("Nume utilizator (ex: admin)").fill("admin");
  await page.getByPlaceholder("Parolă (minim 8 caractere)").fill("parola-sigura");
  await page.getByPlaceholder("Confirmare parolă").fill("parola-sigura");
  await page.getByRole("button", { name: "Creați contul" }).click();
  const wizardOrLogin = await Promise.race([
    page.getByTestId("wizard").waitFor().then(() => "wizard"),
    page.getByRole("heading", { name: "Autentificare" }).waitFor().then(() => "login"),
  ]);
  if (wizardOrLogin === "login") await login(page, "admin", "parola-sigura");
  await page.getByRole("button", { name: "Începe configurarea" }).click();
  await page.locator("input[name=cui]").fill("RO12345674");
  await page.getByRole("button", { name: "Caută la ANAF" }).click();
  await page.getByText("Date preluate din registrul ANAF").waitFor();
  // What each payment and contact field is needed for is said under it, without opening
  // the optional fields.
  const pay = page.getByTestId("wizard-pay-contact");
  await expectText(pay, /BR-61/, "textContent");
  await expectText(pay, /SAF-T \(D406\)/, "textContent");
  for (const [name, value] of Object.entries(extra)) await pay.locator(`input[name=${name}]`).fill(value);
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("Poți face asta mai târziu →").click();
  await page.getByRole("button", { name: "Continuă" }).click();
  await page.getByText("Gata de pornire").waitFor();
}

async function openBankImport(page) {
  const link = page.locator("[data-nav=import-bancar]");
  if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  await link.click();
  await page.getByTestId("bank-import").getByText("Niciun extras importat.").waitFor();
}

async function importAndMatch(page, file) {
  await page.getByTestId("bank-import").getByTestId("bank-file").setInputFiles(file);
  await importAndMatchOpened(page);
}

test("first day: the wizard's IBAN is the first bank account, its statement imports and matches", async () => {
  const register = await fakeRegister();
  const { page } = await startProgram({ TOVANEL_VAT_REGISTER_URL: register });
  const work = mkdtempSync(join(tmpdir(), "first-day-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const today = isoDay(0);
  const file = join(work, "extras.sta");
  writeFileSync(file, mt940(today));

  await withFailureShot(page, "first-day-full", async () => {
    await throughWizard(page, {
      iban: "ro49 aaaa 1b31 0075 9384 0000",
      bankName: "Banca A",
      phone: "0264 123 456",
      contactPerson: "Pop Ana",
    });
    // Only the SPV connection is left for e-invoicing; the audit file has what it needs.
    const missing = page.getByTestId("wizard-missing");
    await expectText(missing, /Conectarea la ANAF SPV/, "textContent");
    assert.doesNotMatch(await missing.textContent(), /IBAN-ul companiei|Telefonul|Persoana de contact|Pentru fișierul SAF-T/);
    await page.screenshot({ path: join(artifacts, "first-day-ready.png") });
    await page.getByRole("button", { name: "Intră în aplicație" }).click();
    await page.getByTestId("layout").waitFor();

    const [company] = await invoke(page, "list_companies");
    assert.equal(company.phone, "0264 123 456");
    assert.equal(company.contactPerson, "Pop Ana");
    const accounts = await invoke(page, "list_bank_accounts", { companyId: company.id });
    assert.deepEqual(
      accounts.map((a) => [a.iban, a.bankName, a.currency, a.glAccount, a.active]),
      [[IBAN, "Banca A", "RON", "5121", true]],
    );
    await invoiceToPay(page, company.id, today);

    await openBankImport(page);
    const screen = page.getByTestId("bank-import");
    await screen.getByTestId("bank-accounts-toggle").click();
    const list = screen.getByTestId("bank-accounts");
    await expectText(list.locator("tbody tr"), /RO49 AAAA 1B31 0075 9384 0000.*Banca A.*RON.*5121.*Activ/, "textContent");
    // An account with no statement may be deleted; the offer of the company's IBAN is not
    // shown while the account holds it.
    await list.getByRole("button", { name: "Șterge" }).waitFor();
    assert.equal(await list.getByTestId("bank-account-offer").count(), 0);
    await importAndMatch(page, file);
    const [statement] = await invoke(page, "list_bank_statements", { companyId: company.id });
    assert.equal(statement.bankAccountId, accounts[0].id);
    // Once it holds a statement the account can only be set aside.
    await expectText(list.locator("tbody tr"), /Dezactivează/, "textContent");
    assert.equal(await list.getByRole("button", { name: "Șterge" }).count(), 0);
    await list.getByRole("button", { name: "Dezactivează" }).click();
    await list.getByText("Inactiv", { exact: true }).waitFor();
    await page.screenshot({ path: join(artifacts, "first-day-accounts.png") });
  });
});

test("first day, wizard left short: what is missing is listed, the import's refusal adds the account", async () => {
  const register = await fakeRegister();
  const { page } = await startProgram({ TOVANEL_VAT_REGISTER_URL: register });
  const work = mkdtempSync(join(tmpdir(), "first-day-short-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const today = isoDay(0);
  const file = join(work, "extras.sta");
  writeFileSync(file, mt940(today));

  await withFailureShot(page, "first-day-short", async () => {
    await throughWizard(page, {});
    const missing = page.getByTestId("wizard-missing");
    for (const what of [/IBAN-ul companiei/, /Conectarea la ANAF SPV/, /Telefonul companiei/, /Persoana de contact/]) {
      await expectText(missing, what, "textContent");
    }
    // The link finishes the setup and opens the company form.
    await missing.getByRole("button", { name: "Completează în fișa companiei →" }).click();
    await page.getByTestId("layout").waitFor();
    await page.locator("input[name=phone]").waitFor();
    const [company] = await invoke(page, "list_companies");
    assert.equal(company.iban ?? null, null);
    await invoiceToPay(page, company.id, today);

    await openBankImport(page);
    const screen = page.getByTestId("bank-import");
    await screen.getByTestId("bank-file").setInputFiles(file);
    const offer = page.getByRole("dialog", { name: "Contul extrasului nu este al companiei" });
    await expectText(offer.getByTestId("bank-account-lead"), /Contul RO49AAAA1B31007593840000 al extrasului nu se află/, "textContent");
    assert.equal(await offer.locator("input[name=iban]").inputValue(), "RO49 AAAA 1B31 0075 9384 0000");
    assert.equal(await offer.locator("select[name=currency]").inputValue(), "RON");
    assert.equal(await offer.locator("select[name=glAccount]").inputValue(), "5121");
    await offer.locator("input[name=bankName]").fill("Banca A");
    await page.screenshot({ path: join(artifacts, "first-day-refusal.png") });
    await offer.getByRole("button", { name: "Adaugă contul și importă" }).click();
    await offer.waitFor({ state: "detached" });
    await importAndMatchOpened(page);

    const accounts = await invoke(page, "list_bank_accounts", { companyId: company.id });
    assert.deepEqual(accounts.map((a) => [a.iban, a.bankName, a.glAccount]), [[IBAN, "Banca A", "5121"]]);
    const [statement] = await invoke(page, "list_bank_statements", { companyId: company.id });
    assert.equal(statement.bankAccountId, accounts[0].id);
  });
});

/** The statement the import just opened: its line matched to the invoice. */
async function importAndMatchOpened(page) {
  await page.getByText("1 tranzacție importată").waitFor();
  const statement = page.getByTestId("bank-import").getByTestId("bank-statement");
  const credit = statement.getByTestId("bank-lines").locator("tbody tr", { hasText: "FACT-0001" });
  await credit.getByText("1 sugestie").waitFor();
  await credit.click();
  await statement.getByTestId("bank-suggestion").getByRole("button", { name: "Confirmă" }).click();
  await page.getByText("Potrivire confirmată și plată înregistrată.").waitFor();
  await credit.getByText("Potrivit", { exact: true }).waitFor();
}
