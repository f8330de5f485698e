// A manual note posted from the ledger screen reaches the journal register; the overview
// loads its cards, with the figures of parts not built yet saying so; the settings show the
// payroll configuration with its defaults.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, expectText, expectValue, invoke, openProfileItem, startWithCompany, withFailureShot } from "./harness.js";

/** Every call of the given commands the page sends, alone or in a batch, as command and payload. */
function recordCalls(page, commands) {
  const seen = [];
  page.on("request", (r) => {
    if (!/\/__tovanel\/ipc(-batch)?$/.test(r.url())) return;
    for (const line of (r.postData() ?? "{}").split("\n")) {
      const { cmd, payload } = JSON.parse(line);
      if (commands.includes(cmd)) seen.push({ cmd, payload: JSON.stringify(payload) });
    }
  });
  return seen;
}

test("ledger: a manual note reaches the journal; the overview shows its cards", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });

  await withFailureShot(page, "ledger-manual", async () => {
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const screen = page.getByTestId("ledger");
    await screen.getByRole("tab", { name: "Note contabile" }).click();
    const notes = screen.getByTestId("gl-manual");
    await notes.getByText("Nicio notă contabilă manuală în perioadă.").waitFor();
    const editor = page.getByTestId("manual-editor");
    const save = editor.getByRole("button", { name: "Înregistrează nota" });
    const line = (n) => editor.locator(`tr[data-line='${n}']`);
    const balancedNote = async () => {
      await notes.getByRole("button", { name: "Notă contabilă nouă" }).click();
      await editor.locator("input[name=description]").fill("Aport capital");
      await line(1).locator("select").selectOption("5121");
      await line(1).getByLabel("Debit").fill("1234,56");
      await line(2).locator("select").selectOption("1012");
      await line(2).getByLabel("Credit").fill("1234,56");
      await editor.getByText("Echilibrat ✓").waitFor();
    };

    await notes.getByRole("button", { name: "Notă contabilă nouă" }).click();
    await editor.locator("input[name=description]").fill("Aport capital");
    await line(1).locator("select").selectOption("5121");
    await line(1).getByLabel("Debit").fill("1234,56");
    // The other side of a line with an amount cannot be filled.
    assert.equal(await line(1).getByLabel("Credit").isDisabled(), true);
    await line(2).locator("select").selectOption("1012");
    await line(2).getByLabel("Credit").fill("1234");
    assert.equal(await save.isDisabled(), true);
    await editor.getByTestId("manual-totals").getByText(/Dezechilibrat/).waitFor();
    await line(2).getByLabel("Credit").fill("1234,56");
    await editor.getByText("Echilibrat ✓").waitFor();
    await page.screenshot({ path: join(artifacts, "ledger-manual-editor.png") });

    // Esc while the note saves waits for the save: one refused (its month locked) keeps the
    // editor open with its error, and Esc then closes it; a good save closes it.
    await page.route("**/__tovanel/ipc*", async (route) => {
      if ((route.request().postData() ?? "").includes("create_manual_journal"))
        await new Promise((done) => setTimeout(done, 700));
      await route.continue();
    });
    const month = new Date().toISOString().slice(0, 7);
    await invoke(page, "lock_period", { companyId, period: month, note: "test" });
    await save.click();
    await page.keyboard.press("Escape");
    await editor.getByText(/blocat/).waitFor();
    await page.waitForTimeout(400);
    assert.equal(await editor.isVisible(), true, "a refused save keeps the editor open");
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "detached" });
    await invoke(page, "unlock_period", { companyId, period: month, source: "manual" });
    await balancedNote();
    await save.click();
    await page.keyboard.press("Escape");
    await page.getByText(/Notă contabilă înregistrată \(/).waitFor();
    await editor.waitFor({ state: "detached" });
    await page.unroute("**/__tovanel/ipc*");
    const row = notes.locator("tbody tr").first();
    await row.getByText("Aport capital").waitFor();
    await expectText(row, /5121.*·.*1012/, "textContent");
    await expectText(row, /1\.234,56/, "textContent");

    await screen.getByRole("tab", { name: "Registru-jurnal" }).click();
    const journal = screen.getByTestId("gl-journal");
    await journal.locator("tbody tr", { hasText: "Aport capital" }).first().waitFor();
    await journal.getByText("echilibrat (D = C)").waitFor();
    await journal.getByTestId("gl-journal-pager").getByText(/din/).waitFor();
    await journal.getByLabel("Caută nota…").fill("nimic-de-gasit");
    await journal.getByText("Nicio notă pentru căutarea aplicată.").waitFor();
    await journal.getByLabel("Caută nota…").fill("1012");
    await journal.locator("tbody tr", { hasText: "Aport capital" }).first().waitFor();
    await page.screenshot({ path: join(artifacts, "ledger-manual.png"), fullPage: true });
  });

  await withFailureShot(page, "dashboard", async () => {
    await page.locator("[data-nav=privire]").click();
    const dash = page.getByTestId("dashboard");
    await dash.getByRole("heading", { name: "Privire generală" }).waitFor();
    await dash.getByText("Firma Test SRL", { exact: false }).first().waitFor();
    assert.equal(await dash.locator("[data-figure]").count(), 6);
    // The VAT position is the month's return: the manual note declares no VAT.
    await dash.locator("[data-figure=vat] [data-vat-kind=zero]").waitFor();
    // Every figure shows an amount, or says that its part comes later; none fails.
    const figures = async () => {
      for (const id of ["cash", "receivables", "payables", "vat", "result", "turnover"]) {
        await dash.locator(`[data-figure=${id}]`).getByText(/RON|versiune următoare/).first().waitFor();
      }
    };
    await figures();

    // Opened afresh, the start-up and the screen read each figure once: the six months of cash
    // in one balance, the six months' results (the trend, the month's and the one before) in
    // one account, the ageing once a direction, the month's return once.
    const reads = ["trial_balance", "aging_report", "compute_d300", "profit_and_loss"];
    const calls = recordCalls(page, reads);
    await page.reload();
    await dash.getByRole("heading", { name: "Privire generală" }).waitFor();
    await figures();
    // The trend of an empty year shows no chart to wait for: what is read is all in then.
    await page.waitForLoadState("networkidle");
    const counts = Object.fromEntries(reads.map((cmd) => [cmd, calls.filter((c) => c.cmd === cmd).length]));
    assert.deepEqual(counts, { trial_balance: 1, aging_report: 2, compute_d300: 1, profit_and_loss: 1 });
    assert.equal(new Set(calls.map((c) => c.cmd + c.payload)).size, calls.length, "a read sent twice");
    await dash.getByTestId("dash-invoices").getByText("Fără facturi.").waitFor();
    await dash.getByTestId("dash-notices").waitFor();
    await dash.getByRole("button", { name: "Reîmprospătează" }).click();
    await page.getByText("Date actualizate").waitFor();
    await page.screenshot({ path: join(artifacts, "dashboard.png"), fullPage: true });
  });

  await withFailureShot(page, "settings-payroll", async () => {
    await openProfileItem(page, "Setări");
    const card = page.locator("[data-card=payrollConfig]");
    await card.getByRole("heading", { name: "Configurare salarizare" }).waitFor();
    assert.equal(await card.locator("tr[data-field]").count(), 14);
    await expectValue(card.locator("tr[data-field=cheltuieliSalarii] input"), "641");
    await card.getByTestId("payroll-rates").getByText("salariu minim + 2.000 lei").waitFor();

    // A month past the table is typed with its sources; a refusal stays in the form.
    const rates = page.locator("[data-card=payrollRates]");
    await rates.getByRole("button", { name: "Adaugă o lună" }).click();
    const form = rates.getByTestId("payroll-rates-form");
    await expectValue(form.locator("input[name=month]"), "01.2027");
    await form.locator("input[name=minWage]").fill("4325");
    await form.getByRole("button", { name: "Salvează parametrii" }).click();
    await form.getByRole("alert").waitFor();
    for (const [figure, value] of [["minWage", "HG 1/2027"], ["carveOut", "Cod fiscal"], ["carveOutGrossCeiling", "Cod fiscal"]]) {
      if (figure !== "minWage") await form.locator(`input[name=${figure}]`).fill(figure === "carveOut" ? "200" : "4600");
      await form.locator(`input[name=${figure}Source]`).fill(value);
    }
    await form.getByRole("button", { name: "Salvează parametrii" }).click();
    await page.getByText("Parametrii lunii 01.2027 au fost salvați.").waitFor();
    await rates.getByTestId("payroll-rates").getByRole("row", { name: /01\.2027.*Introdus/ }).waitFor();

    const dividends = page.locator("[data-card=dividendRates]");
    await dividends.getByRole("button", { name: "Adaugă un an" }).click();
    const year = await dividends.locator("input[name=year]").inputValue();
    await dividends.locator("input[name=rate]").fill("16");
    await dividends.locator("input[name=source]").fill("Cod fiscal art. 43");
    await dividends.getByRole("button", { name: "Salvează cota" }).click();
    await page.getByText(`Cota anului ${year} a fost salvată.`).waitFor();
    assert.equal(await dividends.getByTestId("dividend-rates-form").count(), 0);
  });
});
