// Production and disassembly in Debian chromium against `tovanel --headless`: a bill of
// materials made in its form, a run whose finished good enters its stock card at full
// cost, a planned order executed, and a disassembly created and posted.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

async function openNav(page, key) {
  const link = page.locator(`[data-nav=${key}]`);
  if (!(await link.isVisible()))
    await page.locator(".nav-group", { has: page.locator("[data-nav=nir]") }).getByText("Mai multe").click();
  await link.click();
}

async function product(page, companyId, name, productType) {
  return invoke(page, "create_product", {
    companyId,
    input: { name, unit: "buc", unitPrice: "1.00", vatRate: "21", stockQty: "0", productType },
  });
}

test("production: a bill, a run at full cost, a planned order executed", async () => {
  const { page, companyId } = await startWithCompany();
  const finished = await product(page, companyId, "Masă", "produs_finit");
  const wood = await product(page, companyId, "Lemn", "materie_prima");
  const gestiuneId = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: wood.id, entryDate: "2025-03-01", qty: "100", unitCost: "10.00", gestiuneId },
  });

  await withFailureShot(page, "productie", async () => {
    await openNav(page, "productie");
    const screen = page.getByTestId("productie");
    await screen.getByText("Nicio rețetă definită.").waitFor();
    await page.getByRole("button", { name: "Rețetă nouă" }).click();
    const form = page.getByTestId("bom-form");
    await form.locator("input[name=bomName]").fill("Masă simplă");
    await form.locator("select[name=productId]").selectOption(finished.id);
    await form.locator("input[name=outputQty]").fill("2");
    await form.locator("select[name=componentProductId]").selectOption(wood.id);
    await form.locator("input[name=qty]").fill("3");
    await form.getByRole("button", { name: "Salvează rețeta" }).click();
    await page.getByText("Rețetă salvată.").waitFor();
    await screen.locator("tr[data-bom='Masă simplă']").waitFor();

    // A run of 5: 7.5 of wood at 10.00, labour 25, fixed overhead 1000 on a capacity of 100.
    await screen.getByRole("tab", { name: /Ordine producție/ }).click();
    await screen.getByText("Niciun ordin de producție.").waitFor();
    await page.getByRole("button", { name: "Lansare producție" }).click();
    const run = page.getByTestId("run-form");
    await run.locator("select[name=bomId]").selectOption({ label: "Masă simplă — Masă" });
    await run.getByTestId("bom-box").getByText(/Lemn × 3,00/).waitFor();
    await run.locator("input[name=qtyProduced]").fill("5");
    await run.locator("input[name=labourCost]").fill("25");
    await run.getByRole("button", { name: /Absorbție regie avansată/ }).click();
    await run.locator("input[name=overheadFixed]").fill("1000");
    await run.locator("input[name=normalCapacityQty]").fill("100");
    await expectText(run.getByTestId("unabsorbed"), /950,00 lei/);
    await run.getByRole("button", { name: "Lansează producția" }).click();
    await page.getByText("Producție lansată cu succes.").waitFor();
    const detail = page.getByTestId("order-detail");
    await expectText(detail.getByTestId("full-cost"), /^150,00 RON$/);
    await expectText(detail.getByTestId("consumption").locator("[data-col=qty]"), /^7,50$/);
    const card = await invoke(page, "stock_ledger", { companyId, productId: finished.id, gestiuneId });
    assert.equal(card.length, 1);
    assert.equal(card[0].value, "150.00");

    // A planned order of 2, executed from the list.
    await detail.getByRole("button", { name: /Înapoi la listă/ }).click();
    await page.getByRole("button", { name: "Comandă planificată" }).click();
    const plan = page.getByTestId("run-form");
    await plan.locator("select[name=bomId]").selectOption({ label: "Masă simplă — Masă" });
    await plan.locator("input[name=qtyProduced]").fill("2");
    await plan.getByRole("button", { name: "Planifică comanda" }).click();
    await page.getByText("Comandă planificată creată.").waitFor();
    const plannedRow = screen.locator("tbody tr", { hasText: "Planificat" });
    await plannedRow.getByRole("button", { name: "Execută" }).click();
    await page.getByText("Ordin executat cu succes.").waitFor();
    await expectText(screen.getByTestId("orders-table"), /30,00/);
    assert.equal(await screen.locator("tbody tr", { hasText: "Planificat" }).count(), 0);
    const [hand] = await invoke(page, "stock_on_hand", { companyId, productId: wood.id, gestiuneId });
    assert.equal(hand, "89.500000");
  });
});

test("disassembly: created in its dialog and posted from the list", async () => {
  const { page, companyId } = await startWithCompany();
  const whole = await product(page, companyId, "Mobilier", "produs_finit");
  const part = await product(page, companyId, "Blat", "materie_prima");
  const gestiuneId = await invoke(page, "get_default_gestiune_id", { companyId });
  await invoke(page, "record_stock_receipt", {
    input: { companyId, productId: whole.id, entryDate: "2025-03-01", qty: "2", unitCost: "50.00", gestiuneId },
  });

  await withFailureShot(page, "dezmembrari", async () => {
    await openNav(page, "dezmembrari");
    const screen = page.getByTestId("dezmembrari");
    await screen.getByText("Nicio dezmembrare înregistrată.").waitFor();
    await page.getByRole("button", { name: "Dezmembrare nouă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("select[name=dismantledProductId]").selectOption(whole.id);
    await dialog.locator("input[name=dismantledQty]").fill("2");
    await dialog.locator("select[name=productId]").selectOption(part.id);
    await dialog.locator("input[name=qty]").fill("4");
    await dialog.locator("input[name=unitFairValue]").fill("20");
    await expectText(dialog.getByTestId("components-total"), /^80,00 RON$/);
    await dialog.getByRole("button", { name: /Previzualizare GL/ }).click();
    await expectText(dialog.getByTestId("gl-preview"), /711\s+345/);
    await expectText(dialog.getByTestId("gl-preview"), /601\s+7588/);
    await dialog.getByRole("button", { name: "Creează" }).click();
    await page.getByText("Dezmembrare creată.").waitFor();
    const row = screen.locator("tbody tr", { hasText: "Mobilier" });
    await expectText(row.locator("[data-col=cost]"), /^—$/);
    await row.getByRole("button", { name: "Acțiuni" }).click();
    await page.getByRole("menuitem", { name: "Postează (GL + stoc)" }).click();
    await page.getByText("Dezmembrare postată. GL și stoc actualizate.").waitFor();
    await row.getByText("Postată").waitFor();
    await expectText(row.locator("[data-col=cost]"), /^100,00 RON$/);
    const [hand] = await invoke(page, "stock_on_hand", { companyId, productId: part.id, gestiuneId });
    assert.equal(hand, "4.000000");
  });
});
