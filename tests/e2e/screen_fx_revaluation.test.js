// The FX-revaluation card of the ledger's closings: an open EUR invoice of the month is
// revalued at the national bank's month-end rate, served by a loopback fake of the bank's
// rate files with its own certificate.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import { join } from "node:path";

import { certifiedFolder } from "./anaf_fake.js";
import { artifacts, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

function lastBankDay(year, month) {
  const d = new Date(Date.UTC(year, month, 0));
  while (d.getUTCDay() === 0 || d.getUTCDay() === 6) d.setUTCDate(d.getUTCDate() - 1);
  return d.toISOString().slice(0, 10);
}

async function ratesFake(day) {
  const dir = certifiedFolder("tovanel-bnr-");
  const file = `<?xml version="1.0" encoding="utf-8"?><DataSet xmlns="http://www.bnr.ro/xsd"><Body><Cube date="${day}"><Rate currency="EUR">5.1000</Rate></Cube></Body></DataSet>`;
  const paths = [];
  const server = createServer(
    { key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) },
    (req, res) => {
      paths.push(req.url);
      if (req.url === "/nbrfxrates.xml" || req.url === `/files/xml/years/nbrfx${day.slice(0, 4)}.xml`) {
        res.writeHead(200, { "content-type": "application/xml" });
        res.end(file);
      } else {
        res.writeHead(404);
        res.end();
      }
    },
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: `https://127.0.0.1:${server.address().port}`, caFile: join(dir, "cert.pem"), paths, server };
}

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
      await page.getByText(`Reevaluare ${month}: 1 facturi + 0 conturi trezorerie`, { exact: false }).waitFor();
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
