// A month closed in the order its returns fall due: the D112 exported first locks only the
// payroll, so the month's invoices are booked after it, its VAT closed and its D300 exported;
// and a booking a filed return holds is refused in the return's name, as its dialog said.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import {
  artifacts,
  expectText,
  fakeDukKit,
  invoke,
  openProfileItem,
  pickMonth,
  scriptDialogs,
  startWithCompany,
  tempFolder,
  withFailureShot,
  monthInWords,
} from "./harness.js";
import { validatedInvoiceThisMonth } from "./ledger_seed.js";

const payrollLock = "declarație depusă: D112, care acoperă salariile, dividendele și notele lor";
const vatLock = "declarație depusă: D300, care acoperă documentele cu TVA și închiderea TVA";

/** A company with one employee and a validated invoice this month; the month's paths. */
async function month() {
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: fakeDukKit(["D300"]) });
  await invoke(page, "seed_standard_accounts", { companyId });
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "4050", employmentDate: "2025-01-15" },
  });
  const period = await validatedInvoiceThisMonth(page, companyId);
  const [year, mm] = period.split("-").map(Number);
  const out = tempFolder("month-locks-");
  const paths = { d112: join(out, "d112.xml"), d300: join(out, "d300.xml") };
  await scriptDialogs(page, { saves: [paths.d112, paths.d300], confirms: [true, true, true] });
  return { page, companyId, period, year, mm, paths };
}

/** Runs the month's payroll and exports its D112; the dialog says what the export locks. */
async function fileD112({ page, year, mm, paths }) {
  await page.locator("[data-nav=salarizare]").click();
  const screen = page.getByTestId("payroll");
  await pickMonth(screen, year, mm);
  await screen.getByRole("tab", { name: "Stat de salarii" }).click();
  await screen.getByRole("button", { name: "Rulează stat salarii" }).click();
  await page.getByText(/Stat de salarii postat — net total/).waitFor();
  await screen.getByRole("button", { name: "Export D112 (XML)" }).click();
  const dialog = page.getByRole("dialog", { name: "Export D112 (XML)" });
  await expectText(
    dialog.getByTestId("d112-locks"),
    /La export, luna \S+ \d{4} se blochează pentru salarii și dividende și notele lor; facturile, închiderea TVA și celelalte înregistrări ale lunii rămân deschise\./,
  );
  await dialog.getByLabel("Cod CAEN *").fill("6201");
  await dialog.getByLabel("Nume declarant *", { exact: true }).fill("Popescu");
  await dialog.getByLabel("Prenume declarant *", { exact: true }).fill("Ana");
  await dialog.getByRole("button", { name: "Exportă", exact: true }).click();
  await page.getByText(/D112 \(XML\) (exportat|salvat)/).first().waitFor();
  await dialog.waitFor({ state: "detached" });
  assert.match(readFileSync(paths.d112, "utf8"), /declaratieUnica/);
  return screen;
}

/** Exports the month's D300 from its card; the dialog says what the export locks. */
async function fileD300({ page, year, mm, paths }) {
  await page.locator("[data-nav=declaratii]").click();
  const screen = page.getByTestId("declarations");
  await pickMonth(screen, year, mm);
  await screen.getByTestId("d300-card").getByRole("button", { name: "Calculează" }).click();
  await screen.getByTestId("d300-rows").waitFor();
  await screen.getByTestId("d300-card").getByRole("button", { name: "Export XML oficial" }).click();
  const dialog = page.getByTestId("d300-export-dialog");
  await expectText(
    dialog.getByTestId("d300-export-locks"),
    /La export, perioada .* se blochează pentru documentele cu TVA \(facturi emise și primite, bonuri fiscale, regularizări de avans\) și pentru închiderea TVA; generarea notelor lunii se oprește și ea; salariile și celelalte înregistrări rămân deschise\./,
  );
  await dialog.getByLabel("Nume declarant", { exact: true }).fill("Popescu");
  await dialog.getByLabel("Prenume declarant", { exact: true }).fill("Ana");
  await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();
  await page.getByText(`D300 oficial salvat (DUK: valid): ${paths.d300}`).waitFor();
  assert.match(readFileSync(paths.d300, "utf8"), /<declaratie300/);
}

