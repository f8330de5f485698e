// The stock-count screens in Debian chromium against `tovanel --headless`: a count of one
// warehouse prefilled from its stock, a shortage counted, a surplus of a product the books do
// not hold added, the session finalized and in the inventory register with its columns, and
// its differences posted to the warehouse's cards and the ledger.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

test("inventory: a count with a shortage finalized, in the register, its difference posted", async () => {
  const { page, companyId } = await startWithCompany();
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Vopsea", unit: "kg", unitPrice: "10.00", vatRate: "21", stockQty: "0" },
  });
  const found = await invoke(page, "create_product", {
    companyId,
    input: { name: "Diluant", unit: "l", unitPrice: "8.00", vatRate: "21", stockQty: "0" },
  });
  const gestiune = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: product.id, entryDate: "2025-03-01", qty: "10", unitCost: "4.00" },
  });

  const asked = await scriptDialogs(page, { confirms: [true, true] });
  await withFailureShot(page, "inventory", async () => {
    const more = page.locator(".nav-group").filter({ has: page.locator("[data-nav=gestiuni]") });
    await more.getByText("Mai multe").click();
    await page.locator("[data-nav=inventariere]").click();
    const screen = page.getByTestId("inventory");
    await screen.getByText("Nicio sesiune de inventariere.").waitFor();

    await page.getByRole("button", { name: "Sesiune nouă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("input[name=referenceDate]").fill("2025-03-10");
    await dialog.locator("input[name=fiscalYear]").fill("2025");
    await dialog.locator("select[name=gestiuneId]").selectOption(gestiune);
    await dialog.getByRole("button", { name: "Creează sesiunea" }).click();
    await page.getByText("Sesiunea de inventariere a fost creată.").first().waitFor();
    await dialog.waitFor({ state: "detached" });

    const view = page.getByTestId("inventory-session");
    await view.getByText("Sesiunea din 10.03.2025").waitFor();
    await view.getByText("Nicio linie.", { exact: false }).waitFor();
    await view.getByRole("button", { name: "Pre-completează din stoc" }).click();
    await page.getByText("Sesiunea a fost pre-completată cu stocul curent.").first().waitFor();
    const line = view.locator("tr[data-line=Vopsea]");
    // The book quantity without trailing zeros, the counted one ready to be typed over.
    await expectText(line.locator("td").nth(3), /^10$/, "textContent");
    assert.equal(await line.locator("input[name=qtyFaptic]").inputValue(), "10");

    // 7,5 counted of 10 at 4.00: a shortage of 10.00.
    const counted = line.locator("input[name=qtyFaptic]");
    await counted.fill("7,5");
    await counted.blur();
    await expectText(view.locator("tr[data-line=Vopsea] [data-testid=line-diff]"), /^-10,00$/, "textContent");

    // 2 l of thinner found that the books do not hold, valued at 6.00: a surplus of 12.00.
    await view.getByRole("button", { name: "Adaugă linie" }).click();
    const add = page.getByRole("dialog");
    await add.locator("select[name=productId]").selectOption(found.id);
    await add.locator("input[name=qtyFaptic]").fill("2");
    await add.locator("input[name=unitPrice]").fill("6");
    await add.getByRole("button", { name: "Adaugă linia" }).click();
    await page.getByText("Linia a fost adăugată în lista de inventariere.").first().waitFor();
    await add.waitFor({ state: "detached" });
    await expectText(view.locator("tr[data-line=Diluant] [data-testid=line-diff]"), /^\+12,00$/, "textContent");

    await view.getByRole("button", { name: "Finalizează sesiunea" }).click();
    await page.getByText("Sesiunea a fost finalizată și înregistrată în Registrul-inventar.").first().waitFor();

    // The session is in the list of its fiscal year.
    const yearButton = screen.getByTestId("inventory-year");
    await yearButton.waitFor();
    await yearButton.click();
    await expectText(yearButton, /2025/, "textContent");
    const row = screen.locator("[data-testid=inventory-sessions] tbody tr").first();
    await row.getByText("Finalizat").waitFor();
    await row.click();
    await view.getByRole("button", { name: "Postează diferențele în GL" }).click();
    await page.getByText("Diferențele neimputabile au fost postate în GL (D 607 / stoc).").first().waitFor();

    // The register of 2025 holds the count's line for its stock account: its date, book and
    // inventory values and their difference.
    await page.locator("[data-nav=registru-inventar]").click();
    const register = page.getByTestId("inventory-register");
    await register.getByRole("combobox", { name: "An fiscal" }).selectOption("2025");
    const entry = register.locator("[data-testid=inventory-register-table] tbody tr").first();
    await entry.getByText("Stoc ct. 371 (inventariere 10.03.2025)").waitFor();
    await expectText(entry, /10\.03\.2025.*40,00.*42,00.*\+2,00/, "textContent");
    assert.doesNotMatch(await register.innerText(), /\d{4}-\d\d-\d\d/);
  });

  assert.deepEqual(
    asked.map((d) => d.message.slice(0, 20)),
    ["Finalizezi sesiunea?", "Postezi diferențele "],
  );

  // The shortage left the counted warehouse's card, the surplus entered the thinner's, and 371
  // holds what the cards hold.
  const card = await invoke(page, "stock_ledger", { companyId, productId: product.id, gestiuneId: gestiune });
  assert.equal(card.length, 2);
  assert.equal(card[1].direction, "OUT");
  assert.equal(card[1].qty, "2.500000");
  assert.equal(card[1].runValue, "30.00");
  const entered = await invoke(page, "stock_ledger", { companyId, productId: found.id, gestiuneId: gestiune });
  assert.equal(entered.length, 1);
  assert.equal(entered[0].direction, "IN");
  assert.equal(entered[0].value, "12.00");
  const balance = await invoke(page, "trial_balance", { companyId, periodFrom: "2025-01", periodTo: "2025-12" });
  const stock = balance.rows.find((r) => r.accountCode === "371");
  assert.ok(stock, JSON.stringify(balance.rows.map((r) => r.accountCode)));
  assert.equal(stock.closingDebit, "42.00");
});
