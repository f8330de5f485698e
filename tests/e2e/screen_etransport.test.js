// The e-Transport screen in Debian chromium against `tovanel --headless`: a declaration
// filled in, refused by the checks while incomplete, validated, sent to a loopback fake of
// the authority (after the company's authorisation against the same fake), its UIT shown
// and listed in the register.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { browserFolders, freePort, startAnafFake } from "./anaf_fake.js";
import { artifacts, expectText, expectValue, invoke, startWithCompany, withFailureShot } from "./harness.js";

function localDay(offsetDays = 0) {
  const d = new Date(Date.now() + offsetDays * 86_400_000);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

test("e-Transport: a declaration validated, sent for its UIT and listed in the register", async () => {
  const fake = await startAnafFake({ clientId: "firma-test-app", clientSecret: "secret-de-test" });
  const folders = browserFolders();
  after(async () => {
    await fake.close();
    folders.remove();
  });
  const { page, companyId } = await startWithCompany({
    ...folders.env,
    TOVANEL_ANAF_OAUTH_URL: fake.url,
    TOVANEL_ANAF_API_URL: fake.url,
    TOVANEL_ANAF_CA_FILE: fake.caFile,
  });
  await invoke(page, "set_setting", { key: "anaf_oauth_client_id", value: "firma-test-app" });
  await invoke(page, "set_setting", { key: "anaf_oauth_callback_port", value: String(await freePort()) });
  await invoke(page, "anaf_set_oauth_client_secret", { secret: "secret-de-test" });
  assert.equal(await invoke(page, "anaf_authorize", { companyId }), true);

  const screen = page.getByTestId("etransport");
  const form = screen.getByTestId("etransport-form");
  await withFailureShot(page, "etransport-fill", async () => {
    await page.locator("[data-nav=etransport]").click();
    await screen.getByText("Nicio declarație transmisă încă. UIT-urile obținute apar aici.").waitFor();
    // The company was created as RO12345674 and keeps its code digits only.
    await expectValue(form.locator("input[name=codDeclarant]"), "12345674");
    // The organiser is the company until the user types another name.
    await expectValue(form.locator("input[name=denumireOrgTransport]"), "Firma Test SRL");
    const remove = form.getByTestId("goods-line").getByRole("button", { name: "Șterge" });
    assert.equal(await remove.isDisabled(), true);

    // Incomplete: the checks answer their messages, nothing is sent.
    await form.getByRole("button", { name: "Validează" }).click();
    const issues = form.getByTestId("etransport-issues");
    await issues.waitFor();
    assert.ok((await issues.locator("li").count()) > 3);

    const line = form.getByTestId("goods-line");
    await line.locator("input[name=denumireMarfa]").fill("Mere Golden");
    await line.locator("input[name=codTarifar]").fill("08081080");
    await line.locator("input[name=cantitate]").fill("1200");
    await line.locator("input[name=greutateBruta]").fill("1250,5");
    await form.locator("input[name=partnerName]").fill("Client Transport SRL");
    await form.locator("input[name=partnerCode]").fill("RO18547290");
    await form.locator("input[name=nrVehicul]").fill("cj01abc");
    await expectValue(form.locator("input[name=nrVehicul]"), "CJ01ABC");
    await form.locator("input[name=dataTransport]").fill(localDay(1));
    await form.locator("select[name=codTaraOrgTransport]").selectOption("EL");
    await form.locator("input[name=judetStart]").fill("12");
    await form.locator("input[name=judetFinal]").fill("40");
    await form.locator("input[name=localitateStart]").fill("Cluj-Napoca");
    await form.locator("input[name=localitateFinal]").fill("București");
    await form.locator("input[name=stradaStart]").fill("Str. Fabricii 1");
    await form.locator("input[name=stradaFinal]").fill("Bd. Unirii 2");
    const doc = form.getByTestId("document-line");
    await doc.locator("input[name=numarDocument]").fill("FACT-0001");
    await doc.locator("input[name=dataDocument]").fill(localDay(0));

    await form.getByRole("button", { name: "Validează" }).click();
    await page.getByText("Declarație validă.").waitFor();
    await issues.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "etransport-preview", async () => {
    // The declaration read back as the form reads, found by its root alone.
    await form.getByRole("button", { name: "Vizualizează / Editează XML" }).click();
    const viewer = page.getByTestId("xml-viewer");
    const view = viewer.getByTestId("declaration-view");
    await view.getByRole("heading", { name: "Declarație RO e-Transport (UIT)" }).waitFor();
    await expectText(view.locator("[data-section='Declarant']"), /Cod fiscal declarant\s+12345674/);
    const goods = view.locator("[data-section='Bunuri transportate']");
    assert.deepEqual((await goods.locator("th").allInnerTexts()).slice(0, 3), ["Scop operațiune", "Cod tarifar", "Denumire marfă"]);
    await expectText(goods.locator("tbody"), /08081080\s+Mere Golden\s+1200/);
    await expectText(view.locator("[data-section='Date transport']"), new RegExp(`Nr\\. vehicul\\s+CJ01ABC[\\s\\S]*Data transportului\\s+\\d+ \\p{L}+ \\d{4}`, "u"));
    await expectText(view.locator("[data-section^='Locații traseu (start / final)']"), /Cluj-Napoca|Str\. Fabricii 1/);
    await view.locator("[data-section='Documente de transport']").getByText("FACT-0001").waitFor();
    await page.screenshot({ path: join(artifacts, "etransport-preview.png"), fullPage: true });
    await viewer.getByRole("button", { name: "Închide" }).first().click();
    await viewer.waitFor({ state: "detached" });
  });

  await withFailureShot(page, "etransport-submit", async () => {
    await form.getByRole("button", { name: "Trimite la ANAF" }).click();
    await page.getByText("UIT obținut: UIT0000000000001").waitFor();
    const banner = form.getByTestId("uit-banner");
    assert.equal(
      (await banner.textContent()).replace(/\s+/g, " ").trim(),
      "UIT: UIT0000000000001 · index încărcare 5001 — tipăriți codul pe documentul de transport.",
    );
    assert.equal(fake.uploads.length, 1);
    const [upload] = fake.uploads;
    assert.deepEqual([upload.env, upload.cui, upload.contentType], ["prod", "12345674", "application/xml"]);
    assert.match(upload.xml, /nrVehicul="CJ01ABC"/);
    assert.match(upload.xml, /codTaraOrgTransport="EL"/);
    assert.match(upload.xml, /denumireOrgTransport="Firma Test SRL"/);

    const row = screen.getByTestId("etransport-registry").locator('tr[data-uit="UIT0000000000001"]');
    await row.waitFor();
    const cells = (await row.locator("td").allTextContents()).map((c) => c.replace(/\s+/g, " ").trim());
    assert.deepEqual([cells[0], cells[1], cells[2], cells[3], cells[6]], [
      "UIT0000000000001",
      "30 — Transport pe teritoriul național",
      "CTClient Transport SRL",
      "CJ01ABC",
      "Valabil",
    ]);
    // The form keeps its contents after the submission.
    await expectValue(form.locator("input[name=partnerName]"), "Client Transport SRL");
    await page.screenshot({ path: join(artifacts, "etransport-submitted.png"), fullPage: true });
  });
});
