// The documents archive in Debian chromium against `tovanel --headless`: issued and
// received invoice files listed with their sizes, the tabs, search and month filter, one
// file saved byte for byte, the integrity banner before and after a file goes missing, and
// the archive exported as a ZIP.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, unlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { artifacts, exe, expectText, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");
const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

test("documents archive: rows, filters, saving a file, integrity and the ZIP", async () => {
  const work = mkdtempSync(join(tmpdir(), "archive-e2e-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const { page, companyId, database } = await startWithCompany();
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Beta SRL", cui: "RO18547290", country: "RO" },
  });
  const issue = async (date) => {
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "FACT", issueDate: date, dueDate: date,
        lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" }],
      },
    });
    await invoke(page, "generate_invoice_xml", { invoiceId: draft.id, companyId });
    await invoke(page, "generate_invoice_pdf", { invoiceId: draft.id, companyId });
    const got = await invoke(page, "get_invoice", { id: draft.id, companyId });
    return got.invoice ?? got;
  };
  const march = await issue("2026-03-02");
  const april = await issue("2026-04-10");
  const zip = join(work, "3001002.zip");
  execFileSync("python3", ["-c", ZIP, zip, "3001002", join(samples, "exemple_Invoice_CreditNote/eInvoice_ex.xml")]);
  execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001002", zip]);

  const saved = join(work, "copie.pdf");
  const opened = [];
  const saves = [saved];
  await page.route("**/__tovanel/ipc", async (route) => {
    const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
    const answer = (value) => route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value }) });
    if (cmd === "plugin:dialog|save") return answer(saves.shift() ?? null);
    if (cmd === "plugin:opener|open_path") {
      opened.push(payload.path);
      return answer(null);
    }
    return route.continue();
  });
  // A call to open a file leaves once the page's code has run: waited for, not assumed sent.
  const openedCount = async (n) => {
    for (const until = Date.now() + 30000; opened.length < n && Date.now() < until; ) {
      await new Promise((r) => setTimeout(r, 100));
    }
  };

  await withFailureShot(page, "archive", async () => {
    await openProfileItem(page, "Documente");
    const screen = page.getByTestId("documents");
    await screen.getByText(/Arhiva și șabloanele · Firma Test SRL/).waitFor();
    const table = screen.getByTestId("documents-table");
    const rows = table.locator("tbody tr");
    const { items: received } = await invoke(page, "list_received_invoices", { filter: { companyId } });
    const receivedFiles = received.flatMap((r) => [r.xmlPath, r.pdfPath].filter(Boolean)).length;
    assert.ok(receivedFiles >= 1);
    const total = 4 + receivedFiles;
    await expectText(table, /Factură primită XML \(UBL\)/);
    // Newest first: April's files, March's, then the received one of 2022.
    const order = (await rows.allInnerTexts()).map((t) => t.split("\t").slice(0, 3).map((c) => c.trim()).join(" | "));
    assert.deepEqual(order.slice(0, 4), [
      `F Factură XML (UBL) | ${april.fullNumber} | 10 apr 2026`,
      `F Factură PDF | ${april.fullNumber} | 10 apr 2026`,
      `F Factură XML (UBL) | ${march.fullNumber} | 02 mar 2026`,
      `F Factură PDF | ${march.fullNumber} | 02 mar 2026`,
    ]);
    assert.equal(order.length, total);
    assert.match(order[4], /^P Factură primită XML \(UBL\) \| .+ · .+ \| 31 mai 2022$/);
    // Every shown file has its size read from the disk; each size comes in on its own.
    const size = /^\d+ B$|^\d+,\d (KB|MB)$/;
    for (const until = Date.now() + 30000; ; await new Promise((r) => setTimeout(r, 100))) {
      const cells = await table.locator("[data-col=size]").allInnerTexts();
      if (cells.length === total && cells.every((c) => size.test(c))) break;
      if (Date.now() > until) assert.fail(`sizes shown: ${cells.join(", ")}`);
    }

    // Tabs count over the rows; the receipts tab has none.
    await expectText(screen.getByRole("tab", { name: /Facturi/ }), new RegExp(`${total}`));
    await screen.getByRole("tab", { name: /Recipise/ }).click();
    await screen.getByText("Nicio înregistrare pentru filtrele aplicate.").waitFor();
    await screen.getByRole("tab", { name: /Toate/ }).click();

    // Search on the associated document; the month filter from the pop-over.
    await screen.getByPlaceholder("Caută document…").fill(march.fullNumber.toLowerCase());
    await expectText(table, new RegExp(`^(?![\\s\\S]*${april.fullNumber})`));
    assert.equal(await rows.count(), 2);
    await screen.getByPlaceholder("Caută document…").fill("");
    await screen.getByTestId("documents-month").click();
    await page.getByRole("dialog", { name: "Perioadă" }).getByRole("button", { name: /aprilie 2026/ }).click();
    await expectText(screen.getByTestId("documents-month"), /aprilie 2026/);
    assert.equal(await rows.count(), 2);
    await expectText(screen.getByTestId("pager"), /Afișezi 1–2 din 2 documente · păstrare legală 10 ani/);

    // One file saved where the user chose, byte for byte; another opened.
    const pdfRow = rows.filter({ hasText: "Factură PDF" });
    await pdfRow.getByRole("button", { name: "Descarcă" }).click();
    await page.getByText(`Document salvat: ${saved}`).waitFor();
    assert.deepEqual(readFileSync(saved), readFileSync(april.pdfPath));
    await rows.filter({ hasText: "Factură XML" }).getByRole("button", { name: "Deschide" }).click();
    await openedCount(1);
    assert.deepEqual(opened, [april.xmlPath]);
    await page.setViewportSize({ width: 1024, height: 600 });
    await page.screenshot({ path: join(artifacts, "archive-1024.png"), fullPage: true });
    await page.setViewportSize({ width: 1280, height: 800 });

    // Complete archive, then an invoice XML removed and checked again.
    const banner = screen.getByTestId("integrity");
    await expectText(banner, /Verificare integritate: toate cele \d+ fișiere din arhivă sunt prezente · păstrare legală 10 ani\./, "textContent");
    unlinkSync(march.xmlPath);
    await banner.getByRole("button", { name: "Reverifică" }).click();
    await expectText(banner, /Verificare integritate: 1 fișier lipsă din \d+ verificate, dintre care 1 sub termenul legal de păstrare de 10 ani/, "textContent");

    // The whole archive as a ZIP, opened once written.
    await screen.getByRole("button", { name: "Exportă arhiva (ZIP)" }).click();
    const toast = page.getByText(/^Arhivă exportată: /);
    await toast.waitFor();
    const path = (await toast.innerText()).replace(/^Arhivă exportată: /, "").trim();
    assert.ok(existsSync(path) && statSync(path).size > 0, path);
    const names = execFileSync("unzip", ["-Z1", path], { encoding: "utf8" });
    assert.match(names, new RegExp(`${april.fullNumber}`));
    await expectText(screen, /Exportă arhiva/);
    // The file is opened after its toast is shown: its call may reach the route later.
    await openedCount(2);
    assert.equal(opened.at(-1), path);
  });
});