async function ledger(page) {
  await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
  return page.getByTestId("ledger");
}

test("month locks: the D112 first, then the invoices booked, the VAT closed and the D300", async () => {
  const m = await month();
  const { page, companyId, period } = m;
  await withFailureShot(page, "month-locks-d112", async () => {
    await fileD112(m);
  });

  await withFailureShot(page, "month-locks-books", async () => {
    const screen = await ledger(page);
    await screen.getByRole("button", { name: /Generează notele pe/ }).click();
    await page.getByText(/GL generat: 1 jurnale, 3 intrări/).waitFor();
    await screen.getByRole("tab", { name: "Închideri" }).click();
    const vat = screen.getByTestId("gl-vat-close");
    await vat.getByRole("button", { name: "Rulează acum" }).click();
    await page.getByText("Închidere TVA: de plată 210,00 lei (4423).").waitFor();
  });

  await withFailureShot(page, "month-locks-d300", async () => {
    await fileD300(m);
    await page.screenshot({ path: join(artifacts, "month-locks-d300.png"), fullPage: true });
  });

  const filings = await invoke(page, "list_declaration_filings", { companyId });
  assert.deepEqual(filings.map((f) => `${f.kind} ${f.period}`).sort(), [`D112 ${period}`, `D300 ${period}`]);
  const locks = await invoke(page, "list_period_locks", { companyId });
  assert.deepEqual(locks.map((l) => `${l.period} ${l.source}`).sort(), [
    `${period} declaration:D112`,
    `${period} declaration:D300`,
  ]);

  await withFailureShot(page, "month-locks-settings", async () => {
    await openProfileItem(page, "Setări");
    const card = page.locator("[data-card=periodLocks]");
    await expectText(card.locator("tr", { hasText: "D112" }), /salariile, dividendele și notele lor/);
    await expectText(card.locator("tr", { hasText: "D300" }), /documentele cu TVA și închiderea TVA/);
  });
});

test("month locks: a booking a filed return holds is refused in the return's name", async () => {
  const m = await month();
  const { page, companyId, period } = m;
  await withFailureShot(page, "month-locks-refused-payroll", async () => {
    const screen = await fileD112(m);
    await screen.getByRole("button", { name: "Rulează stat salarii" }).click();
    await page
      .getByText(`Perioada ${monthInWords(period)} este blocată (${payrollLock}) — salariile nu pot fi repostate.`, { exact: false })
      .first()
      .waitFor();
  });

  await withFailureShot(page, "month-locks-refused-invoice", async () => {
    await fileD300(m);
    const screen = await ledger(page);
    await screen.getByRole("button", { name: /Generează notele pe/ }).click();
    await page
      .getByText(`Perioada ${monthInWords(period)} este blocată (${vatLock}) — regenerarea ar modifica cifrele declarate.`, {
        exact: false,
      })
      .first()
      .waitFor();
    // The invoice the return declares can no longer be reopened.
    await page.locator("[data-nav=facturi-emise]").click();
    await page.locator("tr.clickable", { hasText: "Client Alfa SRL" }).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Devalidează" }).click();
    await page.getByRole("dialog", { name: "Devalidare factură" }).getByRole("button", { name: "Devalidează" }).click();
    await page
      .getByText(`Perioada ${monthInWords(period)} este blocată (${vatLock}) — devalidarea este interzisă`, { exact: false })
      .first()
      .waitFor();
    assert.equal((await invoke(page, "list_invoices", { filter: { companyId } })).items[0].status, "VALIDATED");
    await page.screenshot({ path: join(artifacts, "month-locks-refused.png"), fullPage: true });
  });
});
