// The invoice documents in Debian chromium against `tovanel --headless`: the PDF of an
// invoice drawn by the page's own PDF engine (worker from the program's origin, under its
// CSP) with search, zoom and rotation; the XML summary; the file check; and the invoice
// template whose options change both the live sheet and the real PDF preview.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

const shot = (page, name) => page.screenshot({ path: join(artifacts, `documents-${name}.png`) });

/** Searches the open PDF viewer and answers the counter's text. */
async function searchPdf(viewer, text) {
  const field = viewer.getByPlaceholder("Caută în document…");
  if (!(await field.isVisible())) await viewer.getByRole("button", { name: "Caută în document" }).click();
  await field.fill(text);
  await field.press("Enter");
  const count = viewer.getByTestId("pdf-search-count");
  await count.filter({ hasText: /\S/ }).waitFor();
  return (await count.textContent()).trim();
}

/** True when the first page's canvas holds something other than white. */
function inked(viewer) {
  return viewer.locator(".pdf-pages canvas").first().evaluate((c) => {
    const { data } = c.getContext("2d").getImageData(0, 0, c.width, c.height);
    for (let i = 0; i < data.length; i += 4) if (data[i] < 200 && data[i + 3] > 0) return true;
    return false;
  });
}

// The text layer may be in place before the canvas is painted: asked again until it is, or
// until `timeout` ms have passed.
async function drawn(viewer, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    if (await inked(viewer)) return true;
    if (Date.now() > until) return false;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// pdf.js draws slowly on a loaded machine.
const pdfWait = 90000;

test("documents: PDF and XML viewers from the invoice detail, file check, template preview", async () => {
  const { page, companyId, violations } = await startWithCompany();
  const origin = new URL(page.url()).origin;
  const foreign = [];
  const workers = [];
  page.on("request", (r) => {
    const url = r.url();
    if (!url.startsWith(origin) && !url.startsWith("data:") && !url.startsWith("blob:")) foreign.push(url);
  });
  page.on("worker", (w) => workers.push(w.url()));

  const contact = await invoke(page, "create_contact", {
    input: {
      companyId, contactType: "CUSTOMER", legalName: "Client Beta SRL", cui: "RO18547290", country: "RO",
      address: "Str. Lungă 5", city: "Brașov", county: "BV",
    },
  });
  await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: "2026-07-01", dueDate: "2026-07-31",
      lines: [
        { name: "Servicii de proiectare", quantity: 2, unit: "ora", unitPrice: 150, vatRate: 21, vatCategory: "S" },
        { name: "Cărți tehnice", quantity: 3, unit: "buc", unitPrice: 40, vatRate: 11, vatCategory: "S" },
      ],
    },
  });

  await withFailureShot(page, "documents-detail", async () => {
    const link = page.locator("[data-nav=facturi-emise]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await page.locator('tr[data-invoice="FACT-0001"]').click();
    const detail = page.getByTestId("invoice-detail");
    await detail.getByTestId("invoice-number").waitFor();

    // The PDF: generated, then drawn in the page.
    await detail.getByRole("button", { name: "PDF", exact: true }).click();
    const viewer = page.getByTestId("pdf-viewer");
    await viewer.waitFor();
    assert.equal(await viewer.getAttribute("aria-label"), "FACT-0001.pdf");
    await viewer.getByTestId("pdf-page").filter({ hasText: "Pagina 1 din 1" }).waitFor({ timeout: pdfWait });
    await viewer.locator(".pdf-pages .textLayer span").first().waitFor({ timeout: pdfWait });
    assert.ok(await drawn(viewer, pdfWait), "the page is drawn");
    assert.equal(await viewer.getByTestId("pdf-thumbs").locator("canvas").count(), 1);
    assert.ok(workers.some((u) => u.startsWith(`${origin}/assets/pdf.worker`)), `worker from ${workers.join(", ")}`);

    // Search: the matches counted and marked, the current one apart; nothing for a miss.
    assert.equal(await searchPdf(viewer, "proiectare"), "1 / 1");
    assert.equal(await viewer.locator(".pdf-pages mark.pdf-match.current").count(), 1);
    assert.equal(await searchPdf(viewer, "inexistent-xyz"), "Niciun rezultat");
    assert.equal(await viewer.locator(".pdf-pages mark.pdf-match").count(), 0);

    // Zoom to 150 % widens the page; a quarter turn swaps its sides.
    const size = () =>
      viewer.locator(".pdf-pages .pdf-canvas-wrap").first().evaluate((e) => [e.offsetWidth, e.offsetHeight]);
    await viewer.getByLabel("Zoom").selectOption("100");
    const [w100, h100] = await size();
    await viewer.getByLabel("Zoom").selectOption("150");
    const [w150] = await size();
    assert.ok(Math.abs(w150 - w100 * 1.5) <= 2, `${w100} → ${w150}`);
    await viewer.getByLabel("Zoom").selectOption("100");
    await viewer.getByRole("button", { name: "Rotește la dreapta" }).click();
    const [wr, hr] = await size();
    assert.ok(Math.abs(wr - h100) <= 1 && Math.abs(hr - w100) <= 1, `${w100}x${h100} → ${wr}x${hr}`);
    await shot(page, "pdf-viewer");

    // Escape closes the search first, then the viewer.
    await page.keyboard.press("Escape");
    await viewer.getByTestId("pdf-search").waitFor({ state: "detached" });
    await page.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached" });

    // The XML summary of the generated invoice.
    await detail.getByRole("button", { name: "Vezi XML" }).click();
    const xml = page.getByTestId("xml-viewer");
    await xml.waitFor();
    assert.equal(await xml.getAttribute("aria-label"), "FACT-0001.xml");
    const summary = xml.getByTestId("invoice-summary");
    await summary.getByRole("heading", { name: "Factură electronică (RO e-Factura) · FACT-0001" }).waitFor();
    const seller = await summary.locator('[data-party="VÂNZĂTOR"]').textContent();
    assert.match(seller, /Firma Test SRL/);
    assert.match(seller, /CIF: RO12345674/);
    const buyer = await summary.locator('[data-party="CUMPĂRĂTOR"]').textContent();
    assert.match(buyer, /Client Beta SRL.*Str\. Lungă 5.*Brașov, RO-BV, RO/);
    const lines = await summary.getByTestId("summary-lines").locator("tbody tr").allTextContents();
    assert.deepEqual(lines, [
      "1Servicii de proiectare2oră150,00 RON21%300,00 RON",
      "2Cărți tehnice3buc40,00 RON11%120,00 RON",
    ]);
    const vat = await summary.getByTestId("summary-vat").locator("tbody tr").allTextContents();
    // In the document's order (its groups are sorted by rate).
    assert.deepEqual(vat, ["11%120,00 RON13,20 RON", "21%300,00 RON63,00 RON"]);
    const totals = await summary.getByTestId("summary-totals").locator("tr").allTextContents();
    assert.deepEqual(totals, ["Total fără TVA420,00 RON", "TVA76,20 RON", "Total de plată496,20 RON"]);
    await expectText(summary, /Tip\s*Factură.*Data emiterii\s*1 iulie 2026.*Data scadenței\s*31 iulie 2026/, "textContent");
    await shot(page, "xml-viewer");
    await xml.getByRole("button", { name: "Închide" }).click();
    await xml.waitFor({ state: "detached" });

    // Both files are fingerprinted: the check finds them whole.
    await detail.getByRole("button", { name: "Mai multe acțiuni" }).click();
    await page.getByTestId("detail-menu").getByRole("button", { name: "Verifică fișiere" }).click();
    await detail
      .getByTestId("info-banner")
      .filter({ hasText: "Verificare fișiere: XML OK (hash potrivit) · PDF OK (hash potrivit)." })
      .waitFor();
  });

  await withFailureShot(page, "documents-template", async () => {
    await openProfileItem(page, "Setări");
    const card = page.locator("[data-card=template]");
    await card.waitFor();
    await card.locator("select[name=preset]").selectOption("modern");
    await card.getByRole("button", { name: "Previzualizează PDF demo" }).click();
    const dialog = page.getByRole("dialog", { name: "Previzualizare șablon factură" });
    await dialog.getByText("FACT-DEMO-0001 · previzualizare live").waitFor();
    const title = dialog.getByTestId("mock-title");
    const colour = () => title.evaluate((e) => getComputedStyle(e).color);

    // A five-digit accent is kept as typed but drawn black; a full one colours the title.
    await dialog.locator("input[name=accent]").fill("#12345");
    assert.equal(await colour(), "rgb(0, 0, 0)");
    await expectValue(dialog.locator("input[type=color]"), "#000000");
    await dialog.locator("input[name=accent]").fill("#C0392B");
    assert.equal(await colour(), "rgb(192, 57, 43)");
    await dialog.locator("textarea[name=headerNote]").fill("Comandă deschisă Alfa");
    await dialog.getByTestId("mock-header").filter({ hasText: "Comandă deschisă Alfa" }).waitFor();
    assert.equal(await dialog.getByTestId("mock-vat").count(), 1);
    await dialog.getByRole("switch", { name: "Detaliu TVA" }).click();
    assert.equal(await dialog.getByTestId("mock-vat").count(), 0);

    // The real PDF follows the options of the moment.
    const viewer = page.getByTestId("pdf-viewer");
    const openReal = async () => {
      await dialog.getByRole("button", { name: "Deschide PDF real" }).click();
      await viewer.waitFor();
      assert.equal(await viewer.getAttribute("aria-label"), "Previzualizare șablon.pdf");
      await viewer.locator(".pdf-pages .textLayer span").first().waitFor({ timeout: pdfWait });
    };
    await openReal();
    assert.equal(await searchPdf(viewer, "deschisă Alfa"), "1 / 1");
    assert.equal(await searchPdf(viewer, "Beta"), "Niciun rezultat");
    await viewer.getByRole("button", { name: "Închide" }).click();
    await viewer.waitFor({ state: "detached" });
    await dialog.locator("textarea[name=headerNote]").fill("Comandă deschisă Beta");
    await openReal();
    assert.equal(await searchPdf(viewer, "deschisă Alfa"), "Niciun rezultat");
    assert.equal(await searchPdf(viewer, "deschisă Beta"), "1 / 1");
    await shot(page, "template-preview");
    await viewer.getByRole("button", { name: "Închide" }).click();

    // Saved from the dialog: the six settings as the PDF reads them.
    await dialog.getByRole("button", { name: "Salvează șablonul" }).click();
    await dialog.waitFor({ state: "detached" });
    const stored = {};
    for (const k of ["preset", "accent", "header_note", "footer_note", "show_words", "show_vat_detail"])
      stored[k] = await invoke(page, "get_setting", { key: `invoice_template_${k}` });
    assert.deepEqual(stored, {
      preset: "modern", accent: "#C0392B", header_note: "Comandă deschisă Beta", footer_note: "",
      show_words: "1", show_vat_detail: "0",
    });
  });

  assert.deepEqual(violations, []);
  assert.deepEqual(foreign, []);
});
