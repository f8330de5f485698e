// Sending an invoice to e-Factura from its detail screen in Debian chromium against
// `tovanel --headless`: the company authorised against the loopback fake of the authority's
// OAuth service, the draft sent to a loopback fake of the e-Factura REST service, and the
// status it reports moving the invoice to validated, its signed archive then offered on the
// detail and in the documents archive.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttps } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { browserFolders, certifiedFolder, freePort, startAnafFake } from "./anaf_fake.js";
import { artifacts, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

// The authority's signed archive of a download id: the invoice and its signature.
function signedZip(dir, id) {
  const file = join(dir, `${id}.zip`);
  execFileSync("python3", ["-c", `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(sys.argv[2] + ".xml", "<Invoice/>")
    z.writestr("semnatura_" + sys.argv[2] + ".xml", "<Signature/>")
`, file, id]);
  return readFileSync(file);
}

// The e-Factura upload, status and download answers, in the forms the authority's interface
// describes.
async function startEfacturaFake() {
  const dir = certifiedFolder("efactura-fake-");
  const archive = signedZip(dir, "42429");
  const seen = [];
  const head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<header ';
  const server = createHttps({ key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) }, (req, res) => {
    const url = new URL(req.url, "https://127.0.0.1");
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      seen.push({ method: req.method, path: url.pathname, query: url.searchParams, auth: req.headers.authorization, body });
      res.setHeader("Content-Type", "application/xml");
      if (req.method === "POST" && url.pathname.endsWith("/FCTEL/rest/upload")) {
        res.end(`${head}xmlns="mfp:anaf:dgti:spv:respUploadFisier:v1" dateResponse="202612151200" ExecutionStatus="0" index_incarcare="4242"/>`);
      } else if (req.method === "GET" && url.pathname.endsWith("/FCTEL/rest/stareMesaj")) {
        res.end(`${head}xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="ok" id_descarcare="42429"/>`);
      } else if (req.method === "GET" && url.pathname.endsWith("/FCTEL/rest/descarcare") && url.searchParams.get("id") === "42429") {
        res.setHeader("Content-Type", "application/zip");
        res.end(archive);
      } else {
        res.writeHead(404).end();
      }
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `https://127.0.0.1:${server.address().port}`,
    certFile: join(dir, "cert.pem"),
    seen,
    close: () => new Promise((r) => server.close(() => { rmSync(dir, { recursive: true, force: true }); r(); })),
  };
}

test("invoice detail: a draft sent to e-Factura and validated by the authority", async () => {
  const oauth = await startAnafFake({ clientId: "firma-test-app", clientSecret: "secret-de-test" });
  const rest = await startEfacturaFake();
  const folders = browserFolders();
  const caDir = mkdtempSync(join(tmpdir(), "efactura-ca-"));
  const caFile = join(caDir, "ca.pem");
  writeFileSync(caFile, readFileSync(oauth.caFile, "utf8") + readFileSync(rest.certFile, "utf8"));
  after(async () => {
    await oauth.close();
    await rest.close();
    folders.remove();
    rmSync(caDir, { recursive: true, force: true });
  });
  const { page, companyId } = await startWithCompany(
    { ...folders.env, TOVANEL_ANAF_OAUTH_URL: oauth.url, TOVANEL_ANAF_API_URL: rest.url, TOVANEL_ANAF_CA_FILE: caFile },
    { cui: "RO18547290", city: "Cluj-Napoca", county: "CJ", iban: "RO49AAAA1B31007593840000" },
  );

  await withFailureShot(page, "efactura-send", async () => {
    await invoke(page, "set_setting", { key: "anaf_oauth_client_id", value: "firma-test-app" });
    await invoke(page, "set_setting", { key: "anaf_oauth_callback_port", value: String(await freePort()) });
    await invoke(page, "anaf_set_oauth_client_secret", { secret: "secret-de-test" });
    await invoke(page, "set_setting", { key: "use_anaf_test_env", value: "1" });
    // The screens read the environment once: start them afresh with the test one.
    await page.reload();
    await page.getByTestId("layout").waitFor();
    const contact = await invoke(page, "create_contact", {
      input: {
        companyId, contactType: "CUSTOMER", legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO",
        address: "Str. Lungă 3", city: "Brașov", county: "Brașov", vatPayer: true,
      },
    });
    const draft = await invoke(page, "create_invoice_draft", {
      input: {
        companyId, contactId: contact.id, series: "FACT", issueDate: "2026-01-15", dueDate: "2026-02-15",
        lines: [{ name: "Servicii", quantity: 1, unit: "buc", unitPrice: 100, vatRate: 21, vatCategory: "S" }],
      },
    });
    await invoke(page, "generate_invoice_xml", { invoiceId: draft.id, companyId });

    const link = page.locator("[data-nav=facturi-emise]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await page.locator(`tr[data-invoice="${draft.fullNumber}"]`).click();
    const card = page.getByTestId("events-card");
    await card.getByText("e-Factura · mediul de test").waitFor();
    await card.getByText("Netrimisă la SPV").waitFor();
    await card.getByText("Neautentificat ANAF ·").waitFor();

    // Not yet authorised: the send authorises first (the opener follows the address to the
    // fake, which redirects to the program's listener), then uploads.
    await card.getByRole("button", { name: "Trimite la ANAF" }).click();
    await card.getByText("XML trimis la SPV").waitFor({ timeout: 30000 });
    await card.getByText(/index încărcare 4242/).waitFor();
    await card.getByText("Autentificat ANAF").waitFor();
    await page.getByTestId("invoice-detail").getByText("Trimisă", { exact: true }).first().waitFor();
    const upload = rest.seen.find((r) => r.method === "POST");
    assert.equal(upload.path, "/test/FCTEL/rest/upload");
    assert.equal(upload.query.get("cif"), "18547290");
    assert.match(upload.auth, /^Bearer at-/);
    assert.deepEqual(oauth.grants, ["authorization_code"]);

    await card.getByRole("button", { name: "Verifică status ANAF" }).click();
    await page.getByTestId("info-banner").getByText("Status ANAF: ok").waitFor();
    await card.getByText(/Validată de ANAF/).waitFor();
    await card.getByText(/index ANAF 42429/).waitFor();
    await page.getByTestId("invoice-detail").getByText("Validată ANAF").first().waitFor();
    const stored = await invoke(page, "get_invoice", { id: draft.id, companyId });
    assert.equal(stored.invoice.status, "VALIDATED");
    assert.equal(stored.invoice.anafIndex, "42429");

    // The signed archive is kept beside the XML, recorded on the invoice and offered.
    assert.ok(stored.invoice.signatureXmlPath, "the signed archive's path is recorded");
    assert.ok(existsSync(stored.invoice.signatureXmlPath));
    assert.match(execFileSync("unzip", ["-l", stored.invoice.signatureXmlPath], { encoding: "utf8" }), /semnatura_42429\.xml/);
    await page.reload();
    await page.getByTestId("layout").waitFor();
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await page.locator(`tr[data-invoice="${draft.fullNumber}"]`).click();
    await page.getByTestId("signed-archive").getByText(`${draft.fullNumber}_semnat.zip · arhivă semnată ANAF`).waitFor();
    await page.screenshot({ path: join(artifacts, "efactura-validated.png"), fullPage: true });

    await openProfileItem(page, "Documente");
    const archiveScreen = page.getByTestId("documents");
    await archiveScreen.getByRole("tab", { name: /Recipise\s*1/ }).click();
    const row = archiveScreen.locator("tbody tr", { hasText: "Recipisă semnată ANAF" });
    await row.getByText(draft.fullNumber).waitFor();
    assert.equal(await archiveScreen.locator("tbody tr").count(), 1);
  });
});
