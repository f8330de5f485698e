// The stock screens in Debian chromium against `tovanel --headless`: a warehouse made in
// its dialog, receipts on the stock card, the card after a method change, and part of the
// stock transferred into the new warehouse with its printable note.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("stock: warehouse, stock card, method change and a transfer", async () => {
  const { page, companyId } = await startWithCompany();
  const product = await invoke(page, "create_product", {
    companyId,
    input: { name: "Ciment", unit: "sac", unitPrice: "30.00", vatRate: "21", stockQty: "0" },
  });

  await withFailureShot(page, "stock", async () => {
    // A warehouse beside the default one.
    await page.locator("[data-nav=gestiuni]").click();
    const screen = page.getByTestId("gestiuni");
    await screen.getByText("Nicio gestiune adăugată").waitFor();
    await page.getByRole("button", { name: "Gestiune nouă" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("input[name=cod]").fill(" DEP2 ");
    await dialog.locator("input[name=denumire]").fill("Depozit Nord");
    await dialog.getByRole("button", { name: "Adaugă" }).click();
    await page.getByText("Gestiune adăugată.").waitFor();
    await screen.locator("tr[data-cod=DEP2]").waitFor();
    const defaultId = await invoke(page, "get_default_gestiune_id", { companyId });
    const [, dep2] = await invoke(page, "list_gestiuni", { companyId });
    assert.equal(dep2.cod, "DEP2");
    await page.reload();
    await page.getByTestId("layout").waitFor();
    await page.locator("[data-nav=gestiuni]").click();
    await screen.locator("tr[data-cod=PRINCIPALA]").getByText("Principală").waitFor();
    assert.equal(await screen.locator("tr[data-cod=PRINCIPALA]").getByRole("button", { name: "Șterge" }).count(), 0);

    // Two receipts into the default warehouse on the stock card.
    await page.locator("[data-nav=articole]").click();
    const card = page.getByTestId("stock-card");
    await card.getByText("Fișa de magazie (gestiune) — Ciment").waitFor();
    await card.getByText("Nicio mișcare de stoc pentru acest articol.").waitFor();
    await card.locator("select[name=gestiune]").selectOption(defaultId);
    const move = card.getByTestId("stock-move");
    for (const [date, qty, cost] of [["2025-03-01", "10", "5.00"], ["2025-03-02", "10", "6.00"]]) {
      await move.locator("input[name=entryDate]").fill(date);
      await move.locator("input[name=qty]").fill(qty);
      await move.locator("input[name=unitCost]").fill(cost);
      await move.getByRole("button", { name: "Înregistrează" }).click();
      await page.getByText("Recepție înregistrată.").first().waitFor();
      await expectValue(move.locator("input[name=qty]"), "");
    }
    await move.getByRole("tab", { name: "Descărcare (ieșire)" }).click();
    await move.locator("input[name=entryDate]").fill("2025-03-03");
    await move.locator("input[name=qty]").fill("15");
    await move.getByRole("button", { name: "Înregistrează" }).click();
    await page.getByText("Descărcare gestiune înregistrată.").waitFor();
    const issue = card.locator("[data-testid=stock-ledger] tr[data-row='2']");
    await expectText(issue.locator("[data-col=value]"), /^82,50$/, "textContent");

    // FIFO re-values the issue: 10 at 5.00 and 5 at 6.00.
    await card.locator("select[name=valuationMethod]").selectOption("FIFO");
    await page.getByText("Metodă de evaluare actualizată — stocul a fost reevaluat.").waitFor();
    await expectText(issue.locator("[data-col=value]"), /^80,00$/, "textContent");
    await expectText(issue.locator("[data-col=unitCost]"), /5,33 \(FIFO\)/, "textContent");
    await expectText(card, /FIFO · cont stoc 371/, "textContent");

    // Part of what is left moves to the new warehouse.
    await page.locator("[data-nav=transfer]").click();
    const transfers = page.getByTestId("stock-transfer");
    await transfers.getByText("Niciun bon de transfer.").waitFor();
    await page.getByRole("button", { name: "Transfer nou" }).click();
    const form = page.getByRole("dialog");
    await form.locator("select[name=productId]").selectOption(product.id);
    await form.locator("select[name=fromGestiuneId]").selectOption(defaultId);
    await expectText(form.getByTestId("on-hand"), /Stoc disponibil: 5\.000/, "textContent");
    assert.equal(await form.locator(`select[name=toGestiuneId] option[value="${defaultId}"]`).count(), 0);
    await form.locator("select[name=toGestiuneId]").selectOption(dep2.id);
    await form.locator("input[name=qty]").fill("2");
    await form.locator("input[name=transferDate]").fill("2025-03-04");
    await form.getByRole("button", { name: "Efectuează transferul" }).click();
    await page.getByText("Transfer efectuat cu succes.").waitFor();
    const print = page.getByTestId("transfer-print");
    await print.getByText(/BON DE TRANSFER nr\. [0-9A-F-]{8}/).waitFor();
    await expectText(print.locator("[data-col=value]"), /^12,00$/, "textContent");
    const [hand] = await invoke(page, "stock_on_hand", { companyId, productId: product.id, gestiuneId: dep2.id });
    assert.equal(hand, "2.000000");
    await print.getByRole("button", { name: /Înapoi la listă/ }).click();
    await transfers.getByText("Depozit Nord").waitFor();
  });
});

