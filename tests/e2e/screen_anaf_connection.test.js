// The tax-authority connection card in Debian chromium against `tovanel --headless`: the
// OAuth client id and secret saved from the advanced panel, the authorisation run through
// the program's opener against a loopback fake of the authority, the company shown
// connected, the authorisation renewed from the company's page, and the disconnection.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { browserFolders, freePort, startAnafFake } from "./anaf_fake.js";
import { artifacts, expectValue, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

test("settings: OAuth client saved, company authorised against the fake, then disconnected", async () => {
  const fake = await startAnafFake({ clientId: "firma-test-app", clientSecret: "secret-de-test" });
  const folders = browserFolders();
  after(async () => {
    await fake.close();
    folders.remove();
  });
  const { page, companyId } = await startWithCompany({
    ...folders.env,
    TOVANEL_ANAF_OAUTH_URL: fake.url,
    TOVANEL_ANAF_CA_FILE: fake.caFile,
  });
  const card = page.locator("[data-card=anaf]");
  const port = await freePort();

  await withFailureShot(page, "anaf-connection", async () => {
    await openProfileItem(page, "Setări");
    await card.getByText("Neconectat", { exact: true }).waitFor();
    await card.getByText("Lipsește", { exact: true }).waitFor();

    // Without its own client id the program refuses before any browser opens.
    await card.getByRole("button", { name: "Conectează", exact: true }).click();
    await card.getByRole("alert").getByText(/completați «client_id»-ul OAuth propriu/).waitFor();

    await card.getByRole("button", { name: "Configurează" }).click();
    const panel = card.getByTestId("anaf-advanced");
    await panel.locator("input[name=anaf_oauth_client_id]").fill("firma-test-app");
    await panel.locator("input[name=anaf_oauth_client_secret]").fill("  secret-de-test  ");
    await panel.locator("input[name=anaf_oauth_callback_port]").fill(String(port));
    await panel.getByRole("button", { name: "Salvează configurarea" }).click();
    await panel.getByText("Salvat", { exact: true }).waitFor();
    await card.getByText("Configurat", { exact: true }).waitFor();
    await expectValue(panel.locator("input[name=anaf_oauth_client_secret]"), "");
    // The secret never comes back to the page.
    assert.equal(await invoke(page, "anaf_has_oauth_client_secret"), true);
    assert.equal(await invoke(page, "get_setting", { key: "anaf_oauth_client_id" }), "firma-test-app");

    await card.getByRole("button", { name: "Conectează", exact: true }).click();
    await card.locator(".card-head").getByText("Conectat", { exact: true }).waitFor({ timeout: 30000 });
    assert.equal(await card.getByRole("alert").count(), 0);
    // One code exchanged; the nightly renewal may also refresh if the run crosses 03:00.
    assert.deepEqual(fake.grants.filter((g) => g !== "refresh_token"), ["authorization_code"]);
    assert.equal(await invoke(page, "anaf_is_authenticated", { companyId }), true);
    await page.screenshot({ path: join(artifacts, "anaf-connected.png") });

    // The company's page lists the authorisation records and renews the authorisation.
    const link = page.locator("[data-nav=companii]");
    if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await link.click();
    await page.getByTestId("companies-list").locator("tbody tr", { hasText: "Firma Test SRL" }).locator("td").nth(1).click();
    const detail = page.getByTestId("company-detail");
    const certs = detail.getByTestId("company-certificates");
    await certs.getByText("Certificate SPV / ANAF OAuth").waitFor();
    // The connection made in the settings is the company's active authorisation.
    const rows = certs.locator("tbody tr");
    await rows.locator(".chip", { hasText: /^Activ$/ }).waitFor();
    await detail.getByText("SPV activ", { exact: true }).waitFor();
    await certs.getByRole("button", { name: "Reautorizare SPV" }).click();
    await page.getByText("Certificat reautorizat.").waitFor({ timeout: 30000 });
    assert.equal(await invoke(page, "anaf_is_authenticated", { companyId }), true);
    assert.deepEqual(fake.grants.filter((g) => g !== "refresh_token"), ["authorization_code", "authorization_code"]);
    // A renewal renews that record rather than adding one.
    assert.equal(await rows.count(), 1);

    // Revoked, the record stays listed as inactive and the company is no longer connected.
    await rows.getByRole("button", { name: "Revocă" }).click();
    await rows.locator(".chip", { hasText: /^Inactiv$/ }).waitFor();
    await detail.getByText("SPV inactiv", { exact: true }).waitFor();
    await page.getByTestId("spv-pill").getByText("Neautentificat").waitFor();
    assert.equal(await invoke(page, "anaf_is_authenticated", { companyId }), false);

    // Connected again from the settings, then disconnected: no record stays active.
    await openProfileItem(page, "Setări");
    await card.locator(".card-head").getByText("Neconectat", { exact: true }).waitFor();
    await card.getByRole("button", { name: "Conectează", exact: true }).click();
    await card.locator(".card-head").getByText("Conectat", { exact: true }).waitFor({ timeout: 30000 });
    assert.equal((await invoke(page, "get_company", { id: companyId })).spvEnabled, true);
    await card.getByRole("button", { name: "Deconectează" }).click();
    await card.locator(".card-head").getByText("Neconectat", { exact: true }).waitFor();
    assert.equal(await invoke(page, "anaf_is_authenticated", { companyId }), false);
    const records = await invoke(page, "anaf_get_certificates", { companyId });
    assert.deepEqual(
      records.map((r) => r.isActive),
      [false],
    );
    assert.equal((await invoke(page, "get_company", { id: companyId })).spvEnabled, false);
  });
});
