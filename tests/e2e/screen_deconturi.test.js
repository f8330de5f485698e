// The expense-report screen: an advance granted to an employee, a two-month delegation with
// a transport line, its per diem computed, the report approved with the advance settled and
// its note in the ledger's journal; the screen looked at in 1280×800 and 1024×600.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, startWithCompany, withFailureShot } from "./harness.js";

/** Cells of the table's head and first row that leave the window or the table's card. */
function outside(table) {
  return table.evaluate((t) => {
    const card = t.closest(".card");
    const right = Math.min(window.innerWidth, card ? card.getBoundingClientRect().right : Infinity);
    return [...t.querySelectorAll("thead th, tbody tr:first-child td")]
      .filter((e) => e.getBoundingClientRect().right > right + 1)
      .map((e) => e.textContent.trim() || e.cellIndex);
  });
}

test("expense reports: an advance, a two-month delegation, its per diem and its approval", async () => {
  const { page, companyId } = await startWithCompany();
  await invoke(page, "seed_standard_accounts", { companyId });
  await invoke(page, "create_employee", {
    input: { companyId, fullName: "Pop Ana", cnp: "1800101221144", grossSalary: "4050", employmentDate: "2025-01-15" },
  });
  const link = page.locator("[data-nav=deconturi]");
  if (!(await link.isVisible())) await page.locator(".nav-group").nth(1).getByText("Mai multe").click();
  await link.click();
  const screen = page.getByTestId("deconturi");
  await screen.getByText("Niciun avans acordat.").waitFor();

  await withFailureShot(page, "deconturi-advance", async () => {
    const form = screen.getByTestId("grant-form");
    await form.getByLabel("Angajat").selectOption({ label: "Pop Ana" });
    await form.getByLabel("Suma (RON)").fill("500");
    await form.getByLabel("Data").fill("2026-03-27");
    await form.getByLabel("Scop").fill("deplasare Cluj");
    await form.getByRole("button", { name: "Acordă avans" }).click();
    await page.getByText("Avans acordat și înregistrat în GL (542).").waitFor();
    const row = screen.getByTestId("advances").locator("tbody tr", { hasText: "deplasare Cluj" });
    await row.getByText("Acordat").waitFor();
    assert.deepEqual((await row.locator("td").allInnerTexts()).slice(0, 5), [
      "27 mar 2026",
      "Pop Ana",
      "deplasare Cluj",
      "500,00",
      "500,00",
    ]);
    assert.equal(await form.getByLabel("Suma (RON)").inputValue(), "", "the amount is cleared");
  });

  await withFailureShot(page, "deconturi-report", async () => {
    await screen.getByRole("tab", { name: "Deconturi" }).click();
    const form = screen.getByTestId("report-form");
    await form.getByLabel("Angajat (opțional)").selectOption({ label: "Pop Ana" });
    await form.getByLabel("Avans legat (opțional)").selectOption({ label: "27 mar 2026 · 500,00 · Pop Ana" });
    await form.getByLabel("Destinație").fill("Cluj");
    await form.getByLabel("De la").fill("2026-03-30");
    // An end before the start leaves the days alone.
    await form.getByLabel("Până la").fill("2026-03-20");
    assert.equal(await form.getByLabel("Zile delegare").inputValue(), "");
    assert.equal(await form.getByText(/Interval calendaristic/).count(), 0);
    await form.getByLabel("Până la").fill("2026-04-02");
    await form.getByText("Interval calendaristic: 4 zile (inclusiv)").waitFor();
    assert.equal(await form.getByLabel("Zile delegare").inputValue(), "4");
    await form.getByLabel("Diurnă acordată (RON)").fill("400");
    await form.getByLabel("Salariu brut bază (RON) — plafonul B").fill("4050");
    await form.getByLabel("Data decont").fill("2026-04-03");

    await form.getByRole("button", { name: "Calculează plafon diurnă" }).click();
    const panel = form.getByTestId("diurna-panel");
    await panel.getByText("230,00").waitFor();
    await panel.getByText("170,00").first().waitFor();
    await panel.getByText(/Surplusul impozabil de 170,00 intră în statul de salarii .* la aprobarea decontului/).waitFor();
    assert.equal(await panel.getByText(/NU este postat/).count(), 0);
    await page.screenshot({ path: join(artifacts, "deconturi-per-diem.png"), fullPage: true });
    // A changed per diem hides the computed split.
    await form.getByLabel("Diurnă acordată (RON)").fill("40");
    await panel.waitFor({ state: "detached" });
    await form.getByLabel("Diurnă acordată (RON)").fill("400");

    const save = form.getByRole("button", { name: "Salvează decont (ciornă)" });
    assert.equal(await save.isDisabled(), true, "no line with an amount yet");
    const lines = form.getByTestId("report-lines");
    await lines.getByLabel("Categorie").selectOption("transport");
    await lines.getByLabel("Descriere").fill("tren Cluj");
    await lines.getByLabel("Sumă (RON)").fill("120");
    await form.getByRole("button", { name: "+ Linie nouă" }).click();
    await lines.locator("tbody tr").nth(1).getByLabel("Descriere").fill("fără sumă");
    await save.click();
    await page.getByText("Decont creat (ciornă).").waitFor();
    const detail = screen.getByTestId("report-detail");
    await detail.getByText("Decont: Cluj · 03 apr 2026").waitFor();
    await detail.getByText("Delegare: 30 mar 2026 – 02 apr 2026 · 4 zile").waitFor();
    assert.equal(await detail.locator("tbody tr", { hasText: "tren Cluj" }).count(), 1);
    assert.equal(await detail.getByText("fără sumă").count(), 0, "a row without amount is dropped");
  });

  await withFailureShot(page, "deconturi-approve", async () => {
    const row = screen.getByTestId("report-list").locator("tbody tr", { hasText: "Cluj" });
    await row.getByTitle("Surplus impozabil").waitFor();
    await row.getByRole("button", { name: "Aprobă" }).click();
    await row.getByLabel("Data aprobare").fill("2026-04-03");
    await row.getByRole("button", { name: "Confirmă aprobare + GL" }).click();
    await page.getByText("Decont aprobat. Nota GL înregistrată.").waitFor();
    await screen.getByTestId("report-detail").getByText("Aprobat").waitFor();
    await row.getByRole("button", { name: "Aprobă" }).waitFor({ state: "detached" });
    await page.screenshot({ path: join(artifacts, "deconturi-approved.png"), fullPage: true });

    await screen.getByRole("tab", { name: "Avansuri de trezorerie" }).click();
    const advance = screen.getByTestId("advances").locator("tbody tr", { hasText: "deplasare Cluj" });
    await advance.getByText("Decontat").waitFor();
    assert.deepEqual((await advance.locator("td").allInnerTexts()).slice(3, 5), ["500,00", "0,00"]);
    assert.equal(await advance.getByRole("button", { name: "Restituie" }).count(), 0);
  });

  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    const size = `${width}x${height}`;
    await page.setViewportSize({ width, height });
    for (const [name, id] of [
      ["Avansuri de trezorerie", "advances"],
      ["Deconturi", "report-list"],
      ["Deconturi", "report-lines"],
    ]) {
      await withFailureShot(page, `deconturi-${id}-${size}`, async () => {
        await screen.getByRole("tab", { name }).click();
        const table = id === "advances" ? screen.getByTestId(id).locator("table").first() : screen.getByTestId(id);
        await table.waitFor();
        assert.deepEqual(await outside(table), [], `${name} at ${size}`);
        await page.screenshot({ path: join(artifacts, `deconturi-${id}-${size}.png`), fullPage: true });
      });
    }
  }

  await withFailureShot(page, "deconturi-note", async () => {
    // The approval's note in April's journal: the expenses, the advance settled against 542 and
    // the 20 lei spent above it paid out of the till.
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.locator(".nav-group").getByText("Jurnal contabil", { exact: true }).click();
    const ledger = page.getByTestId("ledger");
    await ledger.getByLabel("Luna").fill("2026-04");
    const rows = ledger.getByTestId("gl-journal").locator("tbody tr", { hasText: "Decont cheltuieli Cluj" });
    await rows.nth(3).waitFor();
    const lines = [];
    for (const row of await rows.all()) lines.push((await row.locator("td").allInnerTexts()).slice(4, 8));
    assert.deepEqual(lines, [
      ["625", "—", "400,00", "—"],
      ["624", "—", "120,00", "—"],
      ["—", "542", "—", "500,00"],
      ["—", "5311", "—", "20,00"],
    ]);
    await page.screenshot({ path: join(artifacts, "deconturi-note.png"), fullPage: true });
  });
});
