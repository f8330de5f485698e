// An audit-file preview too large for the XML editor: the quarter of 400 invoices of twelve lines is written
// by the back end to its temporary folder and shown page by page, read-only; the pages join
// into one well-formed document.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, startWithCompany, withFailureShot } from "./harness.js";

test("SAF-T: a large quarter's preview is shown page by page", async () => {
  const { page, companyId } = await startWithCompany({}, { phone: "0264 123 456", contactPerson: "Ana Pop" });
  const year = new Date().getFullYear();
  const client = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  await page.evaluate(
    async ([c, k, y]) => {
      const ipc = window.__TOVANEL_IPC__;
      for (let n = 0; n < 400; n++) {
        const day = `${y}-08-${String(1 + (n % 28)).padStart(2, "0")}`;
        const draft = await ipc.invoke("create_invoice_draft", {
          input: {
            companyId: c,
            contactId: k,
            series: "FACT",
            issueDate: day,
            dueDate: day,
            lines: Array.from({ length: 12 }, (_, l) => ({
              name: `Articol ${l + 1}`,
              quantity: 1 + l,
              unit: "buc",
              unitPrice: 100 + n,
              vatRate: l % 2 === 0 ? 21 : 11,
              vatCategory: "S",
            })),
          },
        });
        await ipc.invoke("set_invoice_status", { id: draft.id, companyId: c, status: "QUEUED", message: "test" });
        await ipc.invoke("set_invoice_status", { id: draft.id, companyId: c, status: "VALIDATED", message: "test" });
      }
    },
    [companyId, client.id, year],
  );

  await withFailureShot(page, "saft-pages", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByTestId("decl-month").click();
    await reports.locator(".popover").getByRole("button", { name: "Aug", exact: true }).click();
    await reports.getByRole("tab", { name: "D406 SAF-T", exact: true }).click();
    const view = reports.getByTestId("view-saft");
    await view.getByRole("tab", { name: "Trimestrial", exact: true }).click();
    await view.getByRole("button", { name: "Vizualizează / Editează XML" }).click();

    const dialog = page.getByRole("dialog");
    await dialog.getByText(`d406-${year}-T3.xml`).first().waitFor({ timeout: 120000 });
    await dialog.getByText(/prea mult pentru editor: se afișează pe pagini/).waitFor();
    const position = dialog.getByTestId("saft-pages-pager");
    // The count comes once the back end has written the whole file.
    await position.getByText(/Pagina 1 din \d+/).waitFor({ timeout: 120000 });
    const count = Number((await position.innerText()).match(/Pagina 1 din (\d+)/)[1]);
    assert.ok(count >= 5, `pages: ${count}`);
    const text = dialog.getByTestId("saft-page-text");
    const parts = [await text.innerText()];
    assert.match(parts[0], /^<\?xml version="1\.0" encoding="UTF-8"\?>/);
    await dialog.getByRole("button", { name: "Pagina următoare ›" }).click();
    await position.getByText(`Pagina 2 din ${count}`).waitFor();
    await dialog.getByRole("button", { name: "Ultima" }).click();
    await position.getByText(`Pagina ${count} din ${count}`).waitFor();
    await text.getByText("</AuditFile>").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Pagina următoare ›" }).isDisabled(), true);
    await page.screenshot({ path: join(artifacts, "saft-pages.png") });

    // The pages, read through the same commands, are the whole document: every invoice once.
    const opened = await invoke(page, "preview_saft_official_file", {
      params: { companyId, year, month: null, quarter: 3, destPath: "" },
    });
    const file = await invoke(page, "wait_saft_official_preview", { previewId: opened.previewId });
    assert.equal(file.complete, true);
    let xml = "";
    for (let k = 1; k <= file.pageCount; k++)
      xml += (await invoke(page, "preview_saft_official_page", { previewId: file.previewId, page: k })).text;
    assert.equal(Buffer.byteLength(xml, "utf8"), file.byteCount);
    assert.equal(xml.match(/<InvoiceNo>/g).length, 400);
    assert.match(xml, /<\/AuditFile>\n$/);
    await dialog.getByRole("button", { name: "Pagina anterioară" }).first().waitFor();
  });
});
