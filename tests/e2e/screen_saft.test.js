// The SAF-T view of the reports screen against the real commands: the quarter of August
// previewed under its T3 name and exported officially without a local validator, and the
// filing listed on the declarations screen.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { artifacts, expectText, invoke, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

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
    // The file read back as the checks before filing.
    const summary = viewer.getByTestId("saft-summary");
    await summary.getByRole("heading", { name: "Rezumat pre-depunere SAF-T (D406)" }).waitFor();
    await summary.getByText("D406 lunar/trimestrial", { exact: true }).waitFor();
    await expectText(summary.locator(".xml-party").first(), /^FIRMĂ\s+Firma Test SRL\s+CUI: 12345674\s+Cod TVA: 12345674\s+Str\. A 1, București, RO-B$/);
    await expectText(summary.locator(".xml-party").nth(1), new RegExp(`^PERIOADĂ\\s+1 iulie ${year} – 30 septembrie ${year}$`));
    for (const label of ["Versiune schemă", "Țară", "Monedă", "Bază contabilă", "Generat la", "Software"])
      await summary.locator("th", { hasText: label }).first().waitFor();
    await summary.getByRole("heading", { name: "Balansare registru jurnal (GL)" }).waitFor();
    await expectText(summary.locator("tr", { hasText: "Nr. linii GL" }), /Nr\. linii GL\s+3/);
    await expectText(summary.locator("tr", { hasText: "Diferență" }), /Echilibrat ✓/);
    await summary.getByRole("heading", { name: "Totaluri de control pe secțiuni" }).waitFor();
    await expectText(summary.locator("[data-section='Facturi vânzări']"), /Total credit\s+1\.000,00 RON/);
    await summary.getByRole("heading", { name: "Nomenclatoare" }).waitFor();
    await expectText(summary.locator("tr", { hasText: "Clienți" }), /Clienți\s+1/);
    assert.equal(await summary.getByTestId("saft-verdict").innerText(), "Gata de depunere");
    await page.screenshot({ path: join(artifacts, "saft-summary.png"), fullPage: true });
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });

    // The same file in euro, and without a balanced ledger, blocks the filing.
    const inEuro = async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd !== "preview_saft_official_file") return route.fallback();
      const answer = await (await route.fetch()).json();
      answer.value.text = answer.value.text
        .replace("<DefaultCurrencyCode>RON<", "<DefaultCurrencyCode>EUR<")
        .replace(/(<GeneralLedgerEntries>[\s\S]*?<TotalDebit>)[^<]*/, "$1abc");
      return route.fulfill({ contentType: "application/json", body: JSON.stringify(answer) });
    };
    await page.route("**/__tovanel/ipc", inEuro);
    await view.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    assert.equal(await summary.getByTestId("saft-verdict").innerText(), "Blocant — verificați câmpurile marcate");
    await expectText(summary.locator("tr[data-flag]", { hasText: "Monedă" }), /EUR ⚠/);
    await expectText(summary.locator("tr", { hasText: "Diferență" }), /Nevalidă ✗/);
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
    await page.unroute("**/__tovanel/ipc", inEuro);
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
