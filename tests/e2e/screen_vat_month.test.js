// A month of VAT returns through the screens: an advance settled on the final invoice's
// draft before it is sent, so the e-invoice and the detail ask the same figure; then the
// D300 shown row by row and previewed in titled sections, exported, and offered again with
// the earlier filing named; the D390 and the D394 previewed and exported from their views.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import {
  artifacts,
  expectText,
  fakeDukKit,
  invoke,
  pickMonth,
  scriptDialogs,
  startWithCompany,
  tempFolder,
  withFailureShot,
} from "./harness.js";

test("VAT month: advance settled on the draft, D300, D390 and D394 from their screens", async () => {
  const { page, companyId } = await startWithCompany({ TOVANEL_DUK_KIT: fakeDukKit(["D300", "D394"]) });
  const contact = (input) => invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", ...input } });
  const alfa = await contact({ legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO", vatPayer: true });
  const kunde = await contact({ legalName: "Kunde GmbH", cui: "DE811128135", country: "DE", vatPayer: true });
  const draft = (contactId, date, line, extra = {}) =>
    invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId, series: "FACT", issueDate: date, dueDate: date, ...extra,
        lines: [{ name: "Lucrare", quantity: 1, unit: "buc", ...line }],
      },
    });
  const validate = async (id) => {
    await invoke(page, "set_invoice_status", { id, companyId, status: "QUEUED", message: "test" });
    await invoke(page, "set_invoice_status", { id, companyId, status: "VALIDATED", message: "test" });
  };
  const advance = await draft(alfa.id, "2026-03-02", { unitPrice: 1000, vatRate: 21, vatCategory: "S" }, { invoiceKind: "advance" });
  await validate(advance.id);
  const eu = await draft(kunde.id, "2026-03-04", { unitPrice: 500, vatRate: 0, vatCategory: "K" });
  await validate(eu.id);
  const final = await draft(alfa.id, "2026-03-10", { unitPrice: 4000, vatRate: 21, vatCategory: "S" });

  const out = tempFolder("vat-month-");
  const paths = { d300: join(out, "d300.xml"), d390: join(out, "d390.xml"), d394: join(out, "d394.xml") };
  const asked = await scriptDialogs(page, { saves: [paths.d300, paths.d390, paths.d394] });

  await withFailureShot(page, "vat-month-advance", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    await page.locator(`tr[data-invoice="${final.fullNumber}"]`).click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByText("Schiță", { exact: true }).first().waitFor();
    await detail.getByRole("button", { name: "Regularizare avans" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("select").selectOption({ label: `${advance.fullNumber} · 1.210,00` });
    await dialog.getByRole("button", { name: "Regularizează" }).click();
    await page.getByText("Avansul a fost regularizat.").waitFor();
    // 4,840 less the advance's 1,210: the detail asks 3,630.
    await detail.getByTestId("detail-totals").getByText("Total 3.630,00 RON").waitFor();
    // Sent after the settlement, the e-invoice carries the same figure.
    await validate(final.id);
    const xmlPath = await invoke(page, "generate_invoice_xml", { invoiceId: final.id, companyId });
    assert.match(readFileSync(xmlPath, "utf8"), /<cbc:PayableAmount currencyID="RON">3630(\.00)?<\/cbc:PayableAmount>/);
  });

  let screen;
  await withFailureShot(page, "vat-month-d300", async () => {
    await page.locator("[data-nav=declaratii]").click();
    screen = page.getByTestId("declarations");
    await pickMonth(screen, 2026, 3);
    await screen.getByTestId("d300-card").getByRole("button", { name: "Calculează" }).click();
    const rows = screen.getByTestId("d300-rows");
    // The intra-EU supply is row 1; the sales at 21 % are row 9, each with its name.
    await expectText(rows.locator('tr[data-row="1"]'), /Rd\. 1\s+Livrări intracomunitare de bunuri.*\s+500\s+—/);
    await expectText(rows.locator('tr[data-row="9"]'), /Rd\. 9\s+Livrări de bunuri și prestări de servicii taxabile cu cota 21%/);
    await expectText(rows.locator('tr[data-row="17"]'), /TOTAL TAXĂ COLECTATĂ/);

    await screen.getByTestId("d300-card").getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    let dialog = page.getByTestId("d300-export-dialog");
    await dialog.getByLabel("Nume declarant", { exact: true }).fill("Popescu");
    await dialog.getByLabel("Prenume declarant", { exact: true }).fill("Ana");
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    const view = viewer.getByTestId("declaration-view");
    await view.getByText("Decont de taxă pe valoarea adăugată (D300)").waitFor();
    // Sections with no figure of the month (nothing was bought) are not shown.
    for (const title of ["Antet și date de identificare", "TVA colectată", "Totaluri și solduri"])
      await view.locator(`[data-section="${title}"]`).waitFor();
    assert.equal(await view.locator('[data-section="TVA deductibilă"]').count(), 0);
    await expectText(view.locator('[data-section="TVA colectată"]'), /Rd\. 1 — Livrări intracomunitare de bunuri.* · bază\s+500/);
    assert.equal(await view.getByText("R1_1", { exact: true }).count(), 0);
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });

    await screen.getByTestId("d300-card").getByRole("button", { name: "Export XML oficial" }).click();
    dialog = page.getByTestId("d300-export-dialog");
    assert.equal(await dialog.getByTestId("d300-earlier-filing").count(), 0);
    await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();
    await page.getByText(`D300 oficial salvat (DUK: valid): ${paths.d300}`).waitFor();
    assert.match(readFileSync(paths.d300, "utf8"), /<declaratie300[^>]* R1_1="500"/);
    await page.getByTestId("decl-filings").locator('tr[data-filing="D300 2026-03"]').waitFor();
    // Exporting the month again names the filing that exists and what the new one is.
    await screen.getByTestId("d300-card").getByRole("button", { name: "Export XML oficial" }).click();
    const earlier = page.getByTestId("d300-export-dialog").getByTestId("d300-earlier-filing");
    await expectText(earlier, /Pentru perioada 01.03.2026 – 31.03.2026 există deja o depunere D300 exportată .*stare Exportată\)/);
    await expectText(earlier, /depunerea nr\. 2 a aceleiași perioade/);
    await page.getByTestId("d300-export-dialog").getByRole("button", { name: "Anulează" }).click();
    await page.screenshot({ path: join(artifacts, "vat-month-d300.png"), fullPage: true });
  });

  const reports = async (tab) => {
    await page.locator("[data-nav=declaratii]").click();
    await page.getByTestId("declarations").locator(`[data-decl=${tab}]`).getByRole("button", { name: "Calculează" }).click();
    const r = page.getByTestId("reports");
    await pickMonth(r, 2026, 3);
    return r;
  };

  await withFailureShot(page, "vat-month-d390", async () => {
    const view = (await reports("D390")).getByTestId("view-d390");
    await expectText(view.getByTestId("d390-operations"), /DE\s*811128135\s*Kunde GmbH\s*500/);
    await view.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    const doc = viewer.getByTestId("declaration-view");
    await expectText(doc.locator('[data-section="Operațiuni intracomunitare"]'), /Livrări intracomunitare de bunuri\s+DE\s+811128135\s+Kunde GmbH\s+500/);
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
    await view.getByRole("button", { name: "Export XML", exact: true }).click();
    await page.getByText(`D390 salvat: ${paths.d390}`).waitFor();
    assert.match(readFileSync(paths.d390, "utf8"), /<operatie tip="L" tara="DE" codO="811128135" denO="Kunde GmbH" baza="500"\/>/);
  });

  await withFailureShot(page, "vat-month-d394", async () => {
    const view = (await reports("D394")).getByTestId("view-d394");
    // One row per customer and rate: the advance and the final invoice net of it.
    await expectText(view.getByTestId("d394-sales").locator("tr", { hasText: "Client Alfa SRL" }), /S\s*21%\s*2\s*4\.000,00\s*840,00/);
    await view.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const dialog = page.getByTestId("d394-dialog");
    await dialog.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    await expectText(viewer.getByTestId("declaration-view").locator('[data-section^="Operațiuni pe partener"]'), /Pers\. înregistrată în scop TVA\s+21%\s+14399840\s+Client Alfa SRL\s+2\s+4000\s+840/);
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
    await dialog.getByRole("button", { name: "Exportă XML oficial" }).click();
    await page.getByText(`D394 oficial salvat (DUK: valid): ${paths.d394}`).waitFor();
    assert.match(readFileSync(paths.d394, "utf8"), /<op1 tip="L" tip_partener="1" cota="21" cuiP="14399840" denP="Client Alfa SRL" nrFact="2" baza="4000" tva="840"\/>/);
    await page.screenshot({ path: join(artifacts, "vat-month-d394.png"), fullPage: true });
  });

  assert.deepEqual(
    asked.filter((a) => a.cmd === "plugin:dialog|save").map((a) => a.options.defaultPath),
    ["d300-2026-03.xml", "d390-2026-03-01-2026-03-31.xml", "d394-oficial-2026-03-01-2026-03-31.xml"],
  );
  const filings = await invoke(page, "list_declaration_filings", { companyId });
  assert.deepEqual(filings.map((f) => `${f.kind} ${f.period}`).sort(), ["D300 2026-03", "D390 2026-03", "D394 2026-03"]);
});
