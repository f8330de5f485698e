// The cash register screen in Debian chromium against `tovanel --headless`: manual notes move
// lei cash before and during February 2028 and an invoice in EUR is paid in cash; the month's
// register shows the opening and closing figures, one subtotal per day, the euros with their
// rate, prints through the browser, and a month without foreign cash shows that tab empty
// without asking again.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { artifacts, expectText, htmlRecorder, invoke, openedFiles, startWithCompany, withFailureShot } from "./harness.js";

test("cash register: a month's cash book with daily totals, the empty 5314 tab and its print", async () => {
  const work = mkdtempSync(join(tmpdir(), "cash-print-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  const desktop = htmlRecorder(work);
  const { page, companyId } = await startWithCompany(desktop.env);
  await invoke(page, "seed_standard_accounts", { companyId });
  const note = (date, description, debitAccount, creditAccount, amount) =>
    invoke(page, "create_manual_journal", {
      companyId,
      date,
      description,
      lines: [
        { accountCode: debitAccount, debit: amount, credit: "0" },
        { accountCode: creditAccount, debit: "0", credit: amount },
      ],
    });
  await note("2028-01-15", "Sold adus", "5311", "1012", "1000.00");
  await note("2028-02-03", "Aport numerar", "5311", "1012", "250.50");
  await note("2028-02-03", "Depunere la bancă", "5121", "5311", "100.00");
  await note("2028-02-10", "Aport suplimentar", "5311", "1012", "40.00");
  // Euros in the till: an invoice in EUR paid in cash, carried to the ledger by its month's run.
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Valută SRL", cui: "RO18547290", country: "RO" },
  });
  const inv = await invoke(page, "create_invoice_draft", {
    input: {
      companyId,
      contactId: contact.id,
      series: "FACT",
      issueDate: "2028-02-05",
      dueDate: "2028-03-05",
      currency: "EUR",
      exchangeRate: 5,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 200, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: inv.id, companyId, status: "VALIDATED", message: "test" });
  await invoke(page, "add_payment", {
    args: { invoiceId: inv.id, companyId, amount: "200.00", currency: "EUR", paidAt: "2028-02-07", method: "cash", exchangeRate: 5 },
  });
  await invoke(page, "generate_gl_entries", { companyId, periodFrom: "2028-02-01", periodTo: "2028-02-29" });

  // What the page asks of the back end, as it asks it.
  const calls = [];
  page.on("request", (req) => {
    if (!req.url().includes("/__tovanel/ipc")) return;
    const { cmd, payload } = JSON.parse(req.postData() ?? "{}");
    if (cmd === "general_ledger" || cmd === "open_doc_in_browser") calls.push({ cmd, payload });
  });
  const ledgerCalls = () => calls.filter((c) => c.cmd === "general_ledger");

  const screen = page.getByTestId("cash-register");
  await withFailureShot(page, "cash-register", async () => {
    const link = page.locator("[data-nav=registru-casa]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await screen.getByRole("heading", { name: "Registru de casă" }).first().waitFor();
    await screen.getByText("Firma Test SRL", { exact: false }).waitFor();

    // February 2028 through the month pop-over: two years on, then the month.
    const month = screen.getByTestId("cash-month");
    await month.click();
    const pop = screen.getByRole("dialog", { name: "Perioadă" });
    const shownYear = Number(await pop.getByTestId("cash-month-year").textContent());
    for (let y = shownYear; y < 2028; y++) await pop.getByRole("button", { name: "Anul următor" }).click();
    for (let y = shownYear; y > 2028; y--) await pop.getByRole("button", { name: "Anul precedent" }).click();
    await pop.getByTitle("Februarie 2028").click();
    assert.equal(await pop.count(), 0);
    assert.match(await month.textContent(), /Februarie 2028/);

    const doc = screen.getByTestId("cash-register-doc");
    await doc.getByText("5311 — Casa în lei · Februarie 2028").waitFor();
    const feb = ledgerCalls().at(-1).payload;
    assert.deepEqual([feb.periodFrom, feb.periodTo], ["2028-02-01", "2028-02-29"]);
    const asked = ledgerCalls().length;

    const figure = async (id) => (await screen.locator(`[data-figure=${id}] strong`).textContent()).trim();
    // The month's title changes with the pick; its figures follow with the ledger's answer.
    await expectText(screen.locator("[data-figure=debit] strong"), /^\s*290,50\s*$/, "textContent");
    assert.deepEqual(
      [await figure("opening"), await figure("debit"), await figure("credit"), await figure("closing")],
      ["1.000,00", "290,50", "100,00", "1.190,50"],
    );
    const cells = async (row) => (await row.locator("td").allTextContents()).map((s) => s.trim());
    const rows = doc.locator("tbody tr");
    assert.deepEqual(await cells(rows.first()), ["Sold inițial", "1.000,00"]);
    assert.equal(await doc.locator("tr[data-row=entry]").count(), 3);
    const totals = doc.locator("tr[data-row=day-total]");
    assert.equal(await totals.count(), 2);
    assert.deepEqual(await cells(totals.nth(0)), ["Total zi — 03 feb 2028", "250,50", "100,00", "1.150,50"]);
    assert.deepEqual(await cells(totals.nth(1)), ["Total zi — 10 feb 2028", "40,00", "—", "1.190,50"]);
    assert.deepEqual(await cells(rows.last()), ["Sold final", "290,50", "100,00", "1.190,50"]);
    // The day's subtotal follows its last entry.
    assert.equal(
      await doc.locator("tr[data-row=entry]", { hasText: "Depunere la bancă" }).locator("xpath=following-sibling::tr[1]").getAttribute("data-row"),
      "day-total",
    );
    await page.screenshot({ path: join(artifacts, "cash-register.png"), fullPage: true });

    // Print sends the register as a page that opens the print dialog.
    await screen.getByRole("button", { name: "Printează / Salvează PDF" }).click();
    const deadline = Date.now() + 10_000;
    while (!calls.some((c) => c.cmd === "open_doc_in_browser") && Date.now() < deadline) await page.waitForTimeout(50);
    const printed = calls.find((c) => c.cmd === "open_doc_in_browser");
    assert.ok(printed, "print asked nothing of the back end");
    assert.equal(printed.payload.fileName, "registru-casa-5311-2028-02.html");
    assert.match(printed.payload.html, /^<!doctype html>/);
    assert.match(printed.payload.html, /<title>Registru de casă<\/title>/);
    assert.match(printed.payload.html, /class="docv/);
    assert.match(printed.payload.html, /Total zi — 03 feb 2028/);
    assert.match(printed.payload.html, /window\.print\(\)/);
    // The page was written under that name and handed to the desktop's program for HTML.
    const opened = await openedFiles(desktop.log, 1);
    assert.equal(opened.length, 1);
    const file = opened[0].startsWith("file:") ? fileURLToPath(opened[0]) : opened[0];
    assert.match(file, /\/documents\/registru-casa-5311-2028-02\.html$/);
    assert.equal(readFileSync(file, "utf8"), printed.payload.html);
    assert.equal(await page.getByText("Eroare la pregătirea documentului pentru tipar").count(), 0);

    // The euros paid in cash: the foreign amount and the rate it was booked at.
    await screen.getByRole("tab", { name: "Valută (5314)" }).click();
    await doc.getByText("5314 — Casa în valută · Februarie 2028").waitFor();
    assert.equal(await doc.locator("thead th").count(), 9);
    const euro = doc.locator("tr[data-row=entry]");
    assert.equal(await euro.count(), 1);
    const euroCells = await cells(euro);
    assert.deepEqual(euroCells.slice(0, 1).concat(euroCells.slice(3)), ["07 feb 2028", "4111", "200,00 EUR", "5,0000", "1.000,00", "—", "1.000,00"]);
    assert.deepEqual(await cells(doc.locator("tr[data-row=day-total]")), ["Total zi — 07 feb 2028", "1.000,00", "—", "1.000,00"]);
    assert.equal(ledgerCalls().length, asked);

    // January held no foreign cash yet: that tab is empty while 5311 still has its register,
    // and switching between them asks nothing more.
    await month.click();
    await pop.getByTitle("Ianuarie 2028").click();
    await screen.getByText("Nicio mișcare de numerar în valută (5314) în perioada selectată.").waitFor();
    await screen.getByText("Înregistrați o încasare sau o plată în numerar.").waitFor();
    const january = ledgerCalls().length;
    assert.deepEqual([ledgerCalls().at(-1).payload.periodFrom, ledgerCalls().at(-1).payload.periodTo], ["2028-01-01", "2028-01-31"]);
    assert.equal(await screen.getByRole("button", { name: "Printează / Salvează PDF" }).isDisabled(), true);
    assert.equal(await screen.locator("thead th").count(), 9);
    for (const figureId of ["opening", "debit", "credit", "closing"]) assert.equal(await figure(figureId), "0,00");
    await screen.getByRole("tab", { name: "Lei (5311)" }).click();
    await doc.getByText("5311 — Casa în lei · Ianuarie 2028").waitFor();
    assert.equal(await figure("opening"), "0,00");
    assert.equal(await figure("closing"), "1.000,00");
    assert.equal(ledgerCalls().length, january);
  });
});
