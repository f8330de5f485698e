// The payroll screen's medical-leave, office and timesheet tabs: a certificate added through
// the dialog (the code names and the employer-days note of its start), a secondary office
// with its employee count, a timesheet edited in place and deleted; each tab looked at in
// 1280×800 and 1024×600.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";

import { artifacts, invoke, pickMonth, startWithCompany, withFailureShot } from "./harness.js";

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

test("payroll tabs: a medical-leave certificate, a secondary office and a timesheet", async () => {
  const { page, companyId } = await startWithCompany();
  const employee = (fullName, cnp) =>
    invoke(page, "create_employee", {
      input: { companyId, fullName, cnp, grossSalary: "4050", employmentDate: "2025-01-15" },
    });
  await employee("Pop Ana", "1800101221144");
  await employee("Marin Maria", "2850203400122");
  await page.locator("[data-nav=salarizare]").click();
  const screen = page.getByTestId("payroll");
  await pickMonth(screen, 2026, 3);

  await withFailureShot(page, "payroll-leaves", async () => {
    await screen.getByRole("tab", { name: "Concedii medicale" }).click();
    const tab = screen.getByTestId("payroll-leaves");
    await tab.getByText("Niciun concediu medical înregistrat pentru martie 2026.").waitFor();
    await tab.getByRole("button", { name: "Adaugă certificat" }).click();
    const dialog = page.getByRole("dialog", { name: "Adaugă certificat de concediu medical" });
    const save = dialog.getByRole("button", { name: "Salvează certificat" });
    assert.equal(await save.isDisabled(), true, "no employee chosen yet");
    const code = dialog.getByLabel("Cod indemnizație (D_9)");
    const options = await code.locator("option").allTextContents();
    assert.ok(options.includes("06 — urgență medico-chirurgicală"), options.join(" | "));
    assert.ok(options.includes("08 — sarcină și lăuzie"), options.join(" | "));
    // Maternal risk sends RM whatever was typed.
    await dialog.getByLabel("Cod boală (D_23)").fill("j06");
    await code.selectOption("15");
    const disease = dialog.getByLabel("Cod boală (D_23)");
    assert.equal(await disease.inputValue(), "RM");
    assert.equal(await disease.isDisabled(), true);
    await code.selectOption("01");
    assert.equal(await disease.inputValue(), "J06");

    await dialog.getByLabel("Angajat *").selectOption({ label: "Pop Ana" });
    await dialog.getByLabel("Serie certificat").fill("CCMAA");
    await dialog.getByLabel("Număr certificat").fill("123");
    await dialog.getByLabel("Data acordării (D_5)").fill("2026-03-02");
    const note = dialog.getByTestId("leave-note");
    await note.getByText(/primele 5 zile la angajator/).waitFor();
    await dialog.getByLabel("Data început").fill("2026-03-02");
    await note.getByText(/prima zi nu se plătește, zilele 2–6 la angajator, din ziua 7 din FNUASS/).waitFor();
    assert.equal(await note.getByText(/primele 5 zile/).count(), 0, "the older rule is not shown for a 2026 start");
    await dialog.getByLabel("Data sfârșit").fill("2026-03-06");
    await dialog.getByLabel("Zile angajator").fill("4");
    await dialog.getByLabel("Indemnizație angajator").fill("300");
    await dialog.getByLabel("Bază calcul 6 luni (D_17)").fill("24300");
    await dialog.getByLabel("Zile bază (D_18)").fill("130");
    // The ordinary-illness percentage is required: the refusal stays in the dialog.
    await save.click();
    await dialog.getByText(/selectați procentul indemnizației/).waitFor();
    await dialog.getByLabel("Procent (D_28)").fill("55");
    await save.click();
    await dialog.waitFor({ state: "detached" });
    const row = tab.locator("tbody tr", { hasText: "Pop Ana" });
    await row.getByText("CM seria CCMAA nr. 123").waitFor();
    await row.getByText("01 · boală obișnuită").waitFor();
    await row.getByText("02 – 06 mar 2026").waitFor();
    await screen.getByRole("tab", { name: /Concedii medicale\s*1/ }).waitFor();
  });

  await withFailureShot(page, "payroll-offices", async () => {
    await screen.getByRole("tab", { name: "Sedii secundare" }).click();
    const tab = screen.getByTestId("payroll-offices");
    await tab.getByText("Sediu principal — Firma Test SRL").waitFor();
    await tab.getByRole("button", { name: "Adaugă sediu secundar" }).click();
    const dialog = page.getByRole("dialog", { name: "Adaugă sediu secundar" });
    assert.equal(await dialog.getByRole("button", { name: "Salvează" }).isDisabled(), true);
    await dialog.getByLabel("CIF sediu *").fill(" 18547290 ");
    await dialog.getByLabel("Denumire (opțional)").fill("Punct Cluj");
    await dialog.getByRole("button", { name: "Salvează" }).click();
    await dialog.waitFor({ state: "detached" });
    const office = tab.locator("tbody tr", { hasText: "Punct Cluj" });
    await office.getByText("18547290").waitFor();
    // Moving an employee there moves the count.
    await screen.getByRole("tab", { name: "Angajați" }).click();
    await screen.locator("tbody tr", { hasText: "Marin Maria" }).getByRole("button", { name: "Editează" }).click();
    const edit = page.getByRole("dialog", { name: "Editează: Marin Maria" });
    await edit.getByLabel("Sediu (CIF) — D112 angajatorF2").selectOption("18547290");
    await edit.getByRole("button", { name: "Salvează" }).click();
    // Her 4.050 lei are below this month's minimum wage: the save warns and the form stays.
    await edit.getByText(/sub salariul minim brut/).waitFor();
    await edit.getByRole("button", { name: "Gata" }).click();
    await edit.waitFor({ state: "detached" });
    await screen.getByRole("tab", { name: "Sedii secundare" }).click();
    await office.locator("td").nth(2).getByText("1", { exact: true }).waitFor();
    await tab.locator("tbody tr").first().locator("td").nth(2).getByText("1", { exact: true }).waitFor();
  });

  await withFailureShot(page, "payroll-pontaj", async () => {
    await screen.getByRole("tab", { name: "Pontaj" }).click();
    const tab = screen.getByTestId("payroll-pontaj");
    await tab.getByText("Condică de prezență — 2026-03").waitFor();
    const row = tab.locator("tbody tr", { hasText: "Pop Ana" });
    await row.getByRole("button", { name: "Editează" }).click();
    await row.getByLabel("Zile lucrate").fill("18");
    await row.getByLabel("Ore suplimentare").fill("2.5");
    await row.getByLabel("Zile CO").fill("x");
    await row.getByLabel("Observații").fill("CM 02–06 mar");
    await row.getByRole("button", { name: "Salvează pontaj" }).click();
    await row.getByText("CM 02–06 mar").waitFor();
    assert.deepEqual(
      (await row.locator("td").allInnerTexts()).slice(1, 7),
      ["18", "2.5", "0", "0", "0", "CM 02–06 mar"],
    );
    const stored = await invoke(page, "list_pontaje", { companyId, period: "2026-03" });
    assert.equal(stored.length, 1);
    // Edited again, the stored sheet is updated rather than doubled.
    await row.getByRole("button", { name: "Editează" }).click();
    await row.getByLabel("Zile lucrate").fill("17");
    await row.getByRole("button", { name: "Salvează pontaj" }).click();
    await row.locator("td").nth(1).getByText("17", { exact: true }).waitFor();
    assert.equal((await invoke(page, "list_pontaje", { companyId, period: "2026-03" })).length, 1);
  });

  for (const [width, height] of [
    [1280, 800],
    [1024, 600],
  ]) {
    const size = `${width}x${height}`;
    await page.setViewportSize({ width, height });
    for (const [name, id] of [
      ["Concedii medicale", "payroll-leaves"],
      ["Sedii secundare", "payroll-offices"],
      ["Pontaj", "payroll-pontaj"],
    ]) {
      await withFailureShot(page, `payroll-${id}-${size}`, async () => {
        await screen.getByRole("tab", { name }).click();
        const table = screen.getByTestId(id).locator("table").first();
        await table.waitFor();
        assert.deepEqual(await outside(table), [], `${name} at ${size}`);
        await page.screenshot({ path: join(artifacts, `${id}-${size}.png`), fullPage: true });
      });
    }
  }

  await withFailureShot(page, "payroll-pontaj-delete", async () => {
    const row = screen.getByTestId("payroll-pontaj").locator("tbody tr", { hasText: "Pop Ana" });
    page.once("dialog", (d) => {
      assert.equal(d.message(), 'Ștergeți pontajul pentru "Pop Ana"?');
      void d.accept();
    });
    await row.getByRole("button", { name: "Șterge" }).click();
    await row.getByRole("button", { name: "Șterge" }).waitFor({ state: "detached" });
    assert.equal((await invoke(page, "list_pontaje", { companyId, period: "2026-03" })).length, 0);
  });
});
