// The reports screen's general views and the help screen against the real commands: the
// month's VAT summary, the sales journal exported and read back, the ageing of open
// amounts, and the support mail link handed to the system's mail program.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, unlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";

import { expectText, invoke, mailRecorder, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

async function linesOf(log) {
  for (let i = 0; i < 200; i++) {
    if (existsSync(log)) {
      const lines = readFileSync(log, "utf8").split("\n").filter(Boolean);
      if (lines.length > 0) return lines;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the mail program was not started");
}

async function validatedInvoice(page, companyId, contactId, issueDate, dueDate, line) {
  const draft = await invoke(page, "create_invoice_draft", {
    input: { companyId, contactId, series: "FACT", issueDate, dueDate, lines: [{ name: "Servicii", quantity: 1, unit: "buc", ...line }] },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  return draft;
}

async function openReports(page) {
  const link = page.locator("[data-nav=rapoarte]");
  if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
  await link.click();
  return page.getByTestId("reports");
}

test("reports: VAT summary, sales journal exported, ageing; help: support mail", async () => {
  const mail = mailRecorder();
  const out = mkdtempSync(join(tmpdir(), "reports-out-"));
  after(() => {
    rmSync(mail.dir, { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  });
  const { page, companyId } = await startWithCompany(mail.env);
  const client = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "=Client, Test SRL", cui: "RO18547290" },
  });
  // This month's invoices, so the page's default month shows them; the first is overdue.
  const now = new Date();
  const month = `${now.getUTCFullYear()}-${String(now.getUTCMonth() + 1).padStart(2, "0")}`;
  const first = `${month}-01`;
  const archived = [
    await validatedInvoice(page, companyId, client.id, first, first, { unitPrice: 100, vatRate: 21, vatCategory: "S" }),
    await validatedInvoice(page, companyId, client.id, first, "2099-12-31", { unitPrice: 200, vatRate: 11, vatCategory: "S" }),
  ];
  for (const { id } of archived) await invoke(page, "generate_invoice_xml", { invoiceId: id, companyId });
  // A draft in euro: listed, named in its currency, and marked as left out of the totals.
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: client.id, series: "FACT", issueDate: first, dueDate: first, currency: "EUR", exchangeRate: 5.0912,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 50, vatRate: 21, vatCategory: "S" }],
    },
  });
  await page.reload();

  await withFailureShot(page, "reports-tva", async () => {
    const reports = await openReports(page);
    const figures = reports.getByTestId("tva-figures");
    await expectText(figures, /Total net \(RON\)\s*300,00/);
    await expectText(figures, /Total TVA \(RON\)\s*43,00/);
    const rates = reports.getByTestId("tva-rates");
    await rates.getByRole("cell", { name: "11%" }).waitFor();
    await rates.getByRole("cell", { name: "21%" }).waitFor();
    await reports.getByTestId("tva-invoices").getByText("=Client, Test SRL").first().waitFor();
    const draftRow = reports.getByTestId("tva-invoices").locator("tr[data-counted=false]");
    await expectText(draftRow, new RegExp(`${draft.fullNumber}.*nu intră în total.*50,00 EUR.*10,50 EUR.*60,50 EUR`, "s"));
    assert.equal(await reports.getByTestId("tva-invoices").locator("tr[data-counted=true]").count(), 2);
    await expectText(reports.getByTestId("tva-invoices").locator("tfoot"), /300,00.*43,00.*343,00/s);
  });

  await withFailureShot(page, "reports-archive", async () => {
    const reports = page.getByTestId("reports");
    const opened = [];
    const opener = async (route) => {
      const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd !== "plugin:opener|open_path") return route.fallback();
      opened.push(payload.path);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: true, value: null }) });
    };
    await page.route("**/__tovanel/ipc", opener);
    const card = reports.getByTestId("zip-card");
    await card.getByText("Arhivă facturi XML + PDF").waitFor();
    await expectText(card, /Descarcă arhiva → · \d+(,\d+)? (B|KB|MB|GB)$/);
    await card.click();
    const toast = page.getByText(/^Arhivă exportată: /);
    await toast.waitFor();
    const zip = (await toast.innerText()).replace(/^Arhivă exportată: /, "").trim();
    assert.match(execFileSync("unzip", ["-Z1", zip], { encoding: "utf8" }), new RegExp(archived[0].fullNumber));
    // The archive is opened after its toast is shown: its call may reach the route later.
    for (const until = Date.now() + 30000; opened.length === 0 && Date.now() < until; ) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(opened, [zip]);

    const integrity = reports.getByTestId("archive-integrity");
    await integrity.getByRole("heading", { name: /^Verificare integritate arhivă/ }).getByText("Arhivă integră").waitFor();
    const row = (check) => integrity.locator(`tr[data-check=${check}]`);
    await expectText(row("archived"), /^Documente arhivate\s+XML e-Factura \+ PDF \+ recipise semnate ANAF\s+2 \/ 2\s+Complet$/);
    await expectText(row("retention"), /^Lipsă sub termenul de păstrare\s+—\s+0\s+Conform$/);
    await expectText(row("legal"), /^Termen legal de păstrare\s+—\s+10 ani\s+Conform$/);
    assert.equal(await row("missing").count(), 0);

    // One invoice's XML gone: named, counted within the retention period, and the way back offered.
    const gone = await invoke(page, "get_invoice", { id: archived[1].id, companyId });
    const path = (gone.invoice ?? gone).xmlPath;
    unlinkSync(path);
    await integrity.getByRole("button", { name: "Rerulează verificarea" }).click();
    await integrity.getByRole("heading").getByText("1 fișier lipsă").waitFor();
    await expectText(row("archived"), /ANAF\s+1 \/ 2\s+1 lipsă$/);
    await expectText(
      row("missing"),
      new RegExp(`^Fișiere lipsă\\s+${basename(path).replace(/\./g, "\\.")}\\s+pot fi redescărcate din SPV \\(dacă au sub 60 de zile\\) sau restaurate din backup\\s+Redescarcă din SPV$`),
    );
    await expectText(row("retention"), /^Lipsă sub termenul de păstrare\s+—\s+1\s+Acțiune necesară$/);
    await row("missing").getByRole("button", { name: "Redescarcă din SPV" }).click();
    await page.getByText("În curând.").waitFor();
    await page.unroute("**/__tovanel/ipc", opener);
  });

  await withFailureShot(page, "reports-sales", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "Jurnal vânzări", exact: true }).click();
    const view = reports.getByTestId("view-sales-journal");
    await view.getByText("=Client, Test SRL").first().waitFor();
    const dest = join(out, "jurnal.csv");
    const asked = await scriptDialogs(page, { saves: [dest] });
    await view.getByRole("button", { name: "Export CSV" }).click();
    await page.getByText(`Jurnal vânzări salvat: ${dest}`).waitFor();
    assert.equal(asked[0].options.title, "Salvează jurnal vânzări");
    assert.match(asked[0].options.defaultPath, /^jurnal-vanzari-\d{4}-\d{2}-01-\d{4}-\d{2}-\d{2}\.csv$/);
    const text = readFileSync(dest, "utf8");
    assert.ok(text.startsWith("\uFEFFNumar,Data,Client,CUI,Net,TVA,Total,Moneda,Status\r\n"));
    assert.match(text, /,"'=Client, Test SRL",RO18547290,100.00,21.00,121.00,RON,VALIDATED\r\n/);
    await page.unroute("**/__tovanel/ipc");
  });

  await withFailureShot(page, "reports-aging", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "Vechime sold", exact: true }).click();
    const view = reports.getByTestId("view-aging");
    const row = view.locator("tbody tr", { hasText: "=Client, Test SRL" });
    await row.waitFor();
    await expectText(view.locator("tfoot"), /TOTAL.*343,00/s);
    await view.getByRole("button", { name: "Furnizori (datorii)" }).click();
    await view.getByText("Nicio factură cu sold restant la data selectată.").waitFor();
  });

  await withFailureShot(page, "reports-salary", async () => {
    const reports = page.getByTestId("reports");
    await reports.getByRole("tab", { name: "Salariu (D112)", exact: true }).click();
    const view = reports.getByTestId("view-salariu");
    await view.getByText("Calculator salariu (nucleul D112)").waitFor();
    await view.getByLabel("Salariu brut (lei)").fill("5.000,00");
    await view.getByRole("button", { name: "Calculează" }).click();
    const result = view.getByTestId("salary-result");
    const want = await invoke(page, "compute_payroll", { input: { gross: "5000", personalDeduction: "0" } });
    const ro = (v) => Number(v).toLocaleString("ro-RO", { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: "always" });
    for (const [label, key] of [
      ["Salariu brut", "gross"],
      ["CAS (pensie 25%)", "cas"],
      ["CASS (sănătate 10%)", "cass"],
      ["Impozit pe venit (10%)", "incomeTax"],
      ["Salariu net", "net"],
      ["CAM angajator (2,25%)", "cam"],
      ["Cost total angajator", "totalEmployerCost"],
    ]) {
      await expectText(result.locator("tr", { hasText: label }), new RegExp(`${ro(want[key]).replace(/\./g, "\\.")}$`));
    }
    assert.equal(Number(want.cas), 1250);
    await view.getByLabel("Salariu brut (lei)").fill("abc");
    await view.getByRole("button", { name: "Calculează" }).click();
    await view.locator(".banner.danger").waitFor();
    assert.equal(await result.count(), 0);
  });

  await withFailureShot(page, "help-mail", async () => {
    await page.getByTestId("profile").click();
    await page.locator(".popover").getByText("Ajutor", { exact: false }).first().click();
    const help = page.getByTestId("help");
    await help.getByText("Ajutor & suport").waitFor();
    // The guide follows the books: a company and invoices, but no authority connection yet.
    const step = (name) => help.locator(".help-step", { hasText: name });
    await help.locator(".help-step[data-state=done]", { hasText: "Emite prima factură" }).waitFor();
    assert.equal(await step("Configurează firma").getAttribute("data-state"), "done");
    assert.equal(await step("Conectează SPV").getAttribute("data-state"), "current");
    await help.locator("kbd", { hasText: "Ctrl+K" }).waitFor();
    assert.equal(await help.getByText("⌘", { exact: false }).count(), 0);
    await help.getByPlaceholder("Caută în întrebări…").fill("incasare");
    await help.getByText("Ce plafoane monitorizează aplicația?").waitFor();
    assert.equal(await help.getByText("Cum stornez o factură?").count(), 0);
    await help.getByRole("button", { name: "Scrie-ne" }).click();
    const [link] = await linesOf(mail.log);
    assert.match(link, /^mailto:[^@\s]+@[^@\s]+$/);
  });
});
