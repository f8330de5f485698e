// The settings screen in Debian chromium against `tovanel --headless`: the head, the
// company card, application information, start at login, the activity log and its CSV,
// a product-type mapping overridden and reset, and a product group from creation through
// the product dialog to deletion.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, mailRecorder, openProfileItem, scriptDialogs, startWithCompany, tempFolder, withFailureShot } from "./harness.js";

test("settings: company, application information, autostart, activity CSV, account mapping, product groups", async () => {
  const { page, companyId, violations } = await startWithCompany();
  const out = tempFolder("tovanel-settings-");
  const csvPath = join(out, "jurnal-activitate.csv");
  const asked = await scriptDialogs(page, { saves: [csvPath] });
  const card = (id) => page.locator(`[data-card=${id}]`);

  await withFailureShot(page, "settings", async () => {
    await openProfileItem(page, "Setări");
    const screen = page.getByTestId("settings");
    await screen.getByRole("heading", { name: "Setări", exact: true }).waitFor();
    await screen.locator(".page-head p", { hasText: "Firma Test SRL · versiune 0.9.0" }).waitFor();

    // Application information: the version and the two folders of this run.
    const info = card("appInfo").getByTestId("app-info");
    await info.waitFor();
    const infoText = await info.textContent();
    assert.match(infoText, /0\.9\.0/);
    assert.match(infoText, /com\.vardoni\.zelvoran.*data\.db/);

    // The company card: the series row and the VAT status of the active company.
    await card("company").getByText("FACT · 0000 (următorul: 0001)").waitFor();
    // Created as RO12345674: the code is kept digits only, the prefix made it a VAT payer.
    await expectText(card("company"), /CUI12345674 · plătitor de TVA/, "textContent");
    // The VAT return's period is chosen here and kept by the company.
    const period = card("company").getByLabel("Perioada fiscală TVA");
    assert.equal(await period.inputValue(), "monthly");
    await period.selectOption("quarterly");
    await page.waitForFunction(
      async (id) => (await window.__TOVANEL_IPC__.invoke("get_company", { id })).vatPeriod === "quarterly",
      companyId,
    );

    // Start at login: pressed once it is stored, and a reload shows it still on.
    const autostart = card("system").getByRole("switch");
    assert.equal(await autostart.getAttribute("aria-checked"), "false");
    await autostart.click();
    await card("system").locator('[role=switch][aria-checked="true"]').waitFor();
    assert.equal(await invoke(page, "get_autostart"), true);

    // The activity log lists the company's creation by name; its CSV lands where the dialog said.
    const log = card("activity").getByTestId("activity-log");
    await log.waitFor();
    assert.ok((await log.locator("tbody tr").count()) >= 1);
    assert.match(await log.textContent(), /Firma Test SRL/);
    // Rows name what they touched, not the stored identifiers.
    assert.doesNotMatch(await log.locator("tbody").innerText(), /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-/);
    await card("activity").getByRole("button", { name: "Export CSV" }).click();
    await page.getByText(`Jurnal activitate salvat în ${csvPath}.`).waitFor();
    assert.equal(asked[0].options.defaultPath, "jurnal-activitate.csv");
    const csv = readFileSync(csvPath, "utf8");
    assert.match(csv, /^\uFEFFID,Task,Rezultat,Timp\r\n/);
    assert.ok(csv.includes(companyId));

    // Account mapping: override the income account of goods, then reset it.
    const mapping = card("accountMapping").getByTestId("account-mapping");
    const goods = mapping.locator("tr[data-type=marfa]");
    await goods.waitFor();
    const before = (await goods.locator("td").allTextContents()).slice(1, 4);
    await goods.getByRole("button", { name: "Suprascrie" }).click();
    const editor = card("accountMapping").getByTestId("account-mapping-editor");
    await editor.getByRole("heading", { name: "Marfă (371) — Suprascrie" }).waitFor();
    assert.deepEqual(
      [
        await editor.locator("input[name=stockAccount]").inputValue(),
        await editor.locator("input[name=expenseAccount]").inputValue(),
        await editor.locator("input[name=incomeAccount]").inputValue(),
      ],
      before.map((v) => (v === "—" ? "" : v)),
    );
    await editor.locator("input[name=incomeAccount]").fill("708");
    await editor.getByRole("button", { name: "Suprascrie" }).click();
    await page.getByText("Mapare cont salvată.").waitFor();
    await editor.waitFor({ state: "detached" });
    await goods.getByText("Suprascris", { exact: true }).waitFor();
    assert.equal(await goods.locator("td").nth(3).textContent(), "708");
    const stored = await invoke(page, "list_account_mappings", { companyId });
    const marfa = stored.find((r) => r.productType === "marfa");
    assert.deepEqual([marfa.isOverride, marfa.incomeAccount, marfa.stockAccount], [true, "708", before[0]]);
    await page.screenshot({ path: join(artifacts, "settings.png"), fullPage: true });
    await goods.getByRole("button", { name: "Resetează la implicit" }).click();
    await goods.getByText("Suprascris", { exact: true }).waitFor({ state: "detached" });
    assert.deepEqual((await goods.locator("td").allTextContents()).slice(1, 4), before);

    // Product groups: blanks add nothing; Enter adds; the group is offered in the product dialog.
    const groups = card("productGroups");
    await groups.getByText("Nicio grupă definită.").waitFor();
    await groups.locator("input[name=groupName]").fill("   ");
    await groups.locator("input[name=groupName]").press("Enter");
    await groups.getByRole("button", { name: "Grupă nouă" }).click();
    assert.equal((await invoke(page, "list_product_groups", { companyId })).length, 0);
    await groups.locator("input[name=groupName]").fill("  Feronerie ");
    await groups.locator("input[name=groupName]").press("Enter");
    await page.getByText("Grupă adăugată.").waitFor();
    await groups.locator("[data-group=Feronerie]").waitFor();
    await expectValue(groups.locator("input[name=groupName]"), "");

    await page.locator("[data-nav=articole]").click();
    await page.getByRole("button", { name: "Articol nou" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("input[name=name]").fill("Balama");
    await dialog.locator("select[name=group]").selectOption({ label: "Feronerie" });
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await page.getByText("Articol adăugat.").waitFor();
    const [group] = await invoke(page, "list_product_groups", { companyId });
    const [product] = await invoke(page, "list_products", { companyId, query: null, limit: null, offset: null });
    assert.equal(product.productGroupId, group.id);

    await openProfileItem(page, "Setări");
    await groups.locator("[data-group=Feronerie]").getByRole("button", { name: "Șterge grupa" }).click();
    await page.getByText("Grupă ștearsă.").waitFor();
    await groups.getByText("Nicio grupă definită.").waitFor();

    // No company chosen: the company's accounting cards go away; the rest stay.
    await card("company").locator("select[name=activeCompany]").selectOption("");
    await card("accountMapping").waitFor({ state: "detached" });
    assert.equal(await card("productGroups").count(), 0);
    await screen.locator(".page-head p", { hasText: "Nicio companie activă · versiune 0.9.0" }).waitFor();
    assert.equal(await card("appInfo").count(), 1);

    // Screens that need a company say so in their own words.
    await page.locator("[data-nav=avize]").click();
    await page.getByTestId("avize").locator(".banner", { hasText: "Selectați o companie activă pentru a vizualiza avizele." }).waitFor();
    const deconturi = page.locator("[data-nav=deconturi]");
    if (!(await deconturi.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
    await deconturi.click();
    await page.getByText("Selectați o companie pentru a gestiona deconturile.").waitFor();
  });
  assert.deepEqual(violations, []);
});

async function mailedLink(log) {
  for (let i = 0; i < 200; i++) {
    if (existsSync(log)) {
      const lines = readFileSync(log, "utf8").split("\n").filter(Boolean);
      if (lines.length > 0) return lines[0];
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the mail program was not started");
}

test("settings: the feedback card mails the typed message with the diagnostic report", async () => {
  const mail = mailRecorder();
  const { page, violations } = await startWithCompany(mail.env);
  await withFailureShot(page, "settings-feedback", async () => {
    await openProfileItem(page, "Setări");
    const feedback = page.locator("[data-card=feedback]");
    await feedback.getByRole("heading", { name: "Suport și feedback" }).waitFor();
    await expectText(
      feedback.getByTestId("feedback-attached"),
      /^Atașăm automat: versiunea aplicației \(0\.9\.0\), sistemul de operare/,
      "textContent",
    );
    await feedback.locator("textarea[name=feedbackMessage]").fill("Factura nu se trimite în SPV.");
    await feedback.getByRole("button", { name: "Trimite feedback" }).click();
    await page.getByText("Email pregătit în clientul dvs. de email").waitFor();
    const link = await mailedLink(mail.log);
    assert.match(link, /^mailto:[^@?\s]+@[^?\s]+\?subject=/);
    const body = new URL(link).searchParams.get("body");
    assert.match(body, /^Factura nu se trimite în SPV\.\n\n---\nDiagnostic:\nApp: Tovanel 0\.9\.0\n/);
  });
  assert.deepEqual(violations, []);
});
