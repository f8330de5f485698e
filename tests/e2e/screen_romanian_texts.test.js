// The Romanian interface walked over the screens an accountant reads, with data: none shows
// an internal status code, a date written YYYY-MM-DD or YYYY-MM, or an amount with a decimal
// point, the way the English walk finds no Romanian header.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invoke, startWithCompany, withFailureShot } from "./harness.js";
import { receivedFromArchive, validatedInvoiceThisMonth } from "./ledger_seed.js";


// What no accountant should read, each with the reason it is refused.
const UNREADABLE = [
  [/\b(CREATED|STORNO_CREATED|POSTED|STORNAT|EXPORTED|SUBMITTED|ACCEPTED|REJECTED|UNMATCHED|MATCHED|IGNORED)\b/u, "a status code"],
  [/\((parsate|de-dup)\)/u, "an internal word"],
  [/(^|[^\p{L}\d-])(19|20)\d\d-(0[1-9]|1[0-2])(-\d\d)?($|[^\d])/u, "an ISO date or month"],
  [/(^|[^\p{L}\d.,])\d+\.\d{1,2}($|[^\d.])/u, "a decimal point"],
  [/\b1 (documente|facturi|tranzacții)\b/u, "a plural after 1"],
];
// Version numbers of formats, which are written with points.
const ALLOWED = [/UBL 2\.1/gu, /CIUS-RO 1\.0\.1/gu, /v\d+\.\d+(\.\d+)?/gu];

test("romanian: the screens show no codes, ISO dates or decimal points", async () => {
  const { page, companyId, database } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "romanian-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  await invoke(page, "seed_standard_accounts", { companyId });
  await validatedInvoiceThisMonth(page, companyId);
  receivedFromArchive(database, companyId, work);
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "5000", employmentDate: "2025-01-15" },
  });

  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe", { exact: true }).click();
    await link.click();
  };
  const seen = [];
  const check = async (name) => {
    await page.waitForTimeout(300);
    let text = await page.locator("main, .page").first().innerText();
    for (const ok of ALLOWED) text = text.replace(ok, "");
    const found = UNREADABLE.flatMap(([re, why]) => {
      const m = re.exec(text);
      return m ? [`${why} „${m[0].trim()}”`] : [];
    });
    seen.push(name);
    assert.deepEqual(found, [], `${name} shows ${found.join(", ")}`);
  };

  await withFailureShot(page, "romanian-invoices", async () => {
    await nav("facturi-emise");
    await page.getByTestId("invoices").locator("tbody tr").first().waitFor();
    await check("invoice list");
  });
  await withFailureShot(page, "romanian-invoice-detail", async () => {
    await nav("facturi-emise");
    await page.getByTestId("invoices").locator("tbody tr").first().click();
    await page.getByTestId("invoice-detail").getByTestId("invoice-number").waitFor();
    await page.getByTestId("events-journal").waitFor();
    await check("invoice detail");
  });
  await withFailureShot(page, "romanian-received", async () => {
    await nav("facturi-primite");
    await page.getByTestId("received-table").locator("tbody tr[data-received]").first().waitFor();
    await check("received list");
    await page.getByTestId("received-table").locator("tbody tr[data-received]").first().click();
    await page.getByTestId("received-detail").getByText("Detalii document").waitFor();
    await check("received detail");
  });
  await withFailureShot(page, "romanian-declarations", async () => {
    await nav("declaratii");
    await page.waitForTimeout(500);
    await check("declarations");
  });
  await withFailureShot(page, "romanian-zreports", async () => {
    await nav("bonuri-fiscale");
    const screen = page.getByTestId("fiscal-receipts");
    await screen.getByRole("button", { name: "Raport Z nou" }).click();
    const form = page.getByTestId("z-form");
    await form.locator("input[name=numerar]").fill("1815");
    await page.getByRole("dialog").getByRole("button", { name: "Salvează" }).click();
    const panel = page.getByTestId("z-panel");
    await panel.getByText("Raport Z 1 / CASA1").waitFor();
    const vat = panel.getByTestId("z-vat");
    await vat.getByRole("button", { name: "Adaugă cotă" }).click();
    await vat.getByLabel("Cotă").selectOption("21");
    await vat.getByLabel("Bază").fill("100");
    await vat.getByText("≠ Total Z (1.815,00)").waitFor();
    await check("Z report");
    await panel.getByRole("button", { name: "Închide" }).click();
  });
  await withFailureShot(page, "romanian-bank", async () => {
    await nav("import-bancar");
    await page.getByTestId("bank-import").waitFor();
    await check("bank import");
  });
  await withFailureShot(page, "romanian-payroll", async () => {
    await nav("salarizare");
    await page.getByText("Pop Ana").first().waitFor();
    await check("payroll");
  });
  assert.ok(seen.length >= 8, seen.join(", "));
});
