// The English interface walked over ten screens with data: none of them shows a Romanian
// header of its own (the data and the back end's messages stay as they are), the dashboard's
// notices read amounts and dates the Romanian way, and the login speaks for itself when a
// field is left empty instead of leaving it to the browser.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invoke, startWithCompany, withFailureShot } from "./harness.js";
import { receivedFromArchive, validatedInvoiceThisMonth } from "./ledger_seed.js";


// The screens' own Romanian headers, tabs and labels: none may show in English.
const ROMANIAN = [
  "Furnizor", "Dată", "Monedă", "Selectează toate", "Explicații", "Cont D", "Cont C", "Sume D", "Sume C",
  "Registru-jurnal", "Balanța de verificare", "Rulaj D", "Total sume", "Cont coresp.", "Sold final",
  "Jurnal vânzări", "Jurnal cumpărări", "Sumar TVA", "Export contabil", "Vechime sold",
  "Detalii document", "Curs valutar", "Fișiere", "Istoric document", "Defalcare TVA", "Bază impozabilă",
  "Achiziție intra-UE", "Notificări", "Facturi primite", "Angajați", "Stat de salarii", "Autentificare",
  "Nume utilizator", "Parolă", "Se încarcă", "Completați", "Fill out this field",
];

test("english: ten screens show no Romanian header of their own", async () => {
  const { page, companyId, database } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "english-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  await invoke(page, "seed_standard_accounts", { companyId });
  await validatedInvoiceThisMonth(page, companyId);
  receivedFromArchive(database, companyId, work);
  execFileSync("sqlite3", [
    "-cmd", ".timeout 5000", database,
    "INSERT INTO notifications (id, notification_type, title, body, data, is_read, created_at) VALUES " +
      "('n1', 'new_invoice', 'Factură primită de la Beta Trade SRL', 'Sumă: 7160.00 RON — 2026-12-03', NULL, 0, strftime('%s', 'now'))",
  ]);
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "5000", employmentDate: "2025-01-15" },
  });

  await page.evaluate(() => localStorage.setItem("tavirodex.lang", "en"));
  await page.reload();
  await page.getByTestId("layout").waitFor();

  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("More", { exact: true }).click();
    await link.click();
  };
  const seen = [];
  const check = async (name) => {
    // The page settles before it is read: no "loading" line left.
    await page.waitForTimeout(300);
    const text = await page.locator("body").innerText();
    const found = ROMANIAN.filter((w) => new RegExp(`(^|[^\\p{L}])${w.replace(/[.]/g, "\\.")}($|[^\\p{L}])`, "u").test(text));
    seen.push(name);
    assert.deepEqual(found, [], `${name} shows Romanian: ${found.join(", ")}`);
  };

  await withFailureShot(page, "english-dashboard", async () => {
    await nav("privire");
    const notices = page.getByTestId("dash-notices");
    await notices.getByText("7.160,00 RON — 03.12.2026", { exact: false }).waitFor();
    assert.doesNotMatch(await notices.innerText(), /7160\.00|2026-12-03/);
    await check("dashboard");
  });
  await withFailureShot(page, "english-received", async () => {
    await nav("facturi-primite");
    const table = page.getByTestId("received-table");
    await table.locator("tbody tr").first().waitFor();
    await check("received list");
    await table.locator("tbody tr[data-received]").first().click();
    await page.getByTestId("received-detail").getByText("Document details").waitFor();
    await check("received detail");
  });
  await withFailureShot(page, "english-ledger", async () => {
    await nav("contabilitate");
    await page.getByRole("button", { name: /Generate the notes/ }).click();
    await page.getByTestId("gl-journal").locator("tbody tr").first().waitFor();
    await check("journal");
    await page.getByRole("tab", { name: "Trial balance" }).click();
    await page.getByText("Equality 1", { exact: false }).waitFor();
    await check("trial balance");
    await page.getByRole("tab", { name: "General ledger" }).click();
    await check("general ledger");
  });
  await withFailureShot(page, "english-reports", async () => {
    await nav("rapoarte");
    await page.getByRole("tab", { name: "Sales journal" }).click();
    await check("sales journal");
    await page.getByRole("tab", { name: "Purchase journal" }).click();
    await check("purchase journal");
  });
  await withFailureShot(page, "english-notifications", async () => {
    await nav("mesaje-spv");
    await page.getByText("7.160,00 RON — 03.12.2026", { exact: false }).first().waitFor();
    await check("notifications");
  });
  await withFailureShot(page, "english-payroll", async () => {
    await nav("salarizare");
    await page.getByText("Pop Ana").first().waitFor();
    await check("payroll");
  });
  assert.ok(seen.length >= 10, seen.join(", "));

  await withFailureShot(page, "english-login", async () => {
    await page.getByTestId("profile").click();
    await page.getByTestId("logout").click();
    const submit = page.locator("form button[type=submit]");
    await submit.waitFor();
    await submit.click();
    const alert = page.locator("form [role=alert]");
    await alert.waitFor();
    assert.equal(await alert.innerText(), "Enter the user name and the password.");
    // The browser's own bubble never opens: the form does not ask it to check.
    assert.equal(await page.locator("form").evaluate((f) => f.noValidate), true);
    await check("login");
  });
});
