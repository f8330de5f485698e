// An invoice of goods leaves their stock as it is, and says so where the user meets it: the
// editor and the validated invoice's detail name the lines of stocked products that stay in
// stock until a delivery note or a consumption voucher takes them out. A service line, or a
// product without stock, says nothing; the stock card is not touched by the validation.
import { test } from "node:test";
import assert from "node:assert/strict";

import { expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("stock note: the editor and the validated detail say the goods stay in stock", async () => {
  const { page, companyId } = await startWithCompany();
  const product = (name, extra) =>
    invoke(page, "create_product", { companyId, input: { name, unit: "buc", unitPrice: "100.00", vatRate: "21", ...extra } });
  const goods = await product("Cuie zincate", { stockQty: "50", productType: "marfa" });
  await product("Montaj", { productType: "serviciu", isService: true });
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Stoc SRL", cui: "RO14399840", country: "RO" },
  });
  const line = (name) => ({ name, quantity: 2, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" });
  const today = new Date().toISOString().slice(0, 10);
  const draft = await invoke(page, "create_invoice_draft", {
    input: { companyId, contactId: contact.id, series: "FACT", issueDate: today, dueDate: today, lines: [line("Cuie zincate"), line("Montaj")] },
  });
  const service = await invoke(page, "create_invoice_draft", {
    input: { companyId, contactId: contact.id, series: "FACT", issueDate: today, dueDate: today, lines: [line("Montaj")] },
  });
  const note = /^Factura nu scoate marfa din stoc: Cuie zincate rămâne în stoc până când un aviz de însoțire sau un bon de consum o scoate din gestiune\.$/;

  await withFailureShot(page, "stock-note", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    await page.locator(`tr[data-invoice="${draft.fullNumber}"]`).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByRole("button", { name: "Mai multe acțiuni" }).click();
    await page.getByTestId("detail-menu").getByRole("button", { name: "Editează" }).click();
    const form = page.getByTestId("invoice-form");
    await expectText(form.getByTestId("stock-note"), note);

    const validatedDetail = async (inv) => {
      for (const status of ["QUEUED", "VALIDATED"])
        await invoke(page, "set_invoice_status", { id: inv.id, companyId, status, message: "test" });
      // Validated behind the screens' back: the page is loaded again to show it.
      await page.reload();
      await page.getByTestId("layout").waitFor();
      await page.locator("[data-nav=facturi-emise]").click();
      await page.locator(`tr[data-invoice="${inv.fullNumber}"]`).click();
      await detail.getByText(inv.fullNumber).first().waitFor();
      await detail.getByRole("button", { name: "Devalidează" }).waitFor();
      await detail.getByTestId("detail-totals").waitFor();
    };
    await validatedDetail(draft);
    await expectText(detail.getByTestId("stock-note"), note);

    // Only services: nothing to say.
    await validatedDetail(service);
    assert.equal(await detail.getByTestId("stock-note").count(), 0);
  });
  const [stored] = (await invoke(page, "list_products", { companyId, query: null, limit: null, offset: null })).filter(
    (p) => p.id === goods.id,
  );
  assert.equal(Number(stored.stockQty), 50);
});
