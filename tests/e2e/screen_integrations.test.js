// The integrations in Debian chromium against `tovanel --headless`: the settings screen's
// "save everything" button (with a failing part), the online-invoicing account and the push
// of an invoice to a loopback HTTPS stand-in of that service, and the month's invoices handed
// to other programs as CSV from the reports screen.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync, mkdtempSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { certifiedFolder } from "./anaf_fake.js";
import { invoke, openProfileItem, scriptDialogs, startWithCompany, withFailureShot } from "./harness.js";

/** The invoicing service's invoice endpoint on loopback: keeps every request, answers a number. */
async function fakeInvoicingService() {
  const dir = certifiedFolder("smartbill-fake-");
  const requests = [];
  const server = createServer({ key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) }, (req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      requests.push({ method: req.method, url: req.url, auth: req.headers.authorization, body: JSON.parse(body || "null") });
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({ errorText: "", message: "", number: "0042", series: "SB" }));
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  after(async () => {
    await new Promise((r) => server.close(r));
    rmSync(dir, { recursive: true, force: true });
  });
  return {
    requests,
    env: { TOVANEL_SMARTBILL_URL: `https://127.0.0.1:${server.address().port}`, TOVANEL_SMARTBILL_CA_FILE: join(dir, "cert.pem") },
  };
}

