// The payment order of a supplier payment in Debian chromium against `tovanel --headless`:
// a transfer recorded on a received invoice is printed, the page is written to the
// program's documents folder and handed to the desktop's default HTML program, here a
// recorder registered in XDG folders of the test's own.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { exe, htmlRecorder, openedFiles, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

test("payment order: a transfer is printed with its number and the amount in words", async () => {
  const work = mkdtempSync(join(tmpdir(), "payment-order-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const recorder = htmlRecorder(work);
  const { page, companyId, database } = await startWithCompany(recorder.env);
  const zip = join(work, "3001001.zip");
  execFileSync("python3", ["-c", ZIP, zip, "3001001", join(samples, "exemple_Invoice_CreditNote/eInvoice_ex.xml")]);
  const seeded = execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001001", zip], {
    encoding: "utf8",
  });
  assert.match(seeded, / imported /);

  await withFailureShot(page, "payment-order", async () => {
    await page.locator("[data-nav=facturi-primite]").click();
    await page.getByTestId("received-table").locator('tr[data-received="6422451356"]').click();
    const card = page.getByTestId("received-detail").getByTestId("supplier-payments");
    const rows = card.getByTestId("supplier-payment-rows");
    const pay = async (amount, method) => {
      await card.locator("input[name=supplierAmount]").fill(amount);
      await card.locator("select[name=supplierMethod]").selectOption(method);
      // The last payment's toast shows in the lower right, over this button, and stays while
      // the pointer rests on it: move the pointer off and let it go.
      await page.mouse.move(0, 0);
      await page.locator("[data-sonner-toast]").first().waitFor({ state: "detached" });
      await card.getByRole("button", { name: "Adaugă plată" }).click();
    };
    await pay("1234.50", "transfer");
    await rows.getByText(/Transfer bancar · .* · 1\.234,50 RON/).waitFor();
    await pay("10", "cash");
    await rows.getByText(/Numerar · .* · 10,00 RON/).waitFor();
    // Only the transfer is paid by a payment order.
    const print = rows.getByRole("button", { name: "Tipărește Ordin de Plată" });
    assert.equal(await print.count(), 1);

    await print.click();
    const [path] = await openedFiles(recorder.log, 1);
    assert.equal(path, join(dirname(database), "documents", "ordin-de-plata-1.html"));
    assert.equal(statSync(path).mode & 0o777, 0o600);
    const html = readFileSync(path, "utf8");
    assert.match(html, /<title>Ordin de Plată<\/title>/);
    assert.match(html, /Nr\. OP 1 · Data \d{4}-\d{2}-\d{2}/);
    assert.match(html, /<td>Valoare<\/td><td>1234,50 RON<\/td>/);
    assert.match(html, /<td>Suma în litere<\/td><td>O mie două sute treizeci și patru de lei și cincizeci de bani<\/td>/);
    assert.match(html, /Firma Test SRL/);
    assert.match(html, /window\.print\(\)/);

    // Printed again, the order keeps its number.
    await print.click();
    const again = await openedFiles(recorder.log, 2);
    assert.equal(again[1], path);
    assert.match(readFileSync(path, "utf8"), /Nr\. OP 1 · /);
  });
});
