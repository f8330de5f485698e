// The D394 view against the real commands: the month's partners computed, the header
// dialog with the quarter's Z reports filled in month by month and corrected by hand, a
// quarterly statement exported through a passing validator kit, and its filing listed with
// the whole quarter locked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, fakeDukKit, invoke, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

test("D394 view: compute March, dialog, quarterly export validated, filing listed", async () => {
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: fakeDukKit(["D394"]) });
  const contact = (input) => invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", ...input } });
  const alfa = await contact({ legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO", vatPayer: true });
  const kunde = await contact({ legalName: "Kunde GmbH", cui: "DE811128135", country: "DE" });
  for (const [contactId, line] of [
    [alfa.id, { unitPrice: 1000, vatRate: 21, vatCategory: "S" }],
    [kunde.id, { unitPrice: 500, vatRate: 0, vatCategory: "K" }],
  ]) {
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
        lines: [{ name: "Marfă", quantity: 1, unit: "buc", ...line }],
      },
    });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  }
  // February's Z report: 100 + 21 on 14 receipts of one register.
  const z = await invoke(page, "create_fiscal_receipt", {
    companyId,
    input: { serieCasa: "AB1", nrZ: 1, reportDate: "2026-02-27", nrBonuri: 14, total: "121.00", numerar: "121.00", card: "0.00" },
  });
  await invoke(page, "set_fiscal_receipt_vat_lines", {
    receiptId: z.id,
    companyId,
    lines: [{ vatCategory: "S", rate: "21", baza: "100.00", tva: "21.00" }],
  });
  await invoke(page, "set_fiscal_receipt_status", { id: z.id, companyId, status: "POSTED" });
  const out = tempFolder("d394-out-");
  const dest = join(out, "d394-t1.xml");
  const asked = await scriptDialogs(page, { saves: [dest] });

  let view;
  await withFailureShot(page, "d394-compute", async () => {
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const reports = page.getByTestId("reports");
    await reports.getByTestId("decl-month").click();
    await reports.locator(".popover").getByRole("button", { name: "Mar", exact: true }).click();
    await reports.getByTestId("decl-month").getByText("Martie 2026").waitFor();
    await reports.getByRole("tab", { name: "D394", exact: true }).click();
    const v = reports.getByTestId("view-d394");
    const sales = v.getByTestId("d394-sales");
    await expectText(sales, /RO14399840\s*Client Alfa SRL\s*S\s*21%\s*1\s*1\.000,00\s*210,00/);
    // The intra-EU supply is shown to reconcile with the journal, marked as not declared.
    await expectText(sales.locator("tr", { hasText: "Kunde GmbH" }), /nedeclarat în D394/);
    await expectText(v.getByTestId("d394-sales-total"), /TOTAL:\s*2 facturi/);
    await v.getByTestId("d394-purchases").getByText("Nicio factură primită în perioada selectată.").waitFor();
    view = v;
  });

  await withFailureShot(page, "d394-export", async () => {
    await view.getByRole("button", { name: "Export oficial ANAF" }).click();
    const dialog = page.getByTestId("d394-dialog");
    await dialog.getByText("Perioada declarată: 01.03.2026 – 31.03.2026").waitFor();
    assert.equal(await dialog.getByLabel("Denumire reprezentant").inputValue(), "Firma Test SRL");
    await dialog.getByLabel("Cod CAEN principal").fill("62");
    await dialog.getByText("Codul CAEN trebuie să aibă exact 4 cifre.").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Exportă XML oficial" }).isDisabled(), true);
    await dialog.getByLabel("Cod CAEN principal").fill("6201");
    await dialog.getByLabel("Tip D394").selectOption("T");
    await dialog.getByText("Perioada declarată: 01.01.2026 – 31.03.2026").waitFor();
    const months = dialog.getByTestId("d394-months");
    await months.locator('tbody tr[data-luna="3"]').waitFor();
    assert.deepEqual(await months.locator("tbody tr").evaluateAll((rows) => rows.map((r) => r.dataset.luna)), ["1", "2", "3"]);
    assert.equal(await months.getByLabel("Nr. case de marcat 2", { exact: true }).inputValue(), "1");
    assert.equal(await months.getByLabel("Bază 21% 2", { exact: true }).inputValue(), "100");
    await months.getByLabel("Nr. bonuri fiscale (Î1) 2", { exact: true }).fill("15");
    await dialog.getByText("Total calculat — Î1: 121,00 lei").waitFor();
    await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();
    await page.getByText(`D394 oficial salvat (DUK: valid): ${dest}`).waitFor();
    await dialog.waitFor({ state: "detached" });
    assert.equal(asked[0].options.defaultPath, "d394-oficial-2026-01-01-2026-03-31.xml");
    const xml = readFileSync(dest, "utf8");
    assert.match(xml, /<declaratie394 xmlns="mfp:anaf:dgti:d394:declaratie:v5" luna="3" an="2026" tip_D394="T"/);
    assert.match(xml, /<op1 tip="L" tip_partener="1" cota="21" cuiP="14399840" denP="Client Alfa SRL" nrFact="1" baza="1000" tva="210"\/>/);
    assert.match(xml, /<op2 tip_op2="I1" luna="2" nrAMEF="1" nrBF="15" total="121" [^>]*baza21="100" TVA21="21"/);
    assert.match(xml, /nr_BF_i1="15" incasari_i1="121"/);
    // The excluded intra-EU group is reported beside the validator's answer.
    await view.getByTestId("decl-issues").locator("[data-severity=warning]", { hasText: "Kunde GmbH" }).waitFor();
    await page.screenshot({ path: join(artifacts, "d394-view.png"), fullPage: true });
  });

  await withFailureShot(page, "d394-filing", async () => {
    const filings = await invoke(page, "list_declaration_filings", { companyId });
    assert.deepEqual(filings.map((f) => [f.kind, f.period, f.filePath]), [["D394", "2026-01", dest]]);
    const locks = await invoke(page, "list_period_locks", { companyId });
    assert.deepEqual(locks.filter((l) => l.source === "declaration:D394").map((l) => l.period).sort(), [
      "2026-01",
      "2026-02",
      "2026-03",
    ]);
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("decl-filings").locator('tr[data-filing="D394 2026-01"]').waitFor();
  });
});