test("integrations: save everything, the invoicing account and a push, SAGA and WinMentor CSV", async () => {
  const service = await fakeInvoicingService();
  const { page, companyId } = await startWithCompany(service.env);
  const out = mkdtempSync(join(tmpdir(), "integrations-out-"));
  after(() => rmSync(out, { recursive: true, force: true }));
  const card = (id) => page.locator(`[data-card=${id}]`);
  const setting = (key) => invoke(page, "get_setting", { key });

  await withFailureShot(page, "settings-save-all", async () => {
    await openProfileItem(page, "Setări");
    const screen = page.getByTestId("settings");
    const saveAll = screen.locator(".page-head").getByRole("button", { name: "Salvează modificările" });
    await card("smartbill").getByText("Neconfigurat", { exact: true }).waitFor();

    // Template, account and token typed in two cards; one press of the head saves both.
    await card("template").getByLabel("Notă antet (max. 240 caractere)").fill("Capital social 200 lei");
    await card("smartbill").locator("input[name=smartbill-user]").fill("contabil@firma.ro");
    await card("smartbill").locator("input[name=smartbill-token]").fill("token-secret-1");
    await saveAll.click();
    await page.getByText("Modificările au fost salvate.").waitFor();
    await card("smartbill").getByText("Configurat", { exact: true }).waitFor();
    assert.equal(await setting("invoice_template_header_note"), "Capital social 200 lei");
    assert.deepEqual(await invoke(page, "get_smartbill_credentials", { companyId }), { user: "contabil@firma.ro", configured: true });
    assert.equal(await card("smartbill").locator("input[name=smartbill-token]").inputValue(), "••••••••");
    await page.getByText("Modificările au fost salvate.").waitFor({ state: "detached" });

    // A template write that fails shows the template's error and no confirmation, while the
    // integration after it is still saved.
    await page.route("**/__tovanel/ipc", async (route) => {
      const { cmd, payload } = JSON.parse(route.request().postData() ?? "{}");
      if (cmd === "set_setting" && String(payload?.key).startsWith("invoice_template_")) {
        return route.fulfill({ contentType: "application/json", body: JSON.stringify({ ok: false, value: { kind: "Other", message: "" } }) });
      }
      return route.continue();
    });
    await card("template").getByLabel("Notă antet (max. 240 caractere)").fill("Alt text");
    await card("smartbill").locator("input[name=smartbill-user]").fill("facturare@firma.ro");
    await saveAll.click();
    await page.getByText("Șablonul nu a putut fi salvat.").waitFor();
    await page.waitForFunction(
      async (id) => (await window.__TOVANEL_IPC__.invoke("get_smartbill_credentials", { companyId: id })).user === "facturare@firma.ro",
      companyId,
    );
    await card("smartbill").getByText("Salvat", { exact: true }).waitFor();
    assert.equal(await page.getByText("Modificările au fost salvate.").count(), 0);
    assert.equal(await setting("invoice_template_header_note"), "Capital social 200 lei");
    // The mask untouched: the stored token stays.
    assert.equal((await invoke(page, "get_smartbill_credentials", { companyId })).configured, true);
    await page.unroute("**/__tovanel/ipc");
  });

  // A validated invoice of this month, for the push and the exports.
  const contact = await invoke(page, "create_contact", {
    input: { companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO18547290", country: "RO", city: "Cluj-Napoca" },
  });
  const now = new Date();
  const month = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId: contact.id, series: "FACT", issueDate: `${month}-01`, dueDate: `${month}-01`,
      lines: [
        { name: "Consultanță", quantity: 2, unit: "ora", unitPrice: 150, vatRate: 21, vatCategory: "S" },
        { name: "Carte", quantity: 1, unit: "buc", unitPrice: 50, vatRate: 11, vatCategory: "S" },
      ],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });

  await withFailureShot(page, "smartbill-push", async () => {
    await page.locator("[data-nav=facturi-emise]").click();
    await page.getByTestId("invoices").getByText("FACT-0001").first().click();
    const push = async () => {
      await page.getByRole("button", { name: "Mai multe acțiuni" }).click();
      await page.getByRole("button", { name: "Trimite în SmartBill" }).click();
    };
    await push();
    await page.getByText("Factură trimisă în SmartBill: 0042").waitFor();
    assert.equal(service.requests.length, 1);
    const [sent] = service.requests;
    assert.equal(sent.method, "POST");
    assert.equal(sent.url, "/SBORO/api/invoice");
    assert.equal(sent.auth, `Basic ${Buffer.from("facturare@firma.ro:token-secret-1").toString("base64")}`);
    assert.equal(sent.body.client.name, "Client Alfa SRL");
    assert.equal(sent.body.products.length, 2);

    // Pushed once: a second press is refused by the program and never reaches the service.
    await push();
    await page.getByText(/a fost deja trimisă în SmartBill/).waitFor();
    assert.equal(service.requests.length, 1);
  });

  await withFailureShot(page, "accounting-exports", async () => {
    const saga = join(out, "saga.csv");
    const winmentor = join(out, "winmentor.csv");
    const asked = await scriptDialogs(page, { saves: [saga, winmentor] });
    // The screen's invoices answer late: an export asked before they are in still runs.
    let late = true;
    await page.route("**/__tovanel/ipc", async (route) => {
      const { cmd } = JSON.parse(route.request().postData() ?? "{}");
      if (late && cmd === "list_invoices") await new Promise((r) => setTimeout(r, 2000));
      return route.fallback();
    });
    const link = page.locator("[data-nav=rapoarte]");
    if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
    await link.click();
    const accounting = page.getByTestId("reports").getByTestId("accounting-card");
    await accounting.getByRole("button", { name: "Saga CSV →" }).click();
    await page.getByText(`Export SAGA salvat: ${saga}`).waitFor();
    late = false;
    await accounting.getByRole("button", { name: "WinMentor →" }).click();
    await page.getByText(`Export WinMentor salvat: ${winmentor}`).waitFor();
    assert.match(asked[0].options.defaultPath, /^facturi-saga-\d{4}-\d{2}-01-\d{4}-\d{2}-\d{2}\.csv$/);

    const [sagaHead, sagaRow, ...sagaRest] = readFileSync(saga, "utf8").split("\r\n");
    assert.ok(sagaHead.startsWith('\uFEFF"TIP";"SERIE";"NUMAR"'));
    assert.deepEqual(sagaRest, []);
    const d = `01.${month.slice(5)}.${month.slice(0, 4)}`;
    assert.equal(sagaRow, `"FC";"FACT";"0000001";"${d}";"RO18547290";"Client Alfa SRL";"";"Cluj-Napoca";"";"RO";1;350.00;68.50;418.50;"RON";1;"${d}";""`);

    // One WinMentor row per VAT rate of the invoice.
    const [wmHead, ...wmRows] = readFileSync(winmentor, "utf8").split("\r\n");
    assert.equal(wmHead, "\uFEFFTip;Serie;Numar;Data;CUI_Partener;Denumire_Partener;Suma_Net;Cota_TVA;Suma_TVA;Total;Moneda;Curs;Scadenta;Observatii");
    const cells = wmRows.map((r) => r.split(";").slice(0, 10));
    const s = `01/${month.slice(5)}/${month.slice(0, 4)}`;
    assert.deepEqual(cells.sort(), [
      ["FACT", "FACT", "1", s, "RO18547290", "Client Alfa SRL", "300.00", "21", "63.00", "363.00"],
      ["FACT", "FACT", "1", s, "RO18547290", "Client Alfa SRL", "50.00", "11", "5.50", "55.50"],
    ].sort());
  });
});
