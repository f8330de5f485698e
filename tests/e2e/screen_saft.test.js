// The SAF-T view of the reports screen against the real commands: the quarter of August
// previewed under its T3 name and exported officially without a local validator, and the
// filing listed on the declarations screen.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

test("SAF-T: the quarter of August previewed as T3, exported without a validator, filing listed", async () => {
  const noKit = mkdtempSync(join(tmpdir(), "no-duk-"));
  const out = mkdtempSync(join(tmpdir(), "saft-out-"));
  after(() => {
    rmSync(noKit, { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  });
  // D406 carries the company's telephone and contact person; without them the export is refused.
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: noKit }, { phone: "0264 123 456", contactPerson: "Ana Pop" });
  const year = new Date().getFullYear();
  const client = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId,
      contactId: client.id,
      series: "FACT",
      issueDate: `${year}-08-10`,
      dueDate: `${year}-08-20`,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  const dest = join(out, "d406.xml");
  const asked = await scriptDialogs(page, { saves: [dest] });

  await withFailureShot(page, "saft-preview", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByTestId("decl-month").click();
    await reports.locator(".popover").getByRole("button", { name: "Aug", exact: true }).click();
    await reports.getByTestId("decl-month").getByText(`August ${year}`).waitFor();
    await reports.getByRole("tab", { name: "D406 SAF-T", exact: true }).click();
    const view = reports.getByTestId("view-saft");
    await view.getByRole("tab", { name: "Trimestrial", exact: true }).click();
    await view.getByTestId("saft-period").getByText(`T3 ${year}`).waitFor();
    await view.getByText(`1 factură disponibilă pentru ${year}`).waitFor();
    await view.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await viewer.getByText(`d406-${year}-T3.xml`).first().waitFor();
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "saft-export", async () => {
    const view = page.getByTestId("view-saft");
    await view.getByRole("button", { name: `Export oficial D406 T3 ${year}` }).click();
    await page.getByText(`D406 oficial salvat: ${dest} (validare DUK indisponibilă local)`).waitFor();
    assert.equal(asked[0].options.defaultPath, `d406-oficial-${year}-T3.xml`);
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<HeaderComment>T<\/HeaderComment>/);
    assert.match(xml, new RegExp(`<SelectionEndDate>${year}-09-30</SelectionEndDate>`));
    assert.match(xml, /<InvoiceNo>FACT-0001<\/InvoiceNo>/);
    assert.match(xml, /<Telephone>0264 123 456<\/Telephone>/);
    await page.screenshot({ path: join(artifacts, "saft-view.png"), fullPage: true });
  });

  await withFailureShot(page, "saft-filing", async () => {
    await page.locator("[data-nav=declaratii]").click();
    const row = page.getByTestId("decl-filings").locator(`tr[data-filing="SAFT ${year}-07"]`);
    await row.waitFor();
    const [filing] = await invoke(page, "list_declaration_filings", { companyId });
    assert.equal(filing.kind, "SAFT");
    assert.equal(filing.filePath, dest);
  });
});
