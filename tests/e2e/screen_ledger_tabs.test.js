// The ledger screen's nine tabs: their order, the profit and loss account of the month (its
// rows, its estimate note, its empty month and its failure), the banner naming the received
// invoices a generation left out, and tabs that keep their search and chosen partner while
// another tab is looked at.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { artifacts, expectText, startWithCompany, withFailureShot } from "./harness.js";
import { validatedInvoiceThisMonth } from "./ledger_seed.js";

const TABS = [
  "Registru-jurnal",
  "Balanță",
  "Închideri",
  "Reconciliere D300",
  "Bilanț XML",
  "Cartea mare",
  "Profit și pierdere",
  "Fișă partener",
  "Note contabile",
];

test("ledger tabs: order, profit and loss, skipped received invoices, kept state", async () => {
  const { page, companyId, database } = await startWithCompany();
  const month = await validatedInvoiceThisMonth(page, companyId);
  // Seven supplier invoices of the month whose VAT breakdown was never read.
  const rows = [1, 2, 3, 4, 5, 6, 7]
    .map(
      (n) =>
        `('ri-${n}', '${companyId}', 'dl-${n}', 'RO18547290', 'Furnizor Beta SRL', 'FB-${n}', '119.00', 'RON', ` +
        `'${month}-0${n}', '', 'NEW', datetime('now'), datetime('now'))`,
    )
    .join(", ");
  execFileSync("sqlite3", [
    "-cmd",
    ".timeout 5000",
    database,
    "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, number, " +
      `total_amount, currency, issue_date, xml_path, status, downloaded_at, created_at) VALUES ${rows}`,
  ]);
  const [year, mm] = month.split("-");
  const monthName = ["ianuarie", "februarie", "martie", "aprilie", "mai", "iunie", "iulie", "august",
    "septembrie", "octombrie", "noiembrie", "decembrie"][Number(mm) - 1];
  const label = `${monthName[0].toUpperCase()}${monthName.slice(1)} ${year}`;

  await withFailureShot(page, "ledger-tabs", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    // The screen is loaded on first use: its last tab says the tab row is whole.
    await screen.getByRole("tab", { name: "Note contabile" }).waitFor();
    assert.deepEqual(await screen.getByRole("tab").allTextContents(), TABS);

    await screen.getByRole("button", { name: `Generează notele pe ${monthName}` }).click();
    const banner = screen.getByTestId("gl-banner");
    await banner.waitFor();
    assert.equal(await banner.getAttribute("class"), "banner warn");
    assert.equal(
      (await banner.textContent()).replace(/\s+/g, " "),
      `GL generat pentru ${monthName}: 1 jurnale · 3 intrări · 7 facturi primite sărite (fără defalcare TVA): ` +
        "FB-1, FB-2, FB-3, FB-4, FB-5 … — completați defalcarea («Recalculează TVA din XML» în Jurnal cumpărări), " +
        "apoi regenerați.",
    );
    await page.getByText(/^7 facturi primite NU au fost înregistrate \(fără defalcare TVA\): FB-1, FB-2, FB-3, FB-4, FB-5 …\./).waitFor();

    // The journal's search and the chosen partner outlive a look at the other tabs.
    const journal = screen.getByTestId("gl-journal");
    await journal.getByLabel("Caută nota…").fill("4427");
    await journal.getByText("Nicio notă pentru căutarea aplicată.").or(journal.locator("tbody tr").first()).waitFor();
    await screen.getByRole("tab", { name: "Fișă partener" }).click();
    const partner = screen.getByTestId("gl-partner");
    await partner.locator("select").selectOption("RO18547290");
    await partner.locator("[data-card-account]").first().waitFor();

    await screen.getByRole("tab", { name: "Profit și pierdere" }).click();
    const pnl = screen.getByTestId("gl-pnl");
    await pnl.getByRole("heading", { name: `Cont de profit și pierdere — ${label}` }).waitFor();
    await pnl.getByText("regim: microîntreprindere (1%) · OMFP 1802/2014", { exact: true }).waitFor();
    await pnl.getByText("Rezultat net +990,00", { exact: true }).waitFor();
    const row = (r) => pnl.locator(`tr[data-row=${r}]`).innerText();
    assert.match(await row("revenue"), /^Venituri \(clasa 7\)\s+1\.000,00$/);
    assert.match(await pnl.locator("tr[data-account='707']").innerText(), /^707 .*\s+1\.000,00$/);
    assert.match(await row("expense"), /^Cheltuieli \(clasa 6, fără impozit pe venit\/profit\)\s+0,00$/);
    assert.match(await row("gross"), /^Rezultat brut \(venituri − cheltuieli\)\s+1\.000,00$/);
    assert.match(await row("tax"), /^Impozit pe venit \(estimat\)\s+10,00$/);
    assert.match(await row("net"), /^Rezultat net\s+\+990,00$/);
    assert.match(
      await pnl.getByTestId("gl-pnl-note").innerText(),
      /^Impozitul este estimat \(1% × venituri\); pentru profit, ajustările fiscale \(cheltuieli nedeductibile, venituri neimpozabile\) nu sunt incluse\. Notele de închidere \(D 7xx \/ C 121, D 121 \/ C 6xx\) sunt pregătite \(\d+ rânduri\)\.$/,
    );
    await page.screenshot({ path: join(artifacts, "ledger-pnl.png"), fullPage: true });

    await screen.getByRole("tab", { name: "Registru-jurnal" }).click();
    assert.equal(await journal.getByLabel("Caută nota…").inputValue(), "4427");
    await screen.getByRole("tab", { name: "Fișă partener" }).click();
    assert.equal(await partner.locator("select").inputValue(), "RO18547290");
    await partner.locator("[data-card-account]").first().waitFor();

    // A month without movement, then a failed read of the account.
    await screen.getByRole("tab", { name: "Profit și pierdere" }).click();
    const picker = screen.getByLabel("Luna");
    await picker.fill(`01.${Number(year) - 1}`);
    await picker.press("Enter");
    await pnl.getByText("Nicio mișcare pe conturile de venituri/cheltuieli în perioadă.").waitFor();
    await page.route("**/__tovanel/ipc", async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd !== "profit_and_loss") return route.continue();
      return route.fulfill({
        contentType: "application/json",
        body: JSON.stringify({ ok: false, value: { kind: "Database", message: "disk I/O error" } }),
      });
    });
    await picker.fill(`02.${Number(year) - 1}`);
    await picker.press("Enter");
    await expectText(screen.locator("[data-panel=pnl] [role=alert]"), /^Nu s-a putut genera contul de profit și pierdere\.$/);
  });
});
