// The SPV inbox in Debian chromium against `tovanel --headless`, with the tax authority
// answered by a loopback HTTPS fake: the company is authorised through the OAuth flow (the
// desktop's browser is a script that follows the redirect), then the inbox lists its
// messages with their categories and the synchronisation finds the company's received
// invoice in the e-Factura list, then nothing new.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:https";
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { answerEfactura, creationText, freePort } from "./anaf_fake.js";
import { artifacts, expectText, expectValue, invoke, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

const MESSAGES = [
  { data_creare: "202607011030", cif: "12345674", id_solicitare: "5001", detalii: "Factura cu id_incarcare=5001 emisa de cif_emitent=8000000000", tip: "FACTURA PRIMITA", id: "3001" },
  { data_creare: "202607020900", cif: "12345674", tip: "Somatie", detalii: "Somație de plată nr. 12", id: "3002" },
  { data_creare: "202607030800", cif: "12345674", tip: "RECIPISA D300", id: "3003" },
];

// A supplier's invoice of an hour ago in the company's e-Factura list, with its archive.
function receivedMessage(dir) {
  const xml = join(dir, "4100.xml");
  // The sample's buyer becomes the company, as the authority lists it for its beneficiary.
  const sample = readFileSync(new URL("../../../shared/validation/samples/ubl_b2g_example1.xml", import.meta.url), "utf8");
  writeFileSync(xml, sample.replace("<cbc:CompanyID>8609468</cbc:CompanyID>", "<cbc:CompanyID>RO12345674</cbc:CompanyID>"));
  execFileSync("zip", ["-j", "-q", join(dir, "4100.zip"), xml]);
  return {
    data_creare: creationText(new Date(Date.now() - 3600000)), cif: "12345674", id_solicitare: "5010",
    detalii: "Factura cu id_incarcare=5010 emisa de cif_emitent=8000000000 pentru cif_beneficiar=12345674",
    tip: "FACTURA PRIMITA", id: "3010", zip: readFileSync(join(dir, "4100.zip")),
  };
}

async function fakeAuthority(dir) {
  const efactura = [receivedMessage(dir)];
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"), "-days", "1", "-subj", "/CN=localhost",
    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
  ], { stdio: "ignore" });
  const seen = [];
  const server = createServer({ key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) }, (req, res) => {
    const url = new URL(req.url, "https://127.0.0.1");
    seen.push(`${req.method} ${url.pathname}${url.search}`);
    req.resume();
    req.on("end", () => {
      const json = (status, body) => {
        res.writeHead(status, { "Content-Type": "application/json" });
        res.end(JSON.stringify(body));
      };
      if (url.pathname === "/anaf-oauth2/v1/authorize") {
        const redirect = url.searchParams.get("redirect_uri");
        res.writeHead(302, { Location: `${redirect}?code=c1&state=${url.searchParams.get("state")}` });
        return res.end();
      }
      if (url.pathname === "/anaf-oauth2/v1/token")
        return json(200, { access_token: "at-1", refresh_token: "rt-1", token_type: "Bearer", expires_in: 7776000 });
      if (req.headers.authorization !== "Bearer at-1") return json(401, { error: "invalid_token" });
      if (url.pathname === "/SPVWS2/rest/listaMesaje") return json(200, { mesaje: MESSAGES, cui: "12345674" });
      if (answerEfactura(url, res, efactura)) return;
      json(404, { error: "Not Found" });
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { base: `https://127.0.0.1:${server.address().port}`, seen, close: () => new Promise((r) => server.close(r)) };
}

// The desktop's default browser for https: a script that follows the authority's redirect
// to the program's loopback callback.
function scriptedBrowser(dir) {
  const script = join(dir, "browser.sh");
  writeFileSync(script, `#!/bin/sh\nexec curl -s -o /dev/null -L --cacert ${join(dir, "cert.pem")} "$1"\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(dir, "share", "applications"), { recursive: true });
  writeFileSync(join(dir, "share", "applications", "fakebrowser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;\n`);
  mkdirSync(join(dir, "config"), { recursive: true });
  writeFileSync(join(dir, "config", "mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=fakebrowser.desktop\n");
}

test("SPV inbox: authorise against the fake, list the messages, sync", async (t) => {
  // The program writes into the folder's config until the file's end, when it is stopped.
  const dir = tempFolder("tovanel-spv-");
  const fake = await fakeAuthority(dir);
  t.after(fake.close);
  scriptedBrowser(dir);
  const { page, companyId } = await startWithCompany({
    TOVANEL_ANAF_API_URL: fake.base, TOVANEL_ANAF_OAUTH_URL: fake.base, TOVANEL_ANAF_SPV_URL: fake.base,
    TOVANEL_ANAF_CA_FILE: join(dir, "cert.pem"),
    XDG_CONFIG_HOME: join(dir, "config"), XDG_DATA_DIRS: `${join(dir, "share")}:/usr/share`,
  });

  await withFailureShot(page, "spv-authorise", async () => {
    await invoke(page, "set_setting", { key: "anaf_oauth_client_id", value: "client-test" });
    await invoke(page, "set_setting", { key: "anaf_oauth_callback_port", value: String(await freePort()) });
    await invoke(page, "anaf_set_oauth_client_secret", { secret: "secret-test" });
    await invoke(page, "anaf_authorize", { companyId });
    assert.equal(await invoke(page, "anaf_is_authenticated", { companyId }), true);
  });

  await withFailureShot(page, "spv-inbox", async () => {
    await page.locator("[data-nav=facturi-primite]").click();
    // On the received-invoices list the inbox is a tab of its own.
    await page.getByRole("tab", { name: /Inbox SPV/ }).click();
    const inbox = page.getByTestId("spv-inbox");
    await inbox.getByText("Inbox SPV (recipise, notificări, somații)").waitFor();
    await expectValue(inbox.getByTestId("spv-inbox-days"), "30");
    await inbox.getByTestId("spv-inbox-days").selectOption("7");
    await inbox.getByRole("button", { name: "Încarcă mesajele SPV" }).click();
    await inbox.getByTestId("spv-inbox-list").waitFor();
    const items = inbox.getByTestId("spv-inbox-item");
    assert.equal(await items.count(), 3);
    await expectText(items.nth(0), /FACTURA PRIMITA 01\.07\.2026 10:30[\s\S]*Factura cu id_incarcare=5001[\s\S]*Factură/);
    assert.equal(await inbox.getByText("202607", { exact: false }).count(), 0);
    await expectText(items.nth(1), /Somatie[\s\S]*Somație de plată nr\. 12[\s\S]*Somație/);
    await expectText(items.nth(2), /RECIPISA D300[\s\S]*—[\s\S]*Recipisă/);
    await expectText(inbox.getByTestId("spv-inbox-demands"), /1\s+somație necesită atenție\./);
    assert.ok(fake.seen.some((s) => s === "GET /SPVWS2/rest/listaMesaje?zile=7&cif=12345674"), fake.seen.join("\n"));
    await page.screenshot({ path: join(artifacts, "spv-inbox.png"), fullPage: true });
  });

  await withFailureShot(page, "spv-sync", async () => {
    await page.getByTestId("spv-sync").click();
    await page.getByText("1 factură nouă descărcată din SPV.").waitFor();
    const listed = fake.seen.filter((s) => /^GET \/(test|prod)\/FCTEL\/rest\/listaMesajePaginatieFactura\?/.test(s));
    assert.equal(listed.length, 1, fake.seen.join("\n"));
    assert.match(listed[0], /[?&]cif=12345674(&|$)/);
    assert.match(listed[0], /[?&]filtru=P(&|$)/);
    assert.match(listed[0], /[?&]pagina=1(&|$)/);
    await page.getByTestId("spv-sync").click();
    await page.getByText("Nicio factură nouă în SPV.").waitFor();
    // The notice of the downloaded invoice reads its amount and date the Romanian way.
    await page.getByTestId("profile").click();
    await page.locator(".popover").getByText("Notificări", { exact: false }).first().click();
    const notice = page.locator(".notif-row", { hasText: "Factură primită de la" }).first();
    await expectText(notice, /Sumă: [\d.]+,\d{2} [A-Z]{3} — \d{2}\.\d{2}\.\d{4}/);
  });
});
