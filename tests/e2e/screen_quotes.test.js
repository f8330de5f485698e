// Quotes, orders, contracts and cash receipts in Debian chromium against `tovanel --headless`:
// a quote and an order made in their dialogs, accepted and converted, landing in the new
// invoice; a contract showing the recurring template linked to it; a cash receipt issued
// and printed, its PDF read back with poppler.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, invoke, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `quotes-${name}.png`), fullPage: true });

test("quotes, orders, contracts and cash receipts", async () => {
  const data = tempFolder("tovanel-quotes-");
  const { page, companyId } = await startWithCompany({ XDG_DATA_HOME: data });
  const database = join(data, "com.vardoni.zelvoran", "data.db");
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };
  // Fills the twin dialog: client, one line of 2 x 150 at 21 %, then saves.
  const fillAndSave = async (button) => {
    const dialog = page.getByRole("dialog");
    await dialog.locator("select[name=contactId]").selectOption(contact.id);
    const line = dialog.locator('tr[data-line="1"]');
    await line.locator("input[name=lineName]").fill("Montaj ușă");
    await line.getByLabel("Cant.").fill("2");
    await line.getByLabel("Preț unitar").fill("150");
    await dialog.getByRole("button", { name: button }).click();
    await dialog.waitFor({ state: "detached" });
  };
  // The rows' buttons and menus are pressed from the keyboard: the toasts of earlier steps
  // stand over a row's right end, and stay there while the pointer rests on them.
  const press = (locator) => locator.press("Enter");
  const convert = async (screen, number) => {
    const row = screen.locator(`tr[data-doc="${number}"]`);
    await press(row.getByRole("button", { name: "Acțiuni" }));
    await press(row.getByRole("menuitem", { name: "Marchează acceptată" }));
    await row.getByText("Acceptată", { exact: true }).waitFor();
    await press(row.getByRole("button", { name: "Acțiuni" }));
    assert.equal(await row.getByRole("menuitem", { name: "Șterge" }).count(), 0, "an accepted document is not deletable");
    await press(row.getByRole("menuitem", { name: "Convertește în factură" }));
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").waitFor();
    return detail.getByTestId("invoice-number").textContent();
  };

  await withFailureShot(page, "quotes-quote", async () => {
    await nav("oferte");
    const screen = page.getByTestId("quotes");
    await screen.getByText("Nicio ofertă.").waitFor();
    await screen.getByRole("button", { name: "Ofertă nouă" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Deviz" }).click();
    await page.getByRole("dialog", { name: "Deviz nou" }).waitFor();
    await fillAndSave("Creează oferta");
    const row = screen.locator('tr[data-doc="DEV-0001"]');
    await row.getByText("Schiță").waitFor();
    await expectText(row, /363,00/, "textContent");
    await shot(page, "list");
    assert.equal(await convert(screen, "DEV-0001"), "FACT-0001");
    const [q] = await invoke(page, "list_quotes", { companyId });
    assert.equal(q.status, "invoiced");
  });

  await withFailureShot(page, "quotes-order", async () => {
    await nav("comenzi");
    const screen = page.getByTestId("orders");
    await screen.getByRole("button", { name: "Comandă nouă" }).click();
    await fillAndSave("Creează comanda");
    await screen.locator('tr[data-doc="CMD-0001"]').waitFor();
    assert.equal(await convert(screen, "CMD-0001"), "FACT-0002");
    const [o] = await invoke(page, "list_orders", { companyId });
    assert.equal(o.status, "invoiced");
  });

  await withFailureShot(page, "quotes-contract", async () => {
    const template = await invoke(page, "create_recurring_invoice", {
      args: {
        companyId,
        templateName: "Abonament mentenanță",
        clientId: contact.id,
        frequency: "monthly",
        nextIssueDate: "2026-02-01",
        dayOfMonth: 1,
        autoSubmitAnaf: false,
        series: "FCT",
        linesJson: "[]",
      },
    });
    await nav("contracte");
    const screen = page.getByTestId("contracts");
    await screen.getByText("Niciun contract.").waitFor();
    await screen.getByRole("button", { name: "Contract nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.getByText("Introduceți un titlu pentru contract.").waitFor();
    await dialog.locator("input[name=title]").fill("Contract mentenanță");
    await dialog.locator("input[name=number]").fill("CT-2026-001");
    await dialog.locator("select[name=contactId]").selectOption(contact.id);
    await dialog.locator("input[name=value]").fill("12000.00");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    const row = screen.locator('tr[data-contract="Contract mentenanță"]');
    await row.getByText("Activ", { exact: true }).waitFor();
    await expectText(row, /12\.000,00 RON/, "textContent");
    const [contract] = await invoke(page, "list_contracts", { companyId });
    // No command links a template; the link is made where the program keeps it.
    execFileSync("sqlite3", [
      "-cmd",
      ".timeout 5000",
      database,
      `UPDATE recurring_invoices SET contract_id = '${contract.id}' WHERE id = '${template.id}'`,
    ]);
    await press(row.getByRole("button", { name: "Editează" }));
    await press(dialog.getByRole("button", { name: "Facturi recurente legate" }));
    await dialog.getByRole("cell", { name: "Abonament mentenanță" }).waitFor();
    await shot(page, "contract");
    await press(dialog.getByRole("button", { name: "Anulează" }));
    await press(row.getByRole("button", { name: "Reziliați" }));
    await row.getByText("Reziliat", { exact: true }).waitFor();
  });

  await withFailureShot(page, "quotes-receipt", async () => {
    await nav("chitante");
    const screen = page.getByTestId("receipts");
    await screen.getByText("Nicio chitanță.", { exact: false }).waitFor();
    await screen.getByRole("button", { name: "Chitanță nouă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Emite chitanță" }).click();
    await dialog.getByText("Suma trebuie să fie pozitivă.").waitFor();
    await dialog.locator("input[name=amount]").fill("1234.50");
    await dialog.locator("input[name=payerName]").fill("Ștefan Țăranu");
    await dialog.getByRole("button", { name: "Emite chitanță" }).click();
    await dialog.waitFor({ state: "detached" });
    const row = screen.locator('tr[data-receipt="CH-1"]');
    await row.getByText("Ștefan Țăranu").waitFor();
    await press(row.getByRole("button", { name: "Generează PDF" }));
    await page.getByText("PDF generat.").waitFor();
    // Shown in the program's own viewer, named by series and number.
    const viewer = page.getByTestId("pdf-viewer");
    await viewer.waitFor();
    assert.equal(await viewer.getAttribute("aria-label"), "CH-1.pdf");
    await viewer.getByTestId("pdf-page").filter({ hasText: "Pagina 1 din 1" }).waitFor({ timeout: 90000 });
    const [receipt] = await invoke(page, "list_receipts", { companyId });
    assert.ok(receipt.pdfPath && existsSync(receipt.pdfPath), receipt.pdfPath);
    const text = execFileSync("pdftotext", ["-enc", "UTF-8", receipt.pdfPath, "-"], { encoding: "utf8" });
    assert.match(text, /CHITANȚĂ Nr\. CH-1/);
    assert.match(text, /Am primit de la: Ștefan Țăranu/);
    assert.match(text, /Suma: 1\.234,50 RON \(/);
    await shot(page, "receipts");
  });
});
