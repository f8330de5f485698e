// The declaration views of the reports screen against the real commands: the intra-EU
// statement naming what it leaves out, and the pre-filled e-TVA return downloaded from
// the loopback authority and reconciled with the month's books.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { browserFolders, freePort, startAnafFake } from "./anaf_fake.js";
import { artifacts, expectText, invoke, startWithCompany, withFailureShot } from "./harness.js";

async function validatedInvoice(page, companyId, contactId, line) {
  const draft = await invoke(page, "create_invoice_draft", {
    input: {
      companyId, contactId, series: "FACT", issueDate: "2026-03-10", dueDate: "2026-03-20",
      lines: [{ name: "Marfă", quantity: 1, unit: "buc", ...line }],
    },
  });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "QUEUED", message: "test" });
  await invoke(page, "set_invoice_status", { id: draft.id, companyId, status: "VALIDATED", message: "test" });
  return draft;
}

async function openReportsOfMarch(page, tab) {
  const link = page.locator("[data-nav=rapoarte]");
  if (!(await link.isVisible())) await page.locator(".nav-group").getByText("Mai multe").first().click();
  await link.click();
  const reports = page.getByTestId("reports");
  await reports.getByTestId("decl-month").click();
  await reports.locator(".popover").getByRole("button", { name: "Mar", exact: true }).click();
  await reports.getByTestId("decl-month").getByText("Martie 2026").waitFor();
  await reports.getByRole("tab", { name: tab, exact: true }).click();
  return reports;
}

// A recorded pre-filled return as the authority hands it: a ZIP holding one JSON file.
function etvaArchive(json) {
  const dir = mkdtempSync(join(tmpdir(), "etva-zip-"));
  writeFileSync(join(dir, "P300ETVA_18547290_2026_03.json"), json);
  execFileSync("zip", ["-q", "-j", join(dir, "a.zip"), join(dir, "P300ETVA_18547290_2026_03.json")]);
  const bytes = readFileSync(join(dir, "a.zip"));
  rmSync(dir, { recursive: true, force: true });
  return bytes;
}

test("declaration views: D390 names what it leaves out, e-TVA downloaded and reconciled", async () => {
  const fake = await startAnafFake({ clientId: "firma-test-app", clientSecret: "secret-de-test" });
  const folders = browserFolders();
  after(async () => {
    await fake.close();
    folders.remove();
  });
  const { page, companyId } = await startWithCompany(
    { ...folders.env, TOVANEL_ANAF_OAUTH_URL: fake.url, TOVANEL_ANAF_API_URL: fake.url, TOVANEL_ANAF_CA_FILE: fake.caFile },
    { cui: "RO18547290" },
  );
  const contact = (input) => invoke(page, "create_contact", { input: { companyId, contactType: "CUSTOMER", ...input } });
  const kunde = await contact({ legalName: "Kunde GmbH", cui: "DE811128135", country: "DE" });
  const nocode = await contact({ legalName: "Fără Cod GmbH", cui: "", country: "DE" });
  const alfa = await contact({ legalName: "Client Alfa SRL", cui: "RO14399840", country: "RO" });
  const intraEu = { unitPrice: 900, vatRate: 0, vatCategory: "K" };
  await validatedInvoice(page, companyId, kunde.id, intraEu);
  const dropped = await validatedInvoice(page, companyId, nocode.id, { ...intraEu, unitPrice: 70 });
  await validatedInvoice(page, companyId, alfa.id, { unitPrice: 1000, vatRate: 21, vatCategory: "S" });

  await withFailureShot(page, "views-d390", async () => {
    const reports = await openReportsOfMarch(page, "D390");
    const view = reports.getByTestId("view-d390");
    await expectText(view.getByTestId("d390-operations"), /DE\s*811128135\s*Kunde GmbH\s*900/);
    const banner = view.getByTestId("d390-dropped");
    await expectText(banner, /1 operațiune intra-UE a fost ignorată/);
    await banner.getByText(`factura ${dropped.fullNumber} — Fără Cod GmbH: partener fără cod TVA UE`, { exact: false }).waitFor();
    await page.screenshot({ path: join(artifacts, "declaration-views-d390.png"), fullPage: true });
  });

  await withFailureShot(page, "views-etva", async () => {
    await invoke(page, "set_setting", { key: "anaf_oauth_client_id", value: "firma-test-app" });
    await invoke(page, "set_setting", { key: "anaf_oauth_callback_port", value: String(await freePort()) });
    await invoke(page, "anaf_set_oauth_client_secret", { secret: "secret-de-test" });
    await invoke(page, "anaf_authorize", { companyId });
    const json = JSON.stringify({ cui: "18547290", an: 2026, luna: 3, tvaColectata: "180.00", tvaDeductibila: "0.00" });
    fake.etvaArchives.set("18547290/2026/3", etvaArchive(json));
    fake.etvaArchives.set("RO18547290/2026/3", etvaArchive(json));

    const reports = await openReportsOfMarch(page, "e-TVA");
    const view = reports.getByTestId("view-etva");
    await view.getByRole("button", { name: "Solicită din SPV" }).click();
    await page.getByText("1 fișier e-TVA descărcat din SPV.").waitFor();
    await view.getByTestId("etva-files").getByText("P300ETVA_18547290_2026_03.json").click();
    await expectText(view.getByTestId("etva-files"), /"tvaColectata":"180\.00"/);
    assert.deepEqual(fake.etvaRequests.map((r) => [r.an, r.luna]), [["2026", "3"]]);

    await view.getByLabel("Precompletat — TVA colectată (lei)").fill("180");
    await view.getByRole("button", { name: "Reconciliază" }).click();
    const result = view.getByTestId("etva-result");
    // 30 lei apart is 16.7 %, below both thresholds: no significant divergence.
    await expectText(result, /TVA colectată\s*210,00\s*180,00\s*30,00\s*16,7%/);
    await result.getByText("Nicio diferență semnificativă față de pragul de 20% și 5.000 lei.").waitFor();
    await page.screenshot({ path: join(artifacts, "declaration-views-etva.png"), fullPage: true });
  });
});
