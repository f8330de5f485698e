// The date fields of the forms, typed the Romanian way in an en-US and a ro-RO browser:
// each field shows the day first and its form stores that day, never the day and month
// swapped. One walk over the screens per browser; the days chosen are at most 12, so a swap
// would land on another calendar day and show.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { go, walkForms } from "./date_fields.js";
import { expectCount, invoke, startWithCompany, withFailureShot } from "./harness.js";

async function seed(page, companyId) {
  await invoke(page, "seed_standard_accounts", { companyId });
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO" },
  });
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: "2026-03-02", dueDate: "2026-04-01",
      lines: [{ name: "Consultanță", quantity: 1, unit: "buc", unitPrice: 10000, vatRate: 21, vatCategory: "S" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "5000", employmentDate: "2025-01-15" },
  });
  await invoke(page, "create_product", {
    companyId,
    input: { name: "Vopsea albă", code: "VA-10", unit: "kg", unitPrice: "25.50", vatRate: "21", stockQty: "0" },
  });
  return { contact, draft };
}

test("every date field stores the day typed, in en-US and ro-RO browsers", async () => {
  for (const locale of ["en-US", "ro-RO"]) {
    const { page, companyId, database } = await startWithCompany({}, {}, { locale });
    assert.equal(await page.evaluate(() => navigator.language), locale);
    const { contact } = await seed(page, companyId);
    const sql = (query) =>
      execFileSync("sqlite3", ["-cmd", ".timeout 5000", database, `${query} ORDER BY rowid DESC LIMIT 1`]).toString().trim();
    const dialog = page.getByRole("dialog");
    const byName = (scope, name) => () => scope.locator(`input[name=${name}]`);
    const byLabel = (scope, label, exact = false) => () => scope.getByLabel(label, { exact });

    // Each form: how it opens, its date fields with the day each gets, what else it needs,
    // how it saves, and where the days are kept.
    const forms = [
      {
        name: "invoice",
        open: async () => {
          await go(page, "facturi-emise");
          await page.getByRole("button", { name: /Factură nouă/ }).click();
          const form = page.getByTestId("invoice-form");
          const buyer = form.getByPlaceholder("Caută client (nume sau CUI)…");
          await buyer.fill("Alfa");
          await form.getByRole("option", { name: /Client Alfa SRL/ }).waitFor();
          await buyer.press("Enter");
          const line = form.locator('tr[data-line="1"]');
          await line.locator("input[name=lineName]").fill("Montaj");
          await line.getByLabel("Cant.").fill("1");
          await line.getByLabel("Preț unitar").fill("100");
        },
        dates: [
          [byName(page.getByTestId("invoice-form"), "issueDate"), "2026-11-03"],
          [byName(page.getByTestId("invoice-form"), "dueDate"), "2026-12-04"],
        ],
        save: async () => {
          await page.getByTestId("invoice-form").getByRole("button", { name: "Salvează ca schiță" }).click();
          await page.getByTestId("invoice-detail").getByTestId("invoice-number").waitFor();
        },
        stored: () => sql("SELECT issue_date || ' ' || due_date FROM invoices"),
      },
      {
        name: "quote",
        open: async () => {
          await go(page, "oferte");
          await page.getByRole("button", { name: "Ofertă nouă" }).click();
          await dialog.getByRole("button", { name: "Deviz" }).click();
          await dialog.locator("select[name=contactId]").selectOption(contact.id);
          const line = dialog.locator('tr[data-line="1"]');
          await line.locator("input[name=lineName]").fill("Montaj ușă");
          await line.getByLabel("Cant.").fill("2");
          await line.getByLabel("Preț unitar").fill("150");
        },
        dates: [
          [byName(dialog, "docDate"), "2026-10-05"],
          [byName(dialog, "secondDate"), "2026-11-06"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Creează oferta" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT issue_date || ' ' || valid_until FROM quotes"),
      },
      {
        name: "order",
        open: async () => {
          await go(page, "comenzi");
          await page.getByRole("button", { name: "Comandă nouă" }).click();
          await dialog.locator("select[name=contactId]").selectOption(contact.id);
          const line = dialog.locator('tr[data-line="1"]');
          await line.locator("input[name=lineName]").fill("Montaj ușă");
          await line.getByLabel("Cant.").fill("2");
          await line.getByLabel("Preț unitar").fill("150");
        },
        dates: [
          [byName(dialog, "docDate"), "2026-09-07"],
          [byName(dialog, "secondDate"), "2026-10-08"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Creează comanda" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT order_date || ' ' || expected_delivery FROM orders"),
      },
      {
        name: "contract",
        open: async () => {
          await go(page, "contracte");
          await page.getByRole("button", { name: "Contract nou" }).click();
          await dialog.locator("input[name=title]").fill("Contract mentenanță");
          await dialog.locator("select[name=contactId]").selectOption(contact.id);
          await dialog.locator("input[name=value]").fill("1200");
        },
        dates: [
          [byName(dialog, "startDate"), "2026-02-09"],
          [byName(dialog, "endDate"), "2027-01-10"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT start_date || ' ' || end_date FROM contracts"),
      },
      {
        name: "cash receipt",
        open: async () => {
          await go(page, "chitante");
          await page.getByRole("button", { name: "Chitanță nouă" }).click();
          await dialog.locator("input[name=amount]").fill("100");
          await dialog.locator("input[name=payerName]").fill("Ion Popescu");
        },
        dates: [[byName(dialog, "issueDate"), "2026-12-11"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Emite chitanță" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT issue_date FROM receipts"),
      },
      {
        name: "invoice payment",
        open: async () => {
          await go(page, "facturi-emise");
          // The list first shows what it kept from its last visit and then takes in the draft
          // saved since, which moves the rows under the pointer: it is clicked once whole.
          const rows = page.getByTestId("invoices").locator("tbody tr");
          const saved = Number(execFileSync("sqlite3", ["-cmd", ".timeout 5000", database, "SELECT COUNT(*) FROM invoices"]));
          await expectCount(rows, saved);
          await rows.filter({ hasText: "FACT-0001" }).getByTitle("Vizualizează").click();
          await page.getByTestId("invoice-detail").getByRole("button", { name: "Înregistrează plata" }).click();
          await dialog.locator("input[name=paymentAmount]").fill("100");
        },
        dates: [[byName(dialog, "paymentDate"), "2026-04-12"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează plata" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT paid_at FROM payments"),
      },
      {
        name: "recurring template",
        open: async () => {
          await go(page, "facturi-recurente");
          await page.getByRole("button", { name: "Șablon nou" }).click();
          await dialog.locator("input[name=templateName]").fill("Abonament");
          const client = dialog.getByPlaceholder("Caută client (nume sau CUI)…");
          await client.fill("Alfa");
          await dialog.getByRole("option", { name: /Client Alfa SRL/ }).click();
          await dialog.locator("input[name=dayOfMonth]").fill("3");
          await dialog.locator('tr[data-line="1"]').getByLabel("Preț unitar").fill("250");
        },
        dates: [[byName(dialog, "nextIssueDate"), "2027-02-03"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT next_issue_date FROM recurring_invoices"),
      },
      {
        name: "employee",
        open: async () => {
          await go(page, "salarizare");
          await page.getByRole("button", { name: "Angajat nou" }).click();
          await dialog.getByLabel("Nume complet *").fill("Marin Maria");
          await dialog.getByLabel("CNP").fill("2850203400122");
          await dialog.getByLabel("Tip contract").selectOption("P4");
          await dialog.getByLabel("Salariu brut *").fill("3000");
        },
        dates: [
          [byName(dialog, "employmentDate"), "2026-03-02"],
          [byName(dialog, "contractEndDate"), "2027-06-01"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT employment_date || ' ' || contract_end_date FROM employees"),
      },
      {
        name: "medical leave",
        open: async () => {
          await go(page, "salarizare");
          await page.getByTestId("payroll").getByRole("tab", { name: "Concedii medicale" }).click();
          await page.getByRole("button", { name: "Adaugă certificat" }).click();
          await dialog.getByLabel("Angajat *").selectOption({ label: "Pop Ana" });
          await dialog.getByLabel("Serie certificat").fill("CCMAA");
          await dialog.getByLabel("Număr certificat").fill("123");
          await dialog.getByLabel("Zile angajator").fill("4");
          await dialog.getByLabel("Indemnizație angajator").fill("300");
          await dialog.getByLabel("Bază calcul 6 luni (D_17)").fill("24300");
          await dialog.getByLabel("Zile bază (D_18)").fill("130");
          await dialog.getByLabel("Procent (D_28)").fill("55");
          await dialog.getByLabel("Cod boală (D_23)").fill("J06");
        },
        dates: [
          [byLabel(dialog, "Data acordării (D_5)"), "2026-12-02"],
          [byLabel(dialog, "Data început"), "2026-12-03"],
          [byLabel(dialog, "Data sfârșit"), "2026-12-09"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează certificat" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT data_acordare || ' ' || data_inceput || ' ' || data_sfarsit FROM medical_leaves"),
      },
      {
        name: "fixed asset",
        open: async () => {
          await go(page, "mijloace-fixe");
          await page.getByTestId("assets").getByRole("button", { name: "Mijloc fix nou" }).click();
          await dialog.getByLabel("Descriere *").fill("Strung");
          await dialog.getByLabel("Cod").fill("MF-1");
          await dialog.getByLabel("Cost (lei)").fill("3600");
          await dialog.getByLabel("Durată (luni)").fill("36");
        },
        dates: [
          [byLabel(dialog, "Data achiziției"), "2026-01-10"],
          [byLabel(dialog, "Data punerii în funcțiune (PIF)"), "2026-02-11"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT date_of_acquisition || ' ' || start_up_date FROM fixed_assets"),
      },
      {
        name: "asset revaluation",
        open: async () => {
          await page.getByTestId("assets-list").locator("tr[data-code='MF-1']").getByRole("button", { name: "Acțiuni" }).click();
          await page.getByRole("menu").getByRole("menuitem", { name: "Reevaluează" }).click();
          await dialog.getByLabel("Valoarea justă (lei) *").fill("3000");
        },
        dates: [[byLabel(dialog, "Data reevaluării *"), "2026-06-12"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Reevaluează" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT revaluation_date FROM asset_revaluations"),
      },
      {
        name: "asset disposal",
        open: async () => {
          await page.getByTestId("assets-list").locator("tr[data-code='MF-1']").getByRole("button", { name: "Acțiuni" }).click();
          await page.getByRole("menu").getByRole("menuitem", { name: "Scoate din funcțiune (6583)" }).click();
        },
        dates: [[byLabel(dialog, "Data scoaterii din funcțiune (ZZ.LL.AAAA) *"), "2026-08-07"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Scoate din funcțiune" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT disposal_date FROM fixed_assets"),
      },
      {
        name: "capital good",
        open: async () => {
          await go(page, "bunuri-capital");
          await page.getByTestId("capital-goods").getByRole("button", { name: "Adaugă bun" }).click();
          await dialog.getByLabel("Descriere *").fill("Hală");
          await dialog.getByLabel("TVA totală a achiziției (lei) *").fill("1900");
        },
        dates: [[byLabel(dialog, "Data achiziției"), "2026-05-04"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Adaugă" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT acquisition_date FROM capital_goods"),
      },
      {
        name: "delivery note",
        open: async () => {
          await go(page, "avize");
          await page.getByRole("button", { name: "Aviz nou" }).click();
          await dialog.locator("select[name=contactId]").selectOption(contact.id);
          await dialog.locator("input[name=lineName]").fill("Marfă");
          await dialog.locator("input[name=linePrice]").fill("2");
        },
        dates: [[byName(dialog, "avizDate"), "2026-07-06"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Creează aviz" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT aviz_date FROM avize"),
      },
      {
        name: "dividend",
        open: async () => {
          await go(page, "dividende");
          await page.getByTestId("dividend-form").getByLabel("Sumă brută (lei)").fill("1.000,00");
        },
        dates: [
          [byLabel(page.getByTestId("dividend-form"), "Data distribuirii"), "2026-03-10"],
          [byLabel(page.getByTestId("dividend-form"), "Data plății (opțional)"), "2026-04-11"],
        ],
        save: async () => {
          await page.getByTestId("dividend-form").getByRole("button", { name: "Adaugă dividend" }).click();
          await page.getByText("Dividend înregistrat + notă contabilă postată.").first().waitFor();
        },
        stored: () => sql("SELECT distribution_date || ' ' || payment_date FROM dividends"),
      },
      {
        name: "dividend beneficiary",
        open: async () => {
          await page.getByTestId("dividends").locator("tbody tr").first().getByRole("button", { name: "Editează beneficiarul" }).click();
        },
        dates: [[byLabel(page.getByTestId("beneficiary-editor"), "Data plății (opțional)"), "2026-05-12"]],
        save: async () => {
          await page.getByTestId("beneficiary-editor").getByRole("button", { name: "Salvează" }).click();
          await page.getByTestId("beneficiary-editor").waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT payment_date FROM dividends"),
      },
      {
        name: "stock card receipt",
        open: async () => {
          await go(page, "articole");
          const card = page.getByTestId("stock-card");
          await card.getByText("Fișa de magazie (gestiune) — Vopsea albă").waitFor();
          await card.locator("input[name=qty]").fill("10");
          await card.locator("input[name=unitCost]").fill("5");
        },
        dates: [[byName(page.getByTestId("stock-card"), "entryDate"), "2026-10-02"]],
        save: async () => {
          await page.getByTestId("stock-card").getByRole("button", { name: "Înregistrează" }).click();
          await page.getByText("Recepție înregistrată.").first().waitFor();
        },
        stored: () => sql("SELECT entry_date FROM stock_ledger"),
      },
      {
        name: "Z report",
        open: async () => {
          await go(page, "bonuri-fiscale");
          await page.getByRole("button", { name: "Raport Z nou" }).click();
          await dialog.locator("input[name=numerar]").fill("100");
        },
        dates: [[byName(dialog, "reportDate"), "2026-11-12"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await page.getByTestId("z-panel").getByRole("button", { name: "Închide" }).click();
          await page.getByTestId("z-panel").waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT report_date FROM fiscal_receipts"),
      },
      {
        name: "treasury advance",
        open: async () => {
          await go(page, "deconturi");
          const form = page.getByTestId("grant-form");
          await form.getByLabel("Angajat").selectOption({ label: "Pop Ana" });
          await form.getByLabel("Suma (RON)").fill("500");
          await form.getByLabel("Scop").fill("deplasare Cluj");
        },
        dates: [[byLabel(page.getByTestId("grant-form"), "Data", true), "2026-03-05"]],
        save: async () => {
          await page.getByTestId("grant-form").getByRole("button", { name: "Acordă avans" }).click();
          await page.getByText("Avans acordat și înregistrat în GL (542).").first().waitFor();
        },
        stored: () => sql("SELECT granted_date FROM treasury_advances"),
      },
      {
        name: "advance return",
        open: async () => {
          await page.getByTestId("advances").locator("tbody tr", { hasText: "deplasare Cluj" }).getByRole("button", { name: "Restituie" }).click();
        },
        dates: [[byLabel(page.getByTestId("return-form"), "Data restituire"), "2026-03-09"]],
        save: async () => {
          await page.getByTestId("return-form").getByRole("button", { name: "Confirmă restituire" }).click();
          await page.getByText("Avans restituit. Nota GL (5311/542) înregistrată.").first().waitFor();
        },
        stored: () => sql("SELECT transaction_date FROM gl_journal"),
      },
      {
        name: "expense report",
        open: async () => {
          await page.getByTestId("deconturi").getByRole("tab", { name: "Deconturi" }).click();
          const form = page.getByTestId("report-form");
          await form.getByLabel("Destinație").fill("Cluj");
          const lines = form.getByTestId("report-lines");
          await lines.getByLabel("Categorie").selectOption("transport");
          await lines.getByLabel("Descriere").fill("tren Cluj");
          await lines.getByLabel("Sumă (RON)").fill("120");
        },
        dates: [
          [byLabel(page.getByTestId("report-form"), "De la"), "2026-04-01"],
          [byLabel(page.getByTestId("report-form"), "Până la"), "2026-04-03"],
          [byLabel(page.getByTestId("report-form"), "Data decont"), "2026-04-06"],
        ],
        save: async () => {
          await page.getByTestId("report-form").getByRole("button", { name: "Salvează decont (ciornă)" }).click();
          await page.getByText("Decont creat (ciornă).").first().waitFor();
        },
        stored: () => sql("SELECT delegation_from || ' ' || delegation_to || ' ' || report_date FROM expense_reports"),
      },
      {
        name: "expense report approval",
        open: async () => {
          await page.getByTestId("report-list").locator("tbody tr", { hasText: "Cluj" }).getByRole("button", { name: "Aprobă" }).click();
        },
        dates: [[byLabel(page.getByTestId("approve-form"), "Data aprobare"), "2026-04-07"]],
        save: async () => {
          await page.getByTestId("approve-form").getByRole("button", { name: "Confirmă aprobare + GL" }).click();
          await page.getByText("Decont aprobat. Nota GL înregistrată.").first().waitFor();
        },
        stored: () => sql("SELECT transaction_date FROM gl_journal"),
      },
      {
        name: "manual journal note",
        open: async () => {
          await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
          const screen = page.getByTestId("ledger");
          await screen.getByRole("tab", { name: "Note contabile" }).click();
          await screen.getByTestId("gl-manual").getByRole("button", { name: "Notă contabilă nouă" }).click();
          const editor = page.getByTestId("manual-editor");
          await editor.locator("input[name=description]").fill("Aport capital");
          const line = (n) => editor.locator(`tr[data-line='${n}']`);
          await line(1).locator("select").selectOption("5121");
          await line(1).getByLabel("Debit").fill("100");
          await line(2).locator("select").selectOption("1012");
          await line(2).getByLabel("Credit").fill("100");
        },
        dates: [[byLabel(page.getByTestId("manual-editor"), "Data notei"), "2026-05-08"]],
        save: async () => {
          await page.getByTestId("manual-editor").getByRole("button", { name: "Înregistrează nota" }).click();
          await page.getByText(/Notă contabilă înregistrată \(/).first().waitFor();
        },
        stored: () => sql("SELECT transaction_date FROM gl_journal WHERE description = 'Aport capital'"),
      },
      {
        name: "promissory note",
        open: async () => {
          await go(page, "cecuri");
          await page.getByRole("button", { name: "Instrument nou" }).click();
          await dialog.locator("select[name=kind]").selectOption("BO");
          await dialog.locator("input[name=number]").fill("BO-0042");
          await dialog.locator("input[name=partnerCui]").fill("RO18547290");
          await dialog.locator("input[name=amount]").fill("2500.00");
        },
        dates: [
          [byName(dialog, "issueDate"), "2026-06-02"],
          [byName(dialog, "scadenta"), "2027-03-04"],
        ],
        save: async () => {
          await dialog.getByRole("button", { name: "Înregistrează instrument" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT issue_date || ' ' || scadenta FROM payment_instruments"),
      },
      {
        name: "promissory note deposit",
        open: async () => {
          await page.locator('tr[data-instrument="BO-0042"]').getByRole("button", { name: "Depune la bancă" }).click();
        },
        dates: [[byName(dialog, "opDate"), "2026-06-10"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Confirmă" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT transaction_date FROM gl_journal"),
      },
    ];

    await withFailureShot(page, `date-fields-${locale}`, () => walkForms(page, locale, forms));
  }
});
