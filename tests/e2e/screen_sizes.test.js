// The invoice editor with five lines, the received list and the invoice detail at 1280×800
// and 1024×600: every column inside the window and its card (nothing behind a scroll), names
// wrapped by words, amounts on one line; a picture of each kept under test-artifacts.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { artifacts, exe, invoke, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");
const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

/** Columns whose box leaves the window or the given container, and whether it scrolls sideways. */
async function outside(table, container) {
  return table.evaluate((t, c) => {
    const box = (c ? t.closest(c) : document.documentElement).getBoundingClientRect();
    const right = Math.min(box.right, window.innerWidth);
    const scroller = t.closest(".line-editor, .content");
    const cells = [...t.querySelectorAll("thead th, tbody tr:first-child td")];
    const out = cells
      .filter((e) => e.getBoundingClientRect().right > right + 1 || e.getBoundingClientRect().left < box.left - 1)
      .map((e) => e.textContent.trim() || e.cellIndex);
    if (scroller && scroller.scrollWidth > scroller.clientWidth + 1) out.push(`scrolls ${scroller.scrollWidth}>${scroller.clientWidth}`);
    return out;
  }, container);
}

/** Texts in the cells that take more lines than they have words (a word broken inside). */
function brokenWords(cells) {
  return cells.evaluateAll((els) =>
    els.flatMap((e) => {
      const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      const broken = [];
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.textContent.trim();
        if (!text || node.parentElement.closest(".avatar")) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
        if (lines.size > text.split(/\s+/).length) broken.push(text);
      }
      return broken;
    }),
  );
}

test("sizes: editor, received list and invoice detail keep every column in view at 1280×800 and 1024×600", async () => {
  const { page, companyId, database } = await startWithCompany();
  const work = mkdtempSync(join(tmpdir(), "sizes-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const messages = ["eInvoice_ex.xml", "ubl-tc434-example1.xml", "ubl_b2g_example0.xml"].map((sample, i) => {
    const id = `300200${i}`;
    const zip = join(work, `${id}.zip`);
    const file = i === 0 ? join(samples, "exemple_Invoice_CreditNote", sample) : join(samples, sample);
    execFileSync("python3", ["-c", ZIP, zip, id, file]);
    return [id, zip];
  });
  execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", ...messages.flat()]);
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Societatea Comercială Distribuție Materiale de Construcții SRL", cui: "RO18547290", country: "RO" },
  });
  const lines = [1, 2, 3, 4, 5].map((n) => ({
    name: `Servicii de mentenanță și consultanță tehnică, etapa ${n}`,
    quantity: 12.5 * n, unit: "ora", unitPrice: 1234.56, vatRate: 21, vatCategory: "S",
  }));
  const invoice = await invoke(page, "create_invoice_draft", {
    input: { companyId, contactId: contact.id, series: "FACT", issueDate: "2026-03-02", dueDate: "2026-04-01", lines },
  });
  const nav = async (key) => {
    const link = page.locator(`[data-nav=${key}]`);
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
  };

  // Every screen at every size is looked at before the test fails, naming each fault.
  const faults = [];
  const expectNone = (found, what) => found.length === 0 || faults.push(`${what}: ${JSON.stringify(found)}`);
  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    const size = `${width}x${height}`;
    await page.setViewportSize({ width, height });

    await withFailureShot(page, `sizes-editor-${size}`, async () => {
      await nav("facturi-emise");
      await page.getByTestId("invoices").locator("tbody tr", { hasText: "FACT-0001" }).getByTitle("Vizualizează").click();
      await page.getByTestId("invoice-detail").getByRole("button", { name: "Mai multe acțiuni" }).click();
      await page.getByTestId("detail-menu").getByRole("button", { name: "Editează" }).click();
      const form = page.getByTestId("invoice-form");
      await form.locator('tr[data-line="5"]').waitFor();
      const table = form.locator(".line-table");
      expectNone(await outside(table, ".card"), `editor at ${size}`);
      const remove = await form.locator('tr[data-line="5"]').getByLabel("Șterge linia").boundingBox();
      if (!remove || remove.x + remove.width > width) faults.push(`remove button at ${size}`);
      await page.screenshot({ path: join(artifacts, `sizes-editor-${size}.png`), fullPage: true });
      await form.getByRole("button", { name: "Renunță" }).click();
    });

    await withFailureShot(page, `sizes-detail-${size}`, async () => {
      const detail = page.getByTestId("invoice-detail");
      await detail.getByTestId("invoice-number").waitFor();
      const table = detail.locator("table.invoice-table").first();
      expectNone(await outside(table, ".card"), `detail at ${size}`);
      expectNone(await brokenWords(table.locator("td.num")), `amounts broken at ${size}`);
      await page.screenshot({ path: join(artifacts, `sizes-detail-${size}.png`), fullPage: true });
    });

    await withFailureShot(page, `sizes-received-${size}`, async () => {
      await nav("facturi-primite");
      const table = page.getByTestId("received-table");
      await table.locator("tbody tr").nth(2).waitFor();
      expectNone(await outside(table), `received list at ${size}`);
      expectNone(await brokenWords(table.locator(".supplier-cell")), `supplier names at ${size}`);
      await page.screenshot({ path: join(artifacts, `sizes-received-${size}.png`), fullPage: true });
    });
  }
  assert.deepEqual(faults, []);
  assert.ok(invoice.id);
});
