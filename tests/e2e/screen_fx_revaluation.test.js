// The FX-revaluation card of the ledger's closings: an open EUR invoice of the month is
// revalued at the national bank's month-end rate, served by a loopback fake of the bank's
// rate files with its own certificate.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { lastBankDay, ratesFake } from "./bnr_fake.js";
import { artifacts, invoke, scriptDialogs, startWithCompany, withFailureShot, monthInWords } from "./harness.js";

test("FX revaluation card: an open EUR invoice revalued at the month-end rate", async () => {
  const now = new Date();
  const month = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const fake = await ratesFake(lastBankDay(now.getFullYear(), now.getMonth() + 1));
  const { page, companyId } = await startWithCompany({ TOVANEL_BNR_URL: fake.url, TOVANEL_BNR_CA_FILE: fake.caFile });
  try {
    const contact = await invoke(page, "create_contact", {
      input: { companyId, contactType: "CUSTOMER", legalName: "Kunde GmbH", cui: "DE123456789", country: "DE" },
    });
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "EXP", issueDate: `${month}-01`, dueDate: `${month}-01`,
        currency: "EUR", exchangeRate: 5.0,
        lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 0, vatCategory: "AE" }],
      },
    });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
    const asked = await scriptDialogs(page);

    await withFailureShot(page, "ledger-fx", async () => {
      await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
      const screen = page.getByTestId("ledger");
      await screen.getByRole("tab", { name: "Închideri" }).click();
      const card = screen.getByTestId("gl-fx-reval");
      await card.getByText("Nerulată", { exact: true }).waitFor();
      await card.getByRole("button", { name: "Rulează reevaluarea" }).click();
      const monthName = monthInWords(month);
      await card.getByRole("heading", { name: `Reevaluare valutară — ${monthName}` }).waitFor();
      await page.getByText(`Reevaluare ${monthName}: facturi 1, conturi trezorerie 0`, { exact: false }).waitFor();
      assert.equal(asked.at(-1)?.title, "Reevaluare valutară");
      const row = card.getByTestId("gl-fx-invoices").locator("tbody tr");
      assert.equal(await row.count(), 1);
      assert.match(await row.innerText(), /4111\s+EUR\s+1\.000,00\s+5,0000\s+5,1000\s+5\.000,00\s+5\.100,00\s+\+100,00/);
      await card.getByRole("button", { name: "Rerulează" }).waitFor();
      await page.screenshot({ path: join(artifacts, "ledger-fx.png"), fullPage: true });
    });
    assert.ok(fake.paths.length > 0);
  } finally {
    fake.server.close();
  }
});
