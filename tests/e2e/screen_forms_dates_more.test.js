// More date fields, typed the Romanian way in an en-US and a ro-RO browser: production and
// disassembly, goods-received notes, transfers and inventory sessions, e-Transport, a
// promissory note's discount, payments in a foreign currency and to a supplier, the D700 and
// D710 forms and the ageing report's day. Forms that keep nothing are judged by what they
// send to the program. Days and months are at most 12, so a swap would land on another
// calendar day and show.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { go, walkForms } from "./date_fields.js";
import { exe, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

const samples = new URL("../../../shared/validation/samples/", import.meta.url).pathname;
const seeder = join(dirname(exe), "tests", "tovanel_seed_received");

const ZIP = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
    z.write(sys.argv[3], sys.argv[2] + ".xml")
`;

/** The calls the page makes to the program, newest last. */
function recordCalls(page) {
  const calls = [];
  page.on("request", (r) => {
    if (r.method() === "POST" && r.url().endsWith("/__tovanel/ipc")) calls.push(JSON.parse(r.postData() ?? "{}"));
  });
  // The payload of the latest `cmd`, once `pick` of it answers `want` (or after 5 s, whatever it answers).
  return async (cmd, pick, want) => {
    let got;
    for (let i = 0; i < 100; i++) {
      const last = calls.findLast((c) => c.cmd === cmd);
      got = last ? pick(last.payload) : undefined;
      if (got === want) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    return got;
  };
}

const isoOf = (shown) => shown.split(".").reverse().join("-");

async function seed(page, companyId, database, work) {
  await invoke(page, "seed_standard_accounts", { companyId });
  const gestiuneId = await invoke(page, "get_default_gestiune_id", { companyId });
  const product = (name, productType) =>
    invoke(page, "create_product", { companyId, input: { name, unit: "buc", unitPrice: "1.00", vatRate: "21", stockQty: "0", productType } });
  const receive = (productId, qty) =>
    invoke(page, "record_stock_receipt", { input: { companyId, productId, entryDate: "2026-01-02", qty, unitCost: "10.00", gestiuneId } });
  const table = await product("Masă", "produs_finit");
  const wood = await product("Lemn", "materie_prima");
  const cabinet = await product("Dulap", "produs_finit");
  const top = await product("Blat", "materie_prima");
  await receive(wood.id, "100");
  await receive(cabinet.id, "4");
  await invoke(page, "create_bom", {
    companyId,
    input: { productId: table.id, name: "Masă simplă", outputQty: "1", lines: [{ componentProductId: wood.id, qty: "2", lineNo: 1 }] },
  });

  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Kunde GmbH", cui: "DE123456789", country: "DE" },
  });
  const invoice = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "EXP", issueDate: "2026-01-05", dueDate: "2026-02-05", currency: "EUR", exchangeRate: 4.97,
      lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 1000, vatRate: 0, vatCategory: "AE" }],
    },
  });
  await invoke(page, "set_invoice_status", { id: invoice.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: invoice.id, companyId, status: "VALIDATED", message: "test" });

  const note = await invoke(page, "create_payment_instrument", {
    args: {
      companyId, kind: "BO", direction: "received", amount: "2500.00", issueDate: "2026-01-05",
      partnerCui: "RO18547290", number: "BO-0042", scadenta: "2027-03-04",
    },
  });
  await invoke(page, "deposit_payment_instrument", { id: note.id, companyId, date: "2026-01-06" });

  mkdirSync(work, { recursive: true });
  const zip = join(work, "3001001.zip");
  execFileSync("python3", ["-c", ZIP, zip, "3001001", join(samples, "exemple_Invoice_CreditNote/eInvoice_ex.xml")]);
  execFileSync(seeder, [database, join(dirname(database), "archive"), companyId, "RO12345674", "3001001", zip]);
  const north = await invoke(page, "create_gestiune", { companyId, input: { cod: "DEP2", denumire: "Depozit Nord" } });
  return { wood, cabinet, top, gestiuneId, north };
}

test("more date fields keep the day typed, in en-US and ro-RO browsers", async () => {
  const work = mkdtempSync(join(tmpdir(), "date-fields-"));
  after(() => rmSync(work, { recursive: true, force: true }));
  for (const locale of ["en-US", "ro-RO"]) {
    const { page, companyId, database } = await startWithCompany({}, {}, { locale });
    assert.equal(await page.evaluate(() => navigator.language), locale);
    const called = recordCalls(page);
    const { wood, cabinet, top, gestiuneId, north } = await seed(page, companyId, database, join(work, locale));
    const sql = (query) =>
      execFileSync("sqlite3", ["-cmd", ".timeout 5000", database, `${query} ORDER BY rowid DESC LIMIT 1`]).toString().trim();
    const dialog = page.getByRole("dialog");
    const byName = (scope, name) => () => scope.locator(`input[name=${name}]`);
    const byLabel = (scope, label) => () => scope.getByLabel(label, { exact: true });
    const reports = page.getByTestId("reports");
    const closeViewer = async () => {
      const viewer = page.getByTestId("xml-viewer");
      await viewer.waitFor();
      await viewer.getByRole("button", { name: "Închide" }).click();
      await viewer.waitFor({ state: "detached" });
    };
    const form = (testId) => page.getByTestId(testId);

    const forms = [
      {
        name: "production run",
        open: async () => {
          await go(page, "productie");
          await page.getByTestId("productie").getByRole("tab", { name: /Ordine producție/ }).click();
          await page.getByRole("button", { name: "Lansare producție" }).click();
          await form("run-form").locator("select[name=bomId]").selectOption({ label: "Masă simplă — Masă" });
          await form("run-form").locator("input[name=qtyProduced]").fill("2");
        },
        dates: [[byName(form("run-form"), "date"), "2026-03-04"]],
        save: async () => {
          await form("run-form").getByRole("button", { name: "Lansează producția" }).click();
          await page.getByText("Producție lansată cu succes.").first().waitFor();
          await form("order-detail").getByRole("button", { name: /Înapoi la listă/ }).click();
        },
        stored: () => sql("SELECT production_date FROM productie_orders"),
      },
      {
        name: "planned order",
        open: async () => {
          await page.getByRole("button", { name: "Comandă planificată" }).click();
          await form("run-form").locator("select[name=bomId]").selectOption({ label: "Masă simplă — Masă" });
          await form("run-form").locator("input[name=qtyProduced]").fill("1");
        },
        dates: [[byName(form("run-form"), "date"), "2027-01-05"]],
        save: async () => {
          await form("run-form").getByRole("button", { name: "Planifică comanda" }).click();
          await page.getByText("Comandă planificată creată.").first().waitFor();
        },
        stored: () => sql("SELECT planned_date FROM productie_orders"),
      },
      {
        name: "disassembly",
        open: async () => {
          await go(page, "dezmembrari");
          await page.getByRole("button", { name: "Dezmembrare nouă" }).click();
          await dialog.locator("select[name=dismantledProductId]").selectOption(cabinet.id);
          await dialog.locator("input[name=dismantledQty]").fill("1");
          await dialog.locator("select[name=productId]").selectOption(top.id);
          await dialog.locator("input[name=qty]").fill("2");
          await dialog.locator("input[name=unitFairValue]").fill("5");
        },
        dates: [[byName(dialog, "dezmembrareDate"), "2026-05-06"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Creează" }).click();
          await page.getByText("Dezmembrare creată.").first().waitFor();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT dezmembrare_date FROM dezmembrari"),
      },
      {
        name: "goods-received note",
        open: async () => {
          await go(page, "nir");
          await page.getByRole("button", { name: "NIR nou" }).click();
          await dialog.locator("select[name=receivedInvoiceId]").selectOption({ index: 1 });
          await dialog.getByRole("button", { name: "Precompletează" }).click();
          const lines = dialog.getByTestId("nir-lines").locator("tbody tr");
          // The dialog's blank line gives way to the invoice's lines.
          await expectText(lines.first().locator("input[name=denumire]"), /\S/, "inputValue");
          for (const line of await lines.all()) await line.locator("input[name=vatRate]").fill("21");
          await dialog.locator("select[name=gestiuneId]").selectOption(gestiuneId);
        },
        dates: [[byName(dialog, "nirDate"), "2026-02-03"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează" }).click();
          await page.getByText("NIR salvat.").first().waitFor();
        },
        stored: () => sql("SELECT nir_date FROM nir_documents"),
      },
      {
        name: "stock transfer",
        open: async () => {
          await go(page, "transfer");
          await page.getByRole("button", { name: "Transfer nou" }).click();
          await dialog.locator("select[name=productId]").selectOption(wood.id);
          await dialog.locator("select[name=fromGestiuneId]").selectOption(gestiuneId);
          await dialog.locator("select[name=toGestiuneId]").selectOption(north.id);
          await dialog.locator("input[name=qty]").fill("1");
        },
        dates: [[byName(dialog, "transferDate"), "2026-06-05"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Efectuează transferul" }).click();
          await page.getByText("Transfer efectuat cu succes.").first().waitFor();
        },
        stored: () => sql("SELECT transfer_date FROM stock_transfers"),
      },
      {
        name: "inventory session",
        open: async () => {
          await go(page, "inventariere");
          await page.getByRole("button", { name: "Sesiune nouă" }).click();
          await dialog.locator("input[name=fiscalYear]").fill("2026");
        },
        dates: [[byName(dialog, "referenceDate"), "2026-09-10"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Creează sesiunea" }).click();
          await page.getByText("Sesiunea de inventariere a fost creată.").first().waitFor();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT reference_date FROM inventory_sessions"),
      },
      {
        name: "e-Transport",
        open: async () => {
          await go(page, "etransport");
          await form("etransport-form").getByTestId("document-line").locator("input[name=numarDocument]").fill("FACT-0001");
        },
        dates: [
          [byName(form("etransport-form"), "dataTransport"), "2027-01-11"],
          [byName(form("etransport-form").getByTestId("document-line"), "dataDocument"), "2026-11-08"],
        ],
        save: () => form("etransport-form").getByRole("button", { name: "Validează" }).click(),
        stored: async () => {
          const pick = ({ declaration: d }) => `${d.transport.dataTransport} ${d.documents[0].dataDocument}`;
          return called("etransport_validate", pick, "2027-01-11 2026-11-08");
        },
      },
      {
        name: "promissory note discount",
        open: async () => {
          await go(page, "cecuri");
          await page.locator('tr[data-instrument="BO-0042"]').getByRole("button", { name: "Scontare" }).click();
          await dialog.locator("input[name=discountAmount]").fill("50");
        },
        dates: [[byName(dialog, "discountDate"), "2026-02-09"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Confirmă scontarea" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT transaction_date FROM gl_journal"),
      },
      {
        name: "payment in euro",
        open: async () => {
          await go(page, "urmarire-plati");
          await page.getByTestId("payments-table").locator('tr[data-invoice="EXP-0001"]').getByRole("button", { name: "Adaugă plată" }).click();
          await dialog.locator("input[name=amount]").fill("100");
          await dialog.locator("input[name=rate]").fill("4.9750");
        },
        dates: [[byName(dialog, "paidAt"), "2026-03-10"]],
        save: async () => {
          await dialog.getByRole("button", { name: "Salvează plata" }).click();
          await dialog.waitFor({ state: "detached" });
        },
        stored: () => sql("SELECT paid_at FROM payments"),
      },
      {
        name: "supplier payment",
        open: async () => {
          await go(page, "facturi-primite");
          await page.getByTestId("received-table").locator('tr[data-received="6422451356"]').click();
          await form("supplier-payments").locator("input[name=supplierAmount]").fill("10");
        },
        dates: [[byName(form("supplier-payments"), "supplierPaidAt"), "2026-04-11"]],
        save: async () => {
          await form("supplier-payments").getByRole("button", { name: "Adaugă plată" }).click();
          await page.getByText("Plată furnizor înregistrată.").first().waitFor();
        },
        stored: () => sql("SELECT paid_at FROM received_invoice_payments"),
      },
      {
        name: "D700",
        open: async () => {
          await go(page, "rapoarte");
          await reports.getByRole("tab", { name: "D700", exact: true }).click();
          const view = form("view-d700");
          await view.getByLabel("Mențiune TVA").selectOption("tva_la_incasare_inregistrare");
          await view.getByLabel("B3 — TVA la încasare").check();
          await view.getByLabel("Regim fiscal").selectOption("trecerea_la_profit");
          await view.getByLabel("Motiv radiere", { exact: true }).fill("Dizolvare");
        },
        dates: [
          [byLabel(form("view-d700"), "Data efectivă TVA"), "2026-07-01"],
          [byLabel(form("view-d700"), "Data efectivă regim"), "2026-06-02"],
          [byLabel(form("view-d700"), "Data radiere"), "2026-10-12"],
        ],
        save: async () => {
          await form("view-d700").getByRole("button", { name: "Vizualizează / Editează XML" }).click();
          await closeViewer();
        },
        stored: () => {
          const pick = ({ input: { sectB, sectD } }) => `${sectB?.tvaData} ${sectB?.regimFiscalData} ${sectD?.dataRadiere}`;
          return called("preview_d700_xml", pick, "2026-07-01 2026-06-02 2026-10-12");
        },
      },
      {
        name: "D710",
        open: async () => {
          await reports.getByRole("tab", { name: "D710", exact: true }).click();
          const rows = form("view-d710").getByTestId("d710-rows");
          await rows.getByLabel("Cod obligație").fill("121");
          await rows.getByLabel("Cod bugetar").fill("20470101");
          await rows.getByLabel("Suma datorată (C) *").fill("12");
        },
        dates: [[byLabel(form("view-d710").getByTestId("d710-rows"), "Scadență"), "2026-04-03"]],
        save: async () => {
          await form("view-d710").getByRole("button", { name: "Vizualizează / Editează XML" }).click();
          await closeViewer();
        },
        // The form keeps the deadline the way the declaration writes it, day first.
        stored: async () => isoOf(await called("preview_d710_xml", ({ input }) => input.obligations[0]?.scadenta, "03.04.2026")),
      },
      {
        name: "ageing report",
        open: () => reports.getByRole("tab", { name: "Vechime sold", exact: true }).click(),
        dates: [[byLabel(form("view-aging"), "La data:"), "2026-11-09"]],
        save: () => form("view-aging").locator("tbody tr", { hasText: "Kunde GmbH" }).waitFor(),
        stored: () => called("aging_report", ({ asOf }) => asOf, "2026-11-09"),
      },
    ];

    await withFailureShot(page, `date-fields-more-${locale}`, () => walkForms(page, locale, forms));
  }
});
